#include "controls/trov_label.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/ole_color.h"
#include "controls/trovbtn_module.h"

namespace controls {
namespace {

// Counts the window's handlers running, so the object going away meanwhile
// defers the window's deletion.
class EventDepth {
 public:
  explicit EventDepth(int& depth) : depth_(depth) { ++depth_; }
  ~EventDepth() { --depth_; }

 private:
  int& depth_;
};

QColor systemColour(int index, const QPalette& palette) {
  return TranslateColor(0x80000000u | std::uint32_t(index), palette);
}

// A line without its end point, as the frame's lines are drawn.
void lineTo(QPainter& p, QPoint& at, QPoint to) {
  if (to != at) {
    QPoint last = to;
    if (to.x() == at.x()) last.ry() -= (to.y() > at.y()) ? 1 : -1;
    if (to.y() == at.y()) last.rx() -= (to.x() > at.x()) ? 1 : -1;
    p.drawLine(at, last);
  }
  at = to;
}

}  // namespace

CTrovLabel::CTrovLabel(LabelModel& model, Host& host) : model_(&model), host_(&host), poll_(this) {
  poll_.setObjectName(QStringLiteral("hoverPoll"));
  LockModule();  // the window's code stays loaded while it exists
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  poll_.setTimerType(Qt::PreciseTimer);
  connect(&poll_, &QTimer::timeout, this, [this] { PollOnce(); });
}

CTrovLabel::~CTrovLabel() {
  poll_.stop();
  qApp->removeEventFilter(this);
  UnlockModule();
}

void CTrovLabel::PollOnce() {
  if (!model_ || !isVisible()) return;
  const QPoint at = mapFromGlobal(QCursor::pos());
  if (!rect().contains(at) && model_->PointerOutside()) update();
}

void CTrovLabel::Draw3DFrame(QPainter& p, const QRect& rect, bool sunken, const QPalette& pal) {
  const int l = rect.left(), t = rect.top(), r = rect.right() + 1, b = rect.bottom() + 1;
  const int shadow = 16, highlight = 20, dark = 21, face = 15;
  const int colours[4] = {sunken ? shadow : highlight, sunken ? highlight : dark,
                          sunken ? dark : face, sunken ? face : shadow};
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  QPoint at;
  p.setPen(QPen(systemColour(colours[0], pal), 0));
  at = QPoint(r - 2, t);
  lineTo(p, at, {l, t});
  lineTo(p, at, {l, b - 1});
  p.setPen(QPen(systemColour(colours[1], pal), 0));
  lineTo(p, at, {r - 1, b - 1});
  lineTo(p, at, {r - 1, t - 1});
  p.setPen(QPen(systemColour(colours[2], pal), 0));
  at = QPoint(r - 3, t + 1);
  lineTo(p, at, {l + 1, t + 1});
  lineTo(p, at, {l + 1, b - 2});
  p.setPen(QPen(systemColour(colours[3], pal), 0));
  lineTo(p, at, {r - 2, b - 2});
  lineTo(p, at, {r - 2, t});
  p.restore();
}

bool CTrovLabel::event(QEvent* e) {
  // The window's own deletion: nothing of it may be touched afterwards.
  if (e->type() == QEvent::DeferredDelete) return QWidget::event(e);
  EventDepth guard(eventDepth_);
  if (e->type() == QEvent::ParentChange && host_ && parentWidget())
    host_->ContainerSet(parentWidget());
  return QWidget::event(e);
}

void CTrovLabel::paintEvent(QPaintEvent*) {
  if (!model_) return;
  QPainter p(this);
  const QRect r = rect();
  std::optional<FontDescription> font = host_ ? host_->CurrentFont() : std::nullopt;
  if (model_->drawStyle == 0) p.fillRect(r, TranslateColor(model_->backColor, palette()));
  if (model_->borderStyle == 1 || model_->borderStyle == 2)
    Draw3DFrame(p, r, model_->borderStyle == 1, palette());
  const LabelModel::TextLook look = model_->Look();
  if (font && look.underline && font->underline != *look.underline) {
    // Only a change is written, and quietly: painting never asks for more
    // painting.
    if (host_) host_->SetUnderlineQuietly(*look.underline);
    font->underline = *look.underline;
  }
  if (!model_->caption) return;  // no text at all
  if (font) p.setFont(ToQFont(*font));
  p.setPen(TranslateColor(look.color, palette()));
  p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, *model_->caption);
}

void CTrovLabel::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  if (!model_) return;
  model_->FocusGained();
  update();
}

void CTrovLabel::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  if (!model_) return;
  model_->FocusLost();
  update();
}

void CTrovLabel::keyPressEvent(QKeyEvent* e) {
  update();
  if (!model_) return e->ignore();
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && model_->EnterClicks()) {
    e->accept();
    if (host_) host_->RaiseClick();
    return;
  }
  e->ignore();  // passed on, as an unhandled key
}

void CTrovLabel::mouseMoveEvent(QMouseEvent* e) {
  if (!model_) return;
  if (model_->MouseMoved()) update();
  const QPoint at = e->position().toPoint();
  if (host_)
    host_->RaiseMouseMove(LabelModel::PositionWord(at.x()), LabelModel::PositionWord(at.y()));
}

void CTrovLabel::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The release is the label's when it happens over it, wherever the
  // button went down.
  if (rect().contains(e->position().toPoint()) && host_) host_->RaiseClick();
}

bool CTrovLabel::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::MouseButtonRelease || watched == this || !watched->isWidgetType())
    return false;
  auto* me = static_cast<QMouseEvent*>(e);
  auto* receiver = static_cast<QWidget*>(watched);
  if (me->button() != Qt::LeftButton || isAncestorOf(receiver) || !isVisible()) return false;
  const std::pair<quint64, QPoint> release{me->timestamp(), me->globalPosition().toPoint()};
  if (lastForeignRelease_ == release) return false;
  lastForeignRelease_ = release;
  // Pressed elsewhere, released over the label: a click of the label.
  if (rect().contains(mapFromGlobal(me->globalPosition().toPoint())) && host_) {
    EventDepth guard(eventDepth_);
    host_->RaiseClick();
  }
  return false;
}

void CTrovLabel::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (host_ && !parentWidget()) host_->ContainerSet(nullptr);
  qApp->installEventFilter(this);
  // The interval is read when the label is shown; a change takes effect at
  // the next showing.
  if (model_ && model_->Polls()) {
    poll_.setInterval(model_->PollInterval());
    poll_.start();
  }
}

void CTrovLabel::hideEvent(QHideEvent* e) {
  // Stopped whatever Static says now: it may have been switched on after
  // the poll started.
  poll_.stop();
  qApp->removeEventFilter(this);
  QWidget::hideEvent(e);
}

}  // namespace controls
