/*
 * Shows one page image in a widget, lets the user drag out a region on it and reports mouse, key
 * and focus input as signals. Painting, point conversion and selection take their mapping from
 * painted(), which is worked out afresh from widget size, image size, size mode and zoom, so they
 * agree. Changes go through scheduleRepaint(), and paintEvent() then draws a cached picture that
 * lasts until imageChanged() drops it. A press starts a drag, moves stretch it, and the release
 * turns it into a region in image pixels. Handler bodies run inside guarded(), so an exception
 * abandons the rest of that event's work.
 */
#include "platform/imaging/imaging_control.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "platform/imaging/display_image.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/view_geometry.h"
#include "platform/ui/error_log.h"
#include "platform/ui/twips.h"

namespace imaging {

namespace {

// The bits add up: Ctrl with Shift gives 2 + 1 = 3. Other modifiers, such as the keypad flag, are
// dropped, which is why KeyDown also passes the event's own modifiers.
int shiftMask(Qt::KeyboardModifiers modifiers) {
  int mask = 0;
  if (modifiers & Qt::ShiftModifier) mask |= 1;
  if (modifiers & Qt::ControlModifier) mask |= 2;
  if (modifiers & Qt::AltModifier) mask |= 4;
  return mask;
}

// Other buttons give 0, and MouseDown and MouseUp are still emitted for them.
int buttonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return 1;
    case Qt::RightButton:
      return 2;
    case Qt::MiddleButton:
      return 4;
    default:
      return 0;
  }
}

// The solid white line lies under the black dashes and shows through their gaps, so the frame
// stands out on dark and light pixels alike. The caller's pen and brush are restored.
void drawDashedFrame(QPainter& painter, const QRectF& rect) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawRect(rect);
  QPen dashes(Qt::black, 1, Qt::DashLine);
  painter.setPen(dashes);
  painter.drawRect(rect);
  painter.restore();
}

// Runs an event handler's work so that no exception leaves it: a slot
// connected to our signals may throw, and Qt cannot carry that through its
// event loop.
template <typename Work>
void guarded(const char* what, Work&& work) noexcept {
  try {
    work();
  } catch (const std::exception& e) {
    qWarning("imaging control: %s failed: %s", what, e.what());
  } catch (...) {
    qWarning("imaging control: %s failed", what);
  }
}

}  // namespace

ImagingControl::ImagingControl(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);
  // Qt no longer clears the background before painting, so paintEvent must cover the whole exposed
  // area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

ImagingControl::~ImagingControl() = default;

void ImagingControl::setImgRepaint(bool on) {
  repaint_ = on;
  // Requests made while painting was off were dropped, not remembered, so switching it on repaints
  // whether or not anything changed.
  if (on) update();
}

void ImagingControl::ImgForceRepaint() { repaint(); }

void ImagingControl::scheduleRepaint() {
  if (repaint_) update();
}

int ImagingControl::setImgSizeMode(int mode) {
  if (!isSizeMode(mode)) return kImgErrInvParameter;  // setters answer, never throw
  if (mode != sizeMode_) {
    sizeMode_ = mode;
    scheduleRepaint();
  }
  return kImgOk;
}

int ImagingControl::setImgZoom(int percent) {
  if (percent < 1 || percent > 5000) return kImgErrInvParameter;  // setters answer, never throw
  zoom_ = percent;
  scheduleRepaint();
  return kImgOk;
}

int ImagingControl::setImgScaleMode(int mode) {
  if (mode != 1 && mode != 3) return kImgErrInvParameter;  // setters answer, never throw
  scaleMode_ = mode;
  // No repaint: the mode changes only the units of the numbers passed in and out, not where the
  // image is painted.
  return kImgOk;
}

void ImagingControl::setImgBorderColour(const QColor& colour) {
  border_ = colour;
  scheduleRepaint();
}

// The result is in widget pixels and may be larger than the widget: an 850 x 1100 page at 200 %
// gives 1700 x 2200.
QRectF ImagingControl::painted() const {
  return paintedRect(QSize(ImgWidth(), ImgHeight()), QSizeF(size()), sizeMode_, zoom_);
}

double ImagingControl::toScaleX(double pixels) const {
  return scaleMode_ == 1 ? ui::pixelsToTwipsX(pixels) : pixels;
}
double ImagingControl::toScaleY(double pixels) const {
  return scaleMode_ == 1 ? ui::pixelsToTwipsY(pixels) : pixels;
}
double ImagingControl::fromScaleX(double units) const {
  return scaleMode_ == 1 ? ui::twipsToPixelsX(units) : units;
}
double ImagingControl::fromScaleY(double units) const {
  return scaleMode_ == 1 ? ui::twipsToPixelsY(units) : units;
}

double ImagingControl::ImgDestLeft() const { return toScaleX(painted().left()); }
double ImagingControl::ImgDestTop() const { return toScaleY(painted().top()); }
double ImagingControl::ImgDestWidth() const { return toScaleX(painted().width()); }
double ImagingControl::ImgDestHeight() const { return toScaleY(painted().height()); }

// Any direction other than 0 converts back to the image. Units are applied after the mapping on
// the way out and removed before it on the way back, because the mapping works in widget pixels.
// The next call overwrites the result.
void ImagingControl::ImgConvertPoint(double x, double y, int direction) {
  const QSize imageSize(ImgWidth(), ImgHeight());
  if (direction == 0) {
    const QPointF p = imageToControl(QPointF(x, y), painted(), imageSize);
    convertedX_ = toScaleX(p.x());
    convertedY_ = toScaleY(p.y());
  } else {
    const QPointF p = controlToImage(QPointF(fromScaleX(x), fromScaleY(y)), painted(), imageSize);
    convertedX_ = p.x();
    convertedY_ = p.y();
  }
}

void ImagingControl::setImgRubberBand(int on) {
  rubberBand_ = on;
  // With dragging_ cleared, the coming release finds no drag and sets no region.
  if (!on && dragging_) {
    dragging_ = false;
    scheduleRepaint();
  }
}

void ImagingControl::setImgRegionEnable(int on) {
  if (on == regionEnable_) return;
  regionEnable_ = on;
  if (ImgRegionExists()) scheduleRepaint();
}

void ImagingControl::imageChanged() {
  // pictureFor checks its caches only for size or null, so a new image of the same size would
  // otherwise be painted with the old pixels.
  fullPicture_ = QImage();
  reducedPicture_ = QImage();
  dragging_ = false;
  scheduleRepaint();
}

void ImagingControl::regionChanged() {
  scheduleRepaint();
  emit RegionChanged();
}

void ImagingControl::fileKeptUnturned(const QString& path) {
  ui::LogError(QStringLiteral("Not enough memory to turn '%1' upright as its Exif data says: "
                              "its picture is kept as stored")
                   .arg(path));
}

// Returns a picture of exactly the asked size if either side is smaller than the image, else the
// image at 100 % for the painter to enlarge. For an 850 x 1100 page, 425 x 1100 counts as reduced.
// Only one reduced size is kept, so a new zoom rebuilds it. The reference points into the cache
// and holds only until that is replaced.
const QImage& ImagingControl::pictureFor(QSize size) {
  const bool reduced = size.width() < ImgWidth() || size.height() < ImgHeight();
  if (reduced) {
    if (reducedPicture_.size() != size) reducedPicture_ = reducedPicture(image(), size);
    return reducedPicture_;
  }
  if (fullPicture_.isNull()) fullPicture_ = image().toQImage();
  return fullPicture_;
}

void ImagingControl::paintEvent(QPaintEvent* event) {
  guarded("painting", [&] {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    if (!image().isNull()) {
      const QRectF target = painted();
      const QSize size(int(std::lround(target.width())), int(std::lround(target.height())));
      // A small image at a low zoom can round to nothing: 40 pixels at 1 % is 0.4, which gives 0.
      if (!size.isEmpty()) {
        const QImage& picture = pictureFor(size);
        if (picture.size() == size) {
          // One picture pixel per screen pixel: draw only what is exposed.
          const QRect dest(QPoint(int(std::lround(target.x())), int(std::lround(target.y()))),
                           size);
          const QRect exposed = event->rect() & dest;
          // The source is the exposed part counted from the picture's corner: with dest at x 50,
          // screen column 80 reads picture column 30.
          painter.drawImage(exposed, picture, exposed.translated(-dest.topLeft()));
        } else if (!picture.isNull()) {
          // Enlarged: map the exposed part back to the picture.
          const QRectF exposed = QRectF(event->rect()) & target;
          // Picture pixels per screen pixel: at 200 %, 850 / 1700 = 0.5, so an exposed strip 100
          // to 300 from the target's left reads columns 50 to 150.
          const double sx = picture.width() / target.width();
          const double sy = picture.height() / target.height();
          const QRectF source((exposed.x() - target.x()) * sx, (exposed.y() - target.y()) * sy,
                              exposed.width() * sx, exposed.height() * sy);
          // One-bit pages are enlarged with hard pixel edges; other depths are smoothed.
          painter.setRenderHint(QPainter::SmoothPixmapTransform, ImgBits() != 1);
          painter.drawImage(exposed, picture, source);
        }
      }
      if (ImgRegionExists() && regionEnable_) {
        const QSize imageSize(ImgWidth(), ImgHeight());
        const QPointF a =
            imageToControl(QPointF(ImgRegionLeft(), ImgRegionTop()), target, imageSize);
        const QPointF b = imageToControl(
            QPointF(ImgRegionLeft() + ImgRegionWidth(), ImgRegionTop() + ImgRegionHeight()), target,
            imageSize);
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
        // so both are pulled in. A region from 40 to 240 at 50 % spans 20 to 120 and is framed
        // from 20 to 119.
        drawDashedFrame(painter, QRectF(a, b).adjusted(0, 0, -1, -1));
      }
      if (dragging_) drawDashedFrame(painter, QRectF(QRect(dragStart_, dragEnd_).normalized()));
    }
    if (border_.isValid()) {
      painter.setPen(QPen(border_, 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  });
}

void ImagingControl::resizeEvent(QResizeEvent* event) {
  guarded("resizing", [&] {
    QWidget::resizeEvent(event);
    scheduleRepaint();
  });
}

// Rounds outward, so partly covered image pixels are included, and takes the corners in either
// order. QRect's second corner is inclusive, hence the - 1: at 50 %, a drag from x 20 to 120 maps
// to 40 and 240, giving columns 40 to 239, width 200. The result is clipped to the image and may
// be empty.
QRect ImagingControl::imageRectBetween(QPoint a, QPoint b) const {
  const QRectF target = painted();
  const QSize imageSize(ImgWidth(), ImgHeight());
  const QPointF p = controlToImage(QPointF(a), target, imageSize);
  const QPointF q = controlToImage(QPointF(b), target, imageSize);
  const QRect rect(
      QPoint(int(std::floor(std::min(p.x(), q.x()))), int(std::floor(std::min(p.y(), q.y())))),
      QPoint(int(std::ceil(std::max(p.x(), q.x()))) - 1,
             int(std::ceil(std::max(p.y(), q.y()))) - 1));
  return rect & QRect(QPoint(0, 0), imageSize);
}

void ImagingControl::mousePressEvent(QMouseEvent* event) {
  guarded("a mouse press", [&] {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) leftPressed_ = true;
    // Emitted before the drag test because a receiver may switch on the rubber band and select
    // mode for this very press.
    emit MouseDown(buttonCode(event->button()), shiftMask(event->modifiers()),
                   ui::pixelsToTwipsX(pos.x()), ui::pixelsToTwipsY(pos.y()));
    if (event->button() == Qt::LeftButton && rubberBand_ != 0 && selectMode_ != 0 &&
        !image().isNull()) {
      dragging_ = true;
      dragStart_ = pos;
      dragEnd_ = pos;
    }
  });
}

void ImagingControl::mouseMoveEvent(QMouseEvent* event) {
  guarded("a mouse move", [&] {
    if (!dragging_) return;
    dragEnd_ = event->position().toPoint();
    scheduleRepaint();
  });
}

void ImagingControl::mouseReleaseEvent(QMouseEvent* event) {
  guarded("a mouse release", [&] {
    const QPoint pos = event->position().toPoint();
    if (dragging_ && event->button() == Qt::LeftButton) {
      dragging_ = false;
      dragEnd_ = pos;
      const QRect rect = imageRectBetween(dragStart_, dragEnd_);
      // A click without a drag draws no region.
      if (dragStart_ != dragEnd_ && !rect.isEmpty()) setRegion(rect);
      scheduleRepaint();
    }
    // Comes after the region is set, so a MouseUp receiver already sees the new region and can
    // reset the select mode without losing it.
    emit MouseUp(buttonCode(event->button()), shiftMask(event->modifiers()),
                 ui::pixelsToTwipsX(pos.x()), ui::pixelsToTwipsY(pos.y()));
    // A drag that ends over the control also counts as a click; a release whose press never
    // arrived here does not.
    if (event->button() == Qt::LeftButton && leftPressed_ && rect().contains(pos)) emit Click();
    if (event->button() == Qt::LeftButton) leftPressed_ = false;
  });
}

bool ImagingControl::event(QEvent* event) {
  // Whoever takes the control's keys gets Tab and Shift+Tab as well: the
  // widget would otherwise walk the window's focus chain on them before
  // they reached keyPressEvent.
  if (event->type() == QEvent::KeyPress &&
      isSignalConnected(QMetaMethod::fromSignal(&ImagingControl::KeyDown))) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Qt delivers Shift+Tab as Key_Backtab. Returning true marks the key as handled, so the focus
    // stays put.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(event);
}

// The base handler is not called, so the event stays accepted and does not travel on to the parent
// widget. Modifier keys are reported too: Ctrl+Shift+PageDown emits KeyDown three times.
void ImagingControl::keyPressEvent(QKeyEvent* event) {
  guarded("a key press", [&] {
    emit KeyDown(event->key(), shiftMask(event->modifiers()), event->modifiers());
  });
}

void ImagingControl::focusInEvent(QFocusEvent* event) {
  guarded("a focus change", [&] {
    QWidget::focusInEvent(event);
    emit GotFocus();
  });
}

}  // namespace imaging
