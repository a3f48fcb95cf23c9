/*
 * Builds and drives a non-modal progress window with two bars, time labels, a Cancel button and a
 * picture area on the right. The constructor lays out the widgets and loads the text templates.
 * SetInitial then resets the counters, start time and width for a run, and SetProgress is called
 * as the work advances. Both SetProgress and the one-second timer lead to UpdateTimes, which works
 * from the start time, total and current number stored by those calls.
 */
#include "dbmaint/frm_progress.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "dbmaint/picture_decode.h"
#include "dbmaint/progress_times.h"
#include "dbmaint/sys_operations.h"
#include "dbmaint/tools.h"
#include "dbmaint/twips_geometry.h"
#include "foundations/lanuage.h"

namespace dbmaint {
namespace {

// Layout constants are in twips and become pixels only through pxX, pxY or placeTwips.
constexpr double kDesignWidth = 8775;
constexpr double kDesignHeight = 3135;
constexpr double kWideWidth = 8985;
constexpr double kNarrowWidth = 5970;
constexpr double kSeparatorLeft = 5880;
constexpr double kThumbWidth = 2575;
constexpr double kThumbHeight = 2935;

QLabel* textLabel(QWidget* parent, double left, double top) {
  auto* label = new QLabel(parent);
  label->move(pxX(left), pxY(top));
  return label;
}

// A label sized to its text, as the window's two document labels are.
void setFitted(QLabel* label, const QString& text) {
  // No layout manages these labels, so each must be resized after its text changes or longer text
  // would be cut off.
  label->setText(text);
  label->adjustSize();
}

}  // namespace

frmProgress::frmProgress(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setModal(false);
  resize(pxX(kDesignWidth), pxY(kDesignHeight));
  // Height stays fixed for the window's life; only the width changes later, through setWidthTwips.
  setFixedHeight(pxY(kDesignHeight));
  lblProgress1 = textLabel(this, 353, 240);
  lblProgress1->setObjectName("lblProgress1");
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  placeTwips(ProgressBar1, 353, 600, 5175, 255);
  lblProgress2 = textLabel(this, 353, 1080);
  lblProgress2->setObjectName("lblProgress2");
  ProgressBar2 = new QProgressBar(this);
  ProgressBar2->setObjectName("ProgressBar2");
  ProgressBar2->setTextVisible(false);
  placeTwips(ProgressBar2, 353, 1440, 5175, 255);
  lblTimeElapsed = new QLabel(this);
  lblTimeElapsed->setObjectName("lblTimeElapsed");
  placeTwips(lblTimeElapsed, 353, 1800, 3135, 255);
  lblTimeLeft = new QLabel(this);
  lblTimeLeft->setObjectName("lblTimeLeft");
  placeTwips(lblTimeLeft, 353, 2160, 3135, 255);
  cmdCancel = new QPushButton(this);
  cmdCancel->setObjectName("cmdCancel");
  placeTwips(cmdCancel, 1726, 2640, 2415, 375);
  connect(cmdCancel, &QPushButton::clicked, this, &frmProgress::reject);
  Sep1 = new QFrame(this);
  Sep1->setObjectName("Sep1");
  Sep1->setFrameShape(QFrame::VLine);
  placeTwips(Sep1, kSeparatorLeft, -120, 35, 3255);
  lProgress = new QLabel(this);
  lProgress->setObjectName("lProgress");
  lProgress->setAlignment(Qt::AlignCenter);
  lProgress->setAutoFillBackground(true);
  QPalette palette = lProgress->palette();
  // The Window colour is painted only because autoFillBackground is on; it shows as a border
  // around the picture.
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Dark));
  lProgress->setPalette(palette);
  // Centred in the area right of the separator, of the design window.
  placeTwips(lProgress, (kDesignWidth - kSeparatorLeft - kThumbWidth) / 2 + kSeparatorLeft,
             (kDesignHeight - kThumbHeight) / 2, kThumbWidth, kThumbHeight);
  // Only the interval is set here; the constructor does not start the timer. UpdateTimes also
  // passes its active state to the remaining-time calculation.
  TimedUpdate = new QTimer(this);
  TimedUpdate->setObjectName("TimedUpdate");
  TimedUpdate->setInterval(1000);
  connect(TimedUpdate, &QTimer::timeout, this, &frmProgress::UpdateTimes);

  setWindowTitle(Tools::LoadResString(61));
  m_sLblProgress1 = Tools::LoadResString(62);
  m_sLblProgress2 = Tools::LoadResString(63);
  leftTemplate_ = Tools::LoadResString(64);
  elapsedTemplate_ = Tools::LoadResString(65);
  cmdCancel->setText(Tools::LoadResString(66));
  cmdCancel->setDefault(false);
  // Push buttons in a QDialog are auto-default unless told otherwise, so without this Enter could
  // press Cancel.
  cmdCancel->setAutoDefault(false);
}

void frmProgress::setWidthTwips(double twips) { setFixedWidth(pxX(twips)); }

// Call before SetProgress: it sets the start time, total and bar range that later updates rely on.
void frmProgress::SetInitial(std::int32_t nTotal, std::int32_t nMax, bool bDocView,
                             Clock::time_point start) {
  start_ = start;
  total_ = nTotal;
  number_ = 0;
  lblTimeLeft->setText(Lanuage::FormatText(leftTemplate_, {QString()}));
  lblTimeElapsed->setText(Lanuage::FormatText(elapsedTemplate_, {QStringLiteral("0:00")}));
  setFitted(lblProgress1, Lanuage::FormatText(m_sLblProgress1, {QString()}));
  ProgressBar1->setValue(ProgressBar1->maximum());
  // Widening is sticky: once a document-view run sets wide_, later runs without one keep the wide
  // window. The narrow width ends just 90 twips past the separator, leaving no room for a picture.
  if (bDocView) {
    setWidthTwips(kWideWidth);
    wide_ = true;
  } else if (!wide_) {
    setWidthTwips(kNarrowWidth);
  }
  lProgress->hide();
  // A negative nMax becomes 0. A QProgressBar whose range is 0 to 0 shows a busy indicator instead
  // of a percentage.
  ProgressBar2->setRange(0, std::max(0, nMax));
  ProgressBar2->setValue(0);
  setFitted(lblProgress2, Lanuage::FormatText(m_sLblProgress2, {0, nTotal}));
}

void frmProgress::SetProgress(std::int32_t nProgress, std::int32_t nNumber, const QString& sName) {
  number_ = nNumber;
  setFitted(lblProgress1, Lanuage::FormatText(m_sLblProgress1, {sName}));
  // Clamps the position into the bar's range, since QProgressBar ignores values outside it. With a
  // maximum of 100, 120 becomes 100 and -5 becomes 0.
  ProgressBar2->setValue(std::max(0, SysOperations::MinValue(nProgress, ProgressBar2->maximum())));
  // The displayed total never falls below the current number: item 12 of a stated 10 is shown with
  // 12 as the total.
  setFitted(lblProgress2,
            Lanuage::FormatText(m_sLblProgress2, {nNumber, SysOperations::MaxValue(total_, nNumber)}));
  UpdateTimes();
  // Lets the window repaint and Cancel clicks arrive while the caller is busy. Other slots can
  // therefore run before this call returns.
  QCoreApplication::processEvents();
}

void frmProgress::UpdateTimes() {
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  const std::int32_t elapsed = ProgressTimes::RoundHalfEven(seconds);
  const ProgressTimes::Remaining left =
      ProgressTimes::RemainingTime(number_, total_, elapsed, TimedUpdate->isActive());
  switch (left.what) {
    case ProgressTimes::Left::Unknown:
      lblTimeLeft->setText(Lanuage::FormatText(leftTemplate_, {QStringLiteral("???")}));
      break;
    case ProgressTimes::Left::Estimate:
      lblTimeLeft->setText(Lanuage::FormatText(leftTemplate_, {Tools::FormatSeconds(left.seconds)}));
      break;
    // The label keeps its previous text, while the elapsed time below is still refreshed.
    case ProgressTimes::Left::Keep:
      break;
  }
  lblTimeElapsed->setText(Lanuage::FormatText(elapsedTemplate_, {Tools::FormatSeconds(elapsed)}));
}

QSize frmProgress::ThumbnailBox() const { return {pxX(kThumbWidth), pxY(kThumbHeight)}; }

void frmProgress::ShowThumbnail(const QImage& image) {
  ShowFittedThumbnail(PictureDecode::Thumbnail(image, ThumbnailBox()));
}

// Expects an image already scaled to ThumbnailBox, as no scaling happens here. A null image hides
// the label.
void frmProgress::ShowFittedThumbnail(const QImage& fitted) {
  if (fitted.isNull()) {
    lProgress->hide();
    return;
  }
  const QPixmap shown = QPixmap::fromImage(fitted);
  lProgress->setPixmap(shown);
  // The shown size and a 2-pixel margin, centred right of the separator.
  const QSize size = shown.size() + QSize(2, 2);
  const int areaLeft = Sep1->x();
  // Uses the window's current width, so SetInitial should have set it first. For a 100-pixel-wide
  // picture the label is 102 wide; with the separator at 392 and a width of 585, its left edge is
  // 392 + 91 / 2 = 437 in integer division.
  lProgress->setGeometry(areaLeft + (width() - areaLeft - size.width()) / 2,
                         (height() - size.height()) / 2, size.width(), size.height());
  lProgress->show();
}

// Cancel and Escape both end here. Because QDialog::reject is not called, the rejected and
// finished signals are not emitted; the window is merely hidden and the timer is left as it was.
void frmProgress::reject() { hide(); }

}  // namespace dbmaint
