/*
 * Builds the widget tree of the settings dialog and fits it to one of two editions. Create must
 * run first: it makes every widget, gives it a parent and a starting place, and fills the pointers
 * that both layout methods use without checking. One layout method then sets the tab captions and
 * the heights on the first page, and shows or hides the controls that differ. Measurements are
 * written in twips and become pixels only in the small helpers at the top. Parents own their
 * widgets, so nothing here deletes any.
 */
#include "shell/settings/dlg_settings_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QWidget>

#include "foundations/lanuage.h"
#include "platform/ui/twips.h"
#include "shell/settings/settings_rules.h"

// The dialog's controls, their places in twips, and the two editions'
// layouts.

namespace {

// Adding 0.5 before the cast rounds to the nearest pixel; this holds for values from zero up,
// since the cast cuts toward zero. At 15 twips to the pixel, 375 becomes 25.
int px(double twips) { return int(ui::twipsToPixelsX(twips) + 0.5); }
int py(double twips) { return int(ui::twipsToPixelsY(twips) + 0.5); }

// Left and top count from the parent widget, so a control inside a frame moves with it. Each of
// the four values is rounded on its own.
void place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(px(left), py(top), px(width), py(height));
}
void setHeight(QWidget* w, int height) { w->resize(w->width(), py(height)); }
// Left edge and width are already pixels and pass through unchanged; only the new top and height
// are converted.
void setTopHeight(QWidget* w, int top, int height) {
  w->setGeometry(w->x(), py(top), w->width(), py(height));
}

QString text(int id, const char* defaultText) {
  return Lanuage::GetText(id, QString::fromUtf8(defaultText));
}

}  // namespace

void SettingsControls::Create(QWidget* dialog) {
  auto named = [](QWidget* w, const QString& name) {
    w->setObjectName(name);
    return w;
  };
  // The name carries the index in brackets, for example "Check(3)", so members of one array stay
  // distinct.
  auto indexed = [&](QWidget* w, const char* name, int index) {
    return named(w, QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index));
  };

  TabStrip1 = new QTabBar(dialog);
  named(TabStrip1, QStringLiteral("TabStrip1"));
  for (int i = 0; i < 3; ++i) TabStrip1->addTab(QString());
  place(TabStrip1, 120, 120, 7035, 375);
  // Pages count from 1 while tabs count from 0: tab 0 belongs to FrameTab[1]. The pages start
  // staggered, with left edges at 120, 720 and 1320, and neither layout method aligns them.
  for (int i = 1; i <= 3; ++i) {
    FrameTab[i] = new QFrame(dialog);
    indexed(FrameTab[i], "FrameTab", i);
    FrameTab[i]->setFrameShape(QFrame::NoFrame);
    place(FrameTab[i], 120 + 600 * (i - 1), 495, 7035, 4680);
  }
  cmdOk = new QPushButton(dialog);
  named(cmdOk, QStringLiteral("cmdOk"));
  place(cmdOk, 4680, 5340, 1215, 375);
  cmdCancel = new QPushButton(dialog);
  named(cmdCancel, QStringLiteral("cmdCancel"));
  place(cmdCancel, 5940, 5340, 1215, 375);

  // General.
  QFrame* general = FrameTab[1];
  Frame[0] = new QGroupBox(general);
  place(Frame[0], 0, 0, 7035, 2535);
  Frame[1] = new QGroupBox(Frame[0]);
  place(Frame[1], 120, 240, 4920, 2175);
  txtKeywords = new QPlainTextEdit(Frame[1]);
  named(txtKeywords, QStringLiteral("txtKeywords"));
  txtKeywords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtKeywords->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtKeywords->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab moves on to the next control instead of typing a tab character into the word list.
  txtKeywords->setTabChangesFocus(true);
  place(txtKeywords, 120, 240, 4680, 1815);
  cbSearchWords = new QPushButton(Frame[0]);
  named(cbSearchWords, QStringLiteral("cbSearchWords"));
  place(cbSearchWords, 5160, 360, 1755, 495);
  cbCompress = new QPushButton(Frame[0]);
  named(cbCompress, QStringLiteral("cbCompress"));
  place(cbCompress, 5160, 960, 1755, 495);
  cbRepair = new QPushButton(Frame[0]);
  named(cbRepair, QStringLiteral("cbRepair"));
  place(cbRepair, 5160, 1560, 1755, 495);
  Frame[2] = new QGroupBox(general);
  place(Frame[2], 0, 2760, 7035, 1215);
  CheckCompressMail = new QCheckBox(Frame[2]);
  named(CheckCompressMail, QStringLiteral("CheckCompressMail"));
  place(CheckCompressMail, 120, 300, 6795, 255);
  CheckExportText = new QCheckBox(Frame[2]);
  named(CheckExportText, QStringLiteral("CheckExportText"));
  place(CheckExportText, 120, 660, 6795, 375);
  // This and the next three controls are second copies of print and cache controls on the advanced
  // page, which have index 0. They reach down to 1740 + 255 = 1995, beyond the frame's 1215 here,
  // so they fit only after the reader layout makes the frame 2175 high.
  CheckPrint[1] = new QCheckBox(Frame[2]);
  place(CheckPrint[1], 120, 1080, 6795, 255);
  CheckCache[1] = new QCheckBox(Frame[2]);
  place(CheckCache[1], 120, 1380, 6795, 255);
  lblCachePages[1] = new QLabel(Frame[2]);
  place(lblCachePages[1], 360, 1740, 3000, 255);
  txtCachePages[1] = new QLineEdit(Frame[2]);
  place(txtCachePages[1], 3360, 1680, 615, 315);

  // Text recognition.
  QFrame* ocr = FrameTab[2];
  Frame[3] = new QGroupBox(ocr);
  place(Frame[3], 0, 0, 7035, 1335);
  lblPrimary = new QLabel(Frame[3]);
  named(lblPrimary, QStringLiteral("lblPrimary"));
  place(lblPrimary, 120, 360, 2160, 255);
  cmbPrimary = new QComboBox(Frame[3]);
  named(cmbPrimary, QStringLiteral("cmbPrimary"));
  place(cmbPrimary, 2400, 300, 2775, 315);
  lblSecondary = new QLabel(Frame[3]);
  named(lblSecondary, QStringLiteral("lblSecondary"));
  place(lblSecondary, 120, 840, 2160, 255);
  cmbSecondary = new QComboBox(Frame[3]);
  named(cmbSecondary, QStringLiteral("cmbSecondary"));
  place(cmbSecondary, 2400, 780, 2775, 315);
  Frame[4] = new QGroupBox(ocr);
  place(Frame[4], 0, 1440, 7035, 2055);
  lblOcrAfterScan = new QLabel(Frame[4]);
  named(lblOcrAfterScan, QStringLiteral("lblOcrAfterScan"));
  place(lblOcrAfterScan, 120, 300, 6795, 255);
  // Sharing Frame[4] as parent makes the three buttons exclude one another. Their tops are 600,
  // 900 and 1200, which leaves 1620 free for the check box below.
  for (int i = 0; i < 3; ++i) {
    optionOcrAfterScan[i] = new QRadioButton(Frame[4]);
    indexed(optionOcrAfterScan[i], "optionOcrAfterScan", i);
    place(optionOcrAfterScan[i], 360, 600 + 300 * i, 6555, 255);
  }
  cbOcrOpenDoc = new QCheckBox(Frame[4]);
  named(cbOcrOpenDoc, QStringLiteral("cbOcrOpenDoc"));
  place(cbOcrOpenDoc, 120, 1620, 6795, 255);
  // These two labels lie over the same area as Frame[3] and Frame[4], so the page is readable only
  // with one set or the other visible.
  lblInfo[0] = new QLabel(ocr);
  place(lblInfo[0], 120, 120, 6795, 255);
  lblInfo[1] = new QLabel(ocr);
  place(lblInfo[1], 120, 480, 6795, 3000);

  // Advanced.
  QFrame* adv = FrameTab[3];
  lblInfo[2] = new QLabel(adv);
  place(lblInfo[2], 120, 120, 6795, 255);
  lblInfo[3] = new QLabel(adv);
  place(lblInfo[3], 120, 480, 6795, 735);
  cmdDisplayAdv = new QPushButton(adv);
  named(cmdDisplayAdv, QStringLiteral("cmdDisplayAdv"));
  place(cmdDisplayAdv, 120, 2280, 2415, 375);
  Frame[5] = new QGroupBox(adv);
  place(Frame[5], 0, 0, 7035, 1815);
  for (int i = 0; i < 5; ++i) {
    Check[i] = new QCheckBox(Frame[5]);
    indexed(Check[i], "Check", i);
    place(Check[i], 120, 270 + 300 * i, 6795, 255);
  }
  Frame[6] = new QGroupBox(adv);
  place(Frame[6], 0, 1920, 7035, 2220);
  CheckPrint[0] = new QCheckBox(Frame[6]);
  place(CheckPrint[0], 120, 270, 6795, 255);
  CheckDBCheck = new QCheckBox(Frame[6]);
  named(CheckDBCheck, QStringLiteral("CheckDBCheck"));
  place(CheckDBCheck, 120, 570, 6795, 255);
  CheckOCRTemplate = new QCheckBox(Frame[6]);
  named(CheckOCRTemplate, QStringLiteral("CheckOCRTemplate"));
  place(CheckOCRTemplate, 120, 870, 6795, 255);
  CheckCache[0] = new QCheckBox(Frame[6]);
  place(CheckCache[0], 120, 1170, 6795, 255);
  lblCachePages[0] = new QLabel(Frame[6]);
  place(lblCachePages[0], 360, 1530, 3000, 255);
  txtCachePages[0] = new QLineEdit(Frame[6]);
  place(txtCachePages[0], 3360, 1470, 615, 315);
  cmdDefaults = new QPushButton(adv);
  named(cmdDefaults, QStringLiteral("cmdDefaults"));
  place(cmdDefaults, 5700, 4260, 1215, 375);
  // The log level is kept and saved but never shown.
  auto* logLevel = new QWidget(adv);
  // A parent of its own keeps these four radio buttons one exclusive group, and hiding it hides
  // the label and buttons with it.
  logLevel->setObjectName(QStringLiteral("logLevelGroup"));
  place(logLevel, 120, 4260, 3000, 375);
  logLevel->hide();
  lblLogLevel = new QLabel(logLevel);
  named(lblLogLevel, QStringLiteral("lblLogLevel"));
  place(lblLogLevel, 0, 60, 900, 255);
  for (int i = 0; i < 4; ++i) {
    optionLogLevel[i] = new QRadioButton(QString::number(i), logLevel);
    indexed(optionLogLevel[i], "optionLogLevel", i);
    place(optionLogLevel[i], 960 + 480 * i, 60, 480, 255);
  }
  Frame[6]->raise();  // over "Click here to continue" once shown

  // Naming the arrays in loops needs every element to exist, so this stays after the last control
  // is created.
  for (int i = 0; i < 7; ++i) indexed(Frame[i], "Frame", i);
  for (int i = 0; i < 4; ++i) indexed(lblInfo[i], "lblInfo", i);
  for (int i = 0; i < 2; ++i) {
    indexed(CheckPrint[i], "CheckPrint", i);
    indexed(CheckCache[i], "CheckCache", i);
    indexed(lblCachePages[i], "lblCachePages", i);
    indexed(txtCachePages[i], "txtCachePages", i);
    txtCachePages[i]->setAlignment(Qt::AlignRight);
    txtCachePages[i]->setMaxLength(settings::kCacheFieldLength);
  }
  // Plain text keeps Qt from reading markup into the messages, as its automatic detection could.
  for (QLabel* info : {lblInfo[1], lblInfo[3]}) {
    info->setTextFormat(Qt::PlainText);
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  for (QLabel* heading : {lblInfo[0], lblInfo[2]}) {
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
  }
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
  // one. The search covers nested buttons too, but only those that exist by now, so a new button
  // must be created above.
  for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
}

void SettingsControls::LayOutReaderEdition(QWidget* dialog) {
  dialog->setFixedSize(px(7275), py(5925));
  // The higher index goes first, because removing tab 1 would shift tab 2 down into its place.
  // Nothing adds the tabs back, so the main layout can't follow this one on the same dialog.
  TabStrip1->removeTab(2);
  TabStrip1->removeTab(1);
  txtKeywords->setEnabled(false);
  TabStrip1->setTabText(0, text(1127, "General"));
  FrameTab[1]->show();
  FrameTab[2]->hide();
  FrameTab[3]->hide();
  // Both heights drop by 720, which keeps the margin under the list: 240 + 1095 = 1335, or 120
  // short of the frame's 1455.
  setHeight(txtKeywords, 1095);
  setHeight(Frame[1], 1455);
  // The word list is shorter here, but the three buttons beside it are not:
  // the database frame ends 120 below the last of them (1560 + 495), and the
  // other options follow at the usual distance.
  setHeight(Frame[0], 2175);
  // The gap of 225 is the same in both editions: 2175 + 225 = 2400 here, 2535 + 225 = 2760 in the
  // main one. The frame ends at 4575, inside the page's 4680.
  setTopHeight(Frame[2], 2400, 2175);
  CheckPrint[1]->show();
  CheckCache[1]->show();
  lblCachePages[1]->show();
  txtCachePages[1]->show();
}

void SettingsControls::LayOutMainEdition(QWidget* dialog) {
  dialog->setFixedSize(px(7275), py(5925));
  TabStrip1->setTabText(0, text(1127, "General"));
  TabStrip1->setTabText(1, text(1135, "Text recognition"));
  TabStrip1->setTabText(2, text(1136, "Advanced"));
  // These sizes repeat those in Create, so a change to one place needs the same change in the
  // other.
  setHeight(txtKeywords, 1815);
  setHeight(Frame[1], 2175);
  setHeight(Frame[0], 2535);
  setTopHeight(Frame[2], 2760, 1215);
  // The main edition has the advanced page with the index 0 copies, so the ones here are hidden
  // and the frame can stay at 1215.
  CheckPrint[1]->hide();
  CheckCache[1]->hide();
  lblCachePages[1]->hide();
  txtCachePages[1]->hide();
}
