/*
 * Checks text fitting on small forms built in code and placed by pixel geometry. The first tests
 * call the measuring and growing functions directly on forms they never show; the last two install
 * the program-wide hook and rely on show() to trigger it. Text widths depend on the font and style
 * in use, so the checks compare signs, edges and containment instead of exact text sizes.
 */
#include "platform/ui/text_fit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kLong = QStringLiteral("Only documents where text recognition has not yet been applied");

// Makes a control at r, relative to parent, which owns and deletes it. The text goes to the title
// of a group box and to setText elsewhere; combo boxes and plain widgets have no setText, so for
// them the text is dropped.
template <typename W>
W* place(QWidget* parent, const QRect& r, const QString& text = QString()) {
  auto* w = new W(parent);
  w->setGeometry(r);
  if constexpr (std::is_same_v<W, QGroupBox>)
    w->setTitle(text);
  else if constexpr (!std::is_same_v<W, QComboBox> && !std::is_same_v<W, QWidget>)
    w->setText(text);
  return w;
}

TEST(TextFit, ShortfallOfEachKindOfControl) {
  QWidget form;
  form.resize(600, 400);
  auto* tabs = new QTabBar(&form);
  tabs->addTab(QStringLiteral("General"));
  tabs->addTab(QStringLiteral("Text recognition"));
  tabs->setGeometry(0, 0, 60, 10);
  // The boxes are narrow but high enough for one line, so only the width is lacking; the tab
  // strip, at 60 by 10, is too small both ways. The last two rows guard against a shortfall being
  // reported where there is room.
  struct {
    QWidget* control;
    bool wider;
    bool higher;
  } cases[] = {
      {place<QLabel>(&form, {0, 0, 20, 30}, kLong), true, false},
      {place<QPushButton>(&form, {0, 0, 40, 30}, kLong), true, false},
      {place<QCheckBox>(&form, {0, 0, 60, 30}, kLong), true, false},
      {place<QRadioButton>(&form, {0, 0, 60, 30}, kLong), true, false},
      {place<QGroupBox>(&form, {0, 0, 30, 80}, kLong), true, false},
      {tabs, true, true},
      {place<QLabel>(&form, {0, 0, 500, 30}, QStringLiteral("Fits")), false, false},
      {place<QPushButton>(&form, {0, 0, 200, 30}, QStringLiteral("&OK")), false, false},
  };
  for (const auto& c : cases) {
    const QSize lack = ui::TextShortfall(c.control);
    EXPECT_EQ(lack.width() > 0, c.wider) << c.control->metaObject()->className();
    EXPECT_EQ(lack.height() > 0, c.higher) << c.control->metaObject()->className();
  }
  // A word-wrapped label lacks height only.
  auto* wrapped = place<QLabel>(&form, {0, 0, 120, 16}, kLong + ' ' + kLong);
  wrapped->setWordWrap(true);
  EXPECT_EQ(ui::TextShortfall(wrapped).width(), 0);
  EXPECT_GT(ui::TextShortfall(wrapped).height(), 0);
}

TEST(TextFit, GrownControlsPushNeighboursAndGrowTheirParentsAndWindow) {
  QDialog form;
  // A fixed size sets minimum and maximum alike, so the window can grow only if fitting moves both
  // limits.
  form.setFixedSize(330, 220);
  auto* frame = place<QGroupBox>(&form, {8, 8, 310, 150}, QStringLiteral("Options"));
  auto* label = place<QLabel>(frame, {10, 20, 60, 18}, QStringLiteral("Primary language of the pages:"));
  auto* combo = place<QComboBox>(frame, {80, 20, 150, 22});
  auto* paragraph = place<QLabel>(frame, {10, 50, 290, 18}, kLong + ' ' + kLong);
  paragraph->setWordWrap(true);
  auto* below = place<QCheckBox>(frame, {10, 80, 100, 18}, kLong);
  auto* ok = place<QPushButton>(&form, {8, 170, 80, 26}, QStringLiteral("OK"));
  auto* cancel = place<QPushButton>(&form, {96, 170, 80, 26}, QStringLiteral("Cancel"));
  // Taken before fitting, which moves the combo box: only its size and y are expected to survive.
  const QRect comboBefore = combo->geometry();

  ui::FitTexts(&form);

  // The casts give the braced list one element type, without which the loop would not compile.
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(paragraph),
                     static_cast<QWidget*>(below), static_cast<QWidget*>(frame)})
    EXPECT_EQ(ui::TextShortfall(w), QSize(0, 0)) << w->metaObject()->className();
  // The combo box keeps its size and its gap to the label, and its row.
  EXPECT_EQ(combo->size(), comboBefore.size());
  // QRect::right() is x + width - 1, so + 1 gives the first pixel after the label. A label grown
  // to 200 wide at x 10 has right() 209, and the combo box must start at 216. The designed gap was
  // 10 (70 to 80); 6 is what remains after the push.
  EXPECT_EQ(combo->x(), label->geometry().right() + 1 + 6);
  EXPECT_EQ(combo->y(), comboBefore.y());
  // The check box stays below the paragraph that grew over it.
  EXPECT_GT(below->y(), paragraph->geometry().bottom());
  // Every control lies inside its parent, the frame inside the fixed window,
  // which stays fixed at its new size, and the buttons below the frame.
  for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_TRUE(frame->rect().contains(w->geometry())) << w->metaObject()->className();
  EXPECT_TRUE(form.rect().contains(frame->geometry()));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_GT(form.width(), 330);
  EXPECT_GT(ok->y(), frame->geometry().bottom());
  // Both buttons were designed at y 170, so they must move down by the same amount to remain one
  // row.
  EXPECT_EQ(cancel->y(), ok->y());
  EXPECT_TRUE(form.rect().contains(cancel->geometry()));
}

TEST(TextFit, LeavesWhatFitsLayoutsAndParkedCopiesAlone) {
  QDialog form;
  form.resize(400, 200);
  auto* frame = place<QGroupBox>(&form, {8, 8, 380, 60}, QStringLiteral("Other"));
  auto* fits = place<QCheckBox>(frame, {10, 20, 300, 20}, QStringLiteral("Compress"));
  // A hidden copy parked below its frame's bottom does not grow the frame.
  auto* parked = place<QCheckBox>(frame, {10, 70, 300, 20}, QStringLiteral("Copy"));
  parked->hide();
  auto* managed = new QWidget(&form);
  managed->setGeometry(8, 100, 380, 80);
  auto* layout = new QVBoxLayout(managed);
  auto* inLayout = new QPushButton(kLong, managed);
  layout->addWidget(inLayout);
  // Far too narrow for the text on purpose. Widening the button would mean raising this maximum,
  // so an unchanged 30 afterwards shows that it was left to its layout.
  inLayout->setFixedWidth(30);
  const QRect frameBefore = frame->geometry();
  const QRect fitsBefore = fits->geometry();

  ui::FitTexts(&form);

  EXPECT_EQ(frame->geometry(), frameBefore);
  EXPECT_EQ(fits->geometry(), fitsBefore);
  EXPECT_EQ(inLayout->maximumWidth(), 30);
  EXPECT_EQ(form.size(), QSize(400, 200));
}

TEST(TextFit, AFixedBorderKeepsTheSizeShown) {
  ui::InstallTextFitting();
  QDialog laidOut(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(&laidOut);
  layout->addWidget(new QPushButton(QStringLiteral("Scan")));
  QDialog sizable;
  sizable.resize(300, 200);
  for (QDialog* d : {&laidOut, &sizable}) {
    d->show();
    // Delivers the events queued by show() before the sizes are read.
    QApplication::processEvents();
  }
  EXPECT_EQ(laidOut.minimumSize(), laidOut.maximumSize());
  EXPECT_EQ(laidOut.maximumSize(), laidOut.size());
  EXPECT_NE(sizable.minimumSize(), sizable.maximumSize());
}

TEST(TextFit, AWindowShownAfterInstallingIsFittedUnlessItOptsOut) {
  ui::InstallTextFitting();
  for (const bool optOut : {false, true}) {
    auto form = std::make_unique<QDialog>();
    // Set before show(), since showing is the moment the window is fitted.
    if (optOut) form->setProperty("noTextFit", true);
    form->resize(200, 100);
    auto* button = place<QPushButton>(form.get(), {8, 8, 40, 24}, kLong);
    form->show();
    // Opted out, the button still lacks width and the form remains 200 wide; otherwise the button
    // has its room and the form has grown past 200.
    EXPECT_EQ(ui::TextShortfall(button).width() > 0, optOut);
    EXPECT_EQ(form->width() > 200, !optOut);
  }
}

}  // namespace
