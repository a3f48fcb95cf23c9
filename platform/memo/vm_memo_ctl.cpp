/*
 * Keeps a note at a relative place over its parent widget. The setters and the mouse handlers only
 * store state (percentages, size, icon position, expanded or not), and apply() turns that state
 * into the real geometry, so a change to any of it must be followed by apply(). An event filter on
 * the parent does the same when the parent is resized. Typing, moving and sizing set changed_,
 * while text put in by the program does not.
 */
#include "platform/memo/vm_memo_ctl.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace memo {

namespace {
constexpr int kTitle = 10;   // height of the title strip the memo is moved by
constexpr int kCorner = 10;  // the lower-right square it is sized by
constexpr int kMinSide = 40;
constexpr qsizetype kLongLine = 4096;
}  // namespace

VmMemoCtl::VmMemoCtl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VmMemo"));
  editor_ = new QPlainTextEdit(this);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->viewport()->setAutoFillBackground(false);
  editor_->setStyleSheet(QStringLiteral("background: transparent;"));
  connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
    if (!putting_) changed_ = true;
  });
  watchParent(parent);
  // Hidden explicitly, so that showing the parent does not show the memo; it waits for
  // MemoSetVisible.
  hide();
  apply();
}

void VmMemoCtl::watchParent(QWidget* parent) {
  // The filter moves with the parent, so a former parent's resizes no longer reach the memo.
  // watched_ is a QPointer and reads null once that widget is destroyed.
  if (watched_) watched_->removeEventFilter(this);
  watched_ = parent;
  if (parent) parent->installEventFilter(this);
}

bool VmMemoCtl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_ && event->type() == QEvent::Resize) MemoReposition();
  return QWidget::eventFilter(watched, event);
}

void VmMemoCtl::MemoPlace(bool bMemo, double x, double y) {
  if (bMemo) {
    // A NaN or infinite percentage would pass through the clamping in apply() or pin the memo to
    // an edge; it counts as 0.
    leftPercent_ = std::isfinite(x) ? x : 0;
    topPercent_ = std::isfinite(y) ? y : 0;
  } else {
    iconPos_ = QPoint(int(std::lround(x)), int(std::lround(y)));
  }
  apply();
}

void VmMemoCtl::MemoSetParent(QWidget* parent) {
  // Read before setParent, which hides the widget. isHidden() rather than isVisible(), so a memo
  // that is merely inside a hidden parent still counts as shown.
  const bool shown = !isHidden();
  setParent(parent);
  watchParent(parent);
  apply();
  setVisible(shown && parent);
  if (shown) raise();
}

void VmMemoCtl::MemoSetExpanded(bool expanded) {
  expanded_ = expanded;
  apply();
}

QString VmMemoCtl::MemoGetText() const { return editor_->toPlainText(); }

void VmMemoCtl::MemoPutText(const QString& text) {
  // Breaking a very long line at words takes time growing with its square:
  // such a text is wrapped at any character instead.
  qsizetype longest = 0;
  // Finds the longest line: "ab\nabcd" gives 2, then 4. The last line has no newline and ends at
  // the text's size; an empty text takes one round and gives 0.
  for (qsizetype start = 0; start <= text.size();) {
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = text.size();
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  // Set before the text goes in, so the long line is never laid out in the slow mode.
  editor_->setWordWrapMode(longest > kLongLine ? QTextOption::WrapAnywhere
                                               : QTextOption::WrapAtWordBoundaryOrAnywhere);
  // setPlainText emits textChanged before it returns; the flag tells the constructor's handler
  // that this is not the user typing.
  putting_ = true;
  editor_->setPlainText(text);
  putting_ = false;
}

void VmMemoCtl::MemoSetVisible(bool visible) {
  setVisible(visible);
  if (visible) raise();
}

void VmMemoCtl::MemoRefresh() {
  apply();
  update();
}

void VmMemoCtl::MemoReset() {
  changed_ = false;
  MemoPutText(QString());
  expanded_ = true;
  leftPercent_ = topPercent_ = 0;
  width_ = kDefaultWidth;
  height_ = kDefaultHeight;
  drag_ = Drag::None;
  apply();
}

void VmMemoCtl::MemoSetSize(int width, int height) {
  // Positive sizes are brought into range, so 10 becomes 40; only 0 or less means the default.
  width_ = width > 0 ? std::clamp(width, kMinSide, kMaxSide) : kDefaultWidth;
  height_ = height > 0 ? std::clamp(height, kMinSide, kMaxSide) : kDefaultHeight;
  apply();
}

void VmMemoCtl::MemoSetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  editor_->setReadOnly(readOnly);
}

void VmMemoCtl::MemoReposition() { apply(); }

void VmMemoCtl::MemoSetBackColour(std::uint32_t colour) {
  // Red is in the lowest byte: 0x0088FFFF gives red 255, green 255, blue 136, the initial colour.
  back_ = QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
  update();
}

void VmMemoCtl::apply() {
  // Collapsed, presses fall through to the page below.
  setAttribute(Qt::WA_TransparentForMouseEvents, !expanded_);
  editor_->setVisible(expanded_);
  if (!expanded_) {
    setGeometry(iconPos_.x(), iconPos_.y(), kIconWidth, kIconHeight);
    return;
  }
  const QWidget* parent = parentWidget();
  const double pw = parent ? parent->width() : 0;
  const double ph = parent ? parent->height() : 0;
  // Whatever a stored row says, the memo stays on its page: no larger than
  // the page (down to its smallest size) and not beyond its edges.
  const int w = pw > 0 ? std::min(width_, std::max(kMinSide, int(pw))) : width_;
  const int h = ph > 0 ? std::min(height_, std::max(kMinSide, int(ph))) : height_;
  const double left = std::clamp(leftPercent_, 0.0, 100.0) * pw / 100;
  const double top = std::clamp(topPercent_, 0.0, 100.0) * ph / 100;
  // The far edge is limited too: 80 percent of a 400 wide page is 320, but a memo 180 wide is
  // placed at 220. The inner max keeps the upper bound from falling below 0, which std::clamp does
  // not allow.
  setGeometry(int(std::lround(std::clamp(left, 0.0, std::max(0.0, pw - w)))),
              int(std::lround(std::clamp(top, 0.0, std::max(0.0, ph - h)))), w, h);
  // Leaves the title strip and the bottom strip uncovered, so presses there reach this widget and
  // not the editor.
  editor_->setGeometry(2, kTitle, std::max(0, w - 4), std::max(0, h - kTitle - kCorner));
}

void VmMemoCtl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), back_);
  painter.setPen(QColor(120, 110, 40));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (!expanded_) {
    // A folded note.
    for (int y = 6; y < kIconHeight - 4; y += 5) painter.drawLine(3, y, kIconWidth - 4, y);
    return;
  }
  painter.fillRect(QRect(1, 1, width() - 2, kTitle - 2), back_.darker(115));
  painter.drawLine(width() - kCorner, height() - 2, width() - 2, height() - kCorner);
}

void VmMemoCtl::mousePressEvent(QMouseEvent* event) {
  if (readOnly_ || !expanded_ || event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  if (p.x() >= width() - kCorner && p.y() >= height() - kCorner)
    drag_ = Drag::Size;
  else if (p.y() < kTitle)
    drag_ = Drag::Move;
  else
    return;
  // Global coordinates, because the widget itself moves under the mouse and local ones would shift
  // with it.
  dragStart_ = event->globalPosition().toPoint();
  geometryAtStart_ = geometry();
  raise();
}

void VmMemoCtl::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::None) return;
  // Measured from the press, not from the last move, so rounding and clamping in apply() do not
  // add up during a drag.
  const QPoint delta = event->globalPosition().toPoint() - dragStart_;
  // A press without movement changes nothing and does not set changed_.
  if (delta.isNull()) return;
  const QWidget* parent = parentWidget();
  if (drag_ == Drag::Move) {
    const QPoint to = geometryAtStart_.topLeft() + delta;
    if (parent && parent->width() > 0 && parent->height() > 0) {
      // Back to percent of the parent: a left edge dragged to 100 on a page 400 wide is stored as
      // 25.
      leftPercent_ = to.x() * 100.0 / parent->width();
      topPercent_ = to.y() * 100.0 / parent->height();
    }
  } else {
    width_ = std::max(kMinSide, geometryAtStart_.width() + delta.x());
    height_ = std::max(kMinSide, geometryAtStart_.height() + delta.y());
  }
  changed_ = true;
  apply();
}

void VmMemoCtl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) drag_ = Drag::None;
}

}  // namespace memo
