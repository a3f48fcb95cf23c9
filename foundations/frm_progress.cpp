/*
 * Shows one or two progress bars and collects the wish to cancel in Cancelled, which the caller
 * polls. SetState starts a run by clearing that flag and choosing the layout; SetProgress then
 * moves a bar and pumps events, which is how clicks and Escape get in. ShowOnScreen waits in a
 * local event loop that paintEvent ends through screenWait_. SetGeometry centres by the window's
 * current size, so it belongs after SetState.
 */
#include "foundations/frm_progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "foundations/lanuage.h"
#include "foundations/window_placement.h"
#include "platform/ui/twips.h"
#include "platform/ui/work_windows.h"

// The customised flags ask for a title bar alone, without a close button.
frmProgress::frmProgress()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmProgress"));
  setAttribute(Qt::WA_QuitOnClose, false);
  const QFont labelFont(QStringLiteral("Arial"), 9);
  const char* designTexts[] = {"Primary progress", "Secondary progress"};
  for (int i = 0; i < 2; ++i) {
    auto* label = new QLabel(QString::fromLatin1(designTexts[i]), this);
    label->setObjectName(QStringLiteral("lblProgress%1").arg(i));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setFont(labelFont);
    label->setWordWrap(true);
    lblProgress[i] = label;
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("pBar%1").arg(i));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    pBar[i] = bar;
  }
  cbCancel = new QPushButton(Lanuage::GetText(951, QStringLiteral("Cancel")), this);
  cbCancel->setObjectName(QStringLiteral("cbCancel"));
  cbCancel->resize(int(std::lround(ui::twipsToPixelsX(1455))),
                   int(std::lround(ui::twipsToPixelsY(375))));
  // The filter sees a press before the button does, which lets one-bar mode cancel without waiting
  // for the release.
  cbCancel->installEventFilter(this);
  connect(cbCancel, &QPushButton::clicked, this, [this] { Cancelled = true; });
  setWindowTitle(Lanuage::GetText(922, QStringLiteral("Progress...")));
  // Needs both labels, both bars and the button, so it follows their creation.
  SetState(true, false);
  QCoreApplication::processEvents();
}

void frmProgress::SetState(bool oneBar, bool cancelAllowed) {
  Cancelled = false;
  if (oneBar) {
    lblProgress[0]->setGeometry(18, 12, 279, 45);
    pBar[0]->setGeometry(24, 68, 279, 21);
    cbCancel->move(109, 96);
  } else {
    lblProgress[0]->setGeometry(18, 16, 279, 17);
    lblProgress[1]->setGeometry(18, 72, 279, 17);
    pBar[0]->setGeometry(18, 40, 279, 21);
    pBar[1]->setGeometry(18, 96, 279, 21);
    cbCancel->move(109, 136);
  }
  lblProgress[1]->setHidden(oneBar);
  pBar[1]->setHidden(oneBar);
  // The previous call left the size fixed. The limits are lifted first, or the window could not
  // change between the two heights; at 15 twips a pixel these are about 154 and 198 pixels.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  ui::SetOuterSizeTwips(this, 4800, oneBar ? 2315 : 2970);
  setFixedSize(size());
  cbCancel->setEnabled(cancelAllowed);
}

void frmProgress::SetGeometry(const QWidget* owner) {
  if (!owner) return;
  ui::SetOwner(this, owner);
  const QRect o = owner->frameGeometry();
  const QRect self = frameGeometry();
  const double left = ui::pixelsToTwipsX(o.left()) +
                      (ui::pixelsToTwipsX(o.width()) - ui::pixelsToTwipsX(self.width())) / 2;
  double top;
  // Example at 15 twips a pixel: owner top 150, pane at 40 and 300 high, this window 154 high give
  // 2250 - 20 + 600 + (4500 - 2310) / 2 = 3925 twips, about 262 pixels.
  if (const QWidget* pic = owner->findChild<QWidget*>(QStringLiteral("picContainer"))) {
    // The pane's top inside the client area, added to the owner's outer top.
    top = ui::pixelsToTwipsY(o.top()) - 20 + ui::pixelsToTwipsY(pic->y()) +
          (ui::pixelsToTwipsY(pic->height()) - ui::pixelsToTwipsY(self.height())) / 2;
  } else {
    top = ui::pixelsToTwipsY(o.top()) +
          (ui::pixelsToTwipsY(o.height()) - ui::pixelsToTwipsY(self.height())) / 2;
  }
  ui::MoveOuterTwips(this, left, top);
}

void frmProgress::SetCaption(int index, const QVariant& caption) {
  if (index < 0 || index > 1) return;
  lblProgress[index]->setText(caption.toString());
}

// 150 of 100 shows 100 and hands 100 back. -3 of 10 shows 0, but the caller keeps -3, since only
// the upper cut is written back. A negative max gives an empty range.
void frmProgress::SetProgress(int index, std::int32_t& value, std::int32_t max) {
  if (index < 0 || index > 1) return;
  value = std::min(value, max);
  // The range goes first, because a bar ignores a value outside its range: 40000 would be lost
  // while the maximum is still 100.
  pBar[index]->setRange(0, std::max(max, 0));
  pBar[index]->setValue(std::max(value, 0));
  // Handlers run inside this call, so Cancelled may have changed when it returns.
  QCoreApplication::processEvents();
}

void frmProgress::ShowOnScreen() {
  // A window that may not appear is not waited for; the work goes on.
  if (!ui::ShowWorkWindow(*this)) return;
  if (testAttribute(Qt::WA_Mapped)) {
    // On the screen already: what changed is painted now.
    repaint();
    return;
  }
  QEventLoop wait;
  // An event handled during the wait may call ShowOnScreen again. The inner wait takes over
  // screenWait_ and puts the outer one back afterwards.
  QEventLoop* const outer = std::exchange(screenWait_, &wait);
  // The loop is the timer's context object, so a timeout that is still pending goes away with it.
  QTimer::singleShot(kScreenWaitMs, &wait, &QEventLoop::quit);
  wait.exec();
  screenWait_ = outer;
  // The paint ended only the inner loop; the outer one is woken here instead of sitting out its
  // timeout.
  if (outer && testAttribute(Qt::WA_Mapped)) outer->quit();
}

void frmProgress::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // Painted while the window system shows the window: the pixels go to the
  // screen as this paint ends (a rendering into an image paints too, but
  // not while the window is unmapped).
  if (screenWait_ && testAttribute(Qt::WA_Mapped)) screenWait_->quit();
}

void frmProgress::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Cancelled = true;
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// close() therefore returns false and the window stays; callers take it away with hide().
void frmProgress::closeEvent(QCloseEvent* event) { event->ignore(); }

// The press is passed on, so the button still works normally. isHidden() asks about the bar's own
// state, whereas isVisible() would also be false whenever the whole window is hidden. The mouse
// button is not checked, so a right press counts as well.
bool frmProgress::eventFilter(QObject* watched, QEvent* event) {
  // One bar: a press on Cancel is enough; two bars wait for the click.
  if (watched == cbCancel && event->type() == QEvent::MouseButtonPress && pBar[1]->isHidden())
    Cancelled = true;
  return QWidget::eventFilter(watched, event);
}
