#pragma once
// The imaging control: a widget that holds one page image (ImageHolder) and
// paints it at a zoom or scaled to its size, with one rectangular selection
// region the user draws with the mouse. The viewer's main and page images,
// the undo copy and the recognition and scratch images are all instances.
//
// Coordinates: image pixels for the region, the source rectangle and the
// combine rectangles; ImgScaleMode units (3 pixels, the default, or 1 twips)
// for the destination rectangle and ImgConvertPoint's control side; twips for
// the mouse events. User-interface thread only.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_twain.h"
#include "platform/imaging/view_geometry.h"

namespace imaging {

class ImagingControl : public QWidget, public ImageHolder, public ImagingTwain {
  Q_OBJECT

 public:
  explicit ImagingControl(QWidget* parent = nullptr);
  ~ImagingControl() override;

  // --- Painting ---
  // While off, changes are not painted until it is switched on again or
  // ImgForceRepaint is called.
  bool ImgRepaint() const { return repaint_; }
  void setImgRepaint(bool on);
  // Paints now, whatever ImgRepaint says.
  void ImgForceRepaint();
  // 0 at ImgZoom percent, 1 fitted with its aspect kept, 3 scaled to the
  // control (view_geometry.h); other values answer kImgErrInvParameter.
  int ImgSizeMode() const { return sizeMode_; }
  int setImgSizeMode(int mode);
  // Percent, used in size mode 0; 1 to 5000.
  int ImgZoom() const { return zoom_; }
  int setImgZoom(int percent);
  // 3 pixels (default) or 1 twips; other values answer kImgErrInvParameter.
  int ImgScaleMode() const { return scaleMode_; }
  int setImgScaleMode(int mode);
  // Where the image is painted, in ImgScaleMode units.
  double ImgDestLeft() const;
  double ImgDestTop() const;
  double ImgDestWidth() const;
  double ImgDestHeight() const;
  // The part of the image that is painted: the whole image, in pixels.
  double ImgSrcLeft() const { return 0; }
  double ImgSrcTop() const { return 0; }
  double ImgSrcWidth() const { return ImgWidth(); }
  double ImgSrcHeight() const { return ImgHeight(); }
  // Colour of the one-pixel frame round the control; invalid: no frame.
  QColor ImgBorderColour() const { return border_; }
  void setImgBorderColour(const QColor& colour);
  // Converts a point: direction 0 from image pixels to the control
  // (ImgScaleMode units), 1 back. The result is in ImgConvertedX/Y.
  void ImgConvertPoint(double x, double y, int direction = 0);
  double ImgConvertedX() const { return convertedX_; }
  double ImgConvertedY() const { return convertedY_; }

  // --- Selection with the mouse ---
  // A left-button drag draws a rubber band that becomes the region when
  // ImgRubberBand is 1 and ImgSelectMode is not 0 at the press (after the
  // MouseDown handlers ran); setting ImgRubberBand to 0 ends a drag.
  int ImgSelectMode() const { return selectMode_; }
  void setImgSelectMode(int mode) { selectMode_ = mode; }
  int ImgRubberBand() const { return rubberBand_; }
  void setImgRubberBand(int on);
  // 1: the region is framed; 0: it exists but is not shown.
  int ImgRegionEnable() const { return regionEnable_; }
  void setImgRegionEnable(int on);
  // The viewer records here whether the control has no region; the control
  // itself does not act on it.
  bool ImgNoRegionSwitch() const { return noRegionSwitch_; }
  void setImgNoRegionSwitch(bool on) { noRegionSwitch_ = on; }

 signals:
  // Button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y
  // in twips from the control's top-left corner.
  void MouseDown(int button, int shift, double x, double y);
  void MouseUp(int button, int shift, double x, double y);
  // After a left-button release over the control.
  void Click();
  // keyCode is the Qt key (Qt::Key); shift as for the mouse; modifiers the
  // event's own, with the keypad's flag that tells its + and - from the main
  // keyboard's. While KeyDown has a receiver, Tab and Shift+Tab come here
  // like any key: the receiver moves the focus its own way.
  void KeyDown(int keyCode, int shift, Qt::KeyboardModifiers modifiers);
  void GotFocus();
  void RegionChanged();
  // During ImgTwainAcquire: a scanned page is in the control.
  void PageDelivered();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void imageChanged() override;
  void regionChanged() override;
  // Says so in the log (this is the user-interface thread's holder).
  void fileKeptUnturned(const QString& path) override;
  ImageHolder& twainHolder() override { return *this; }
  void twainPageDelivered() override { emit PageDelivered(); }

 private:
  QRectF painted() const;
  double toScaleX(double pixels) const;
  double toScaleY(double pixels) const;
  double fromScaleX(double units) const;
  double fromScaleY(double units) const;
  void scheduleRepaint();
  const QImage& pictureFor(QSize size);
  QRect imageRectBetween(QPoint a, QPoint b) const;

  bool repaint_ = true;
  int sizeMode_ = 0;
  int zoom_ = 100;
  int scaleMode_ = 3;
  QColor border_;
  double convertedX_ = 0;
  double convertedY_ = 0;
  int selectMode_ = 0;
  int rubberBand_ = 0;
  int regionEnable_ = 1;
  bool noRegionSwitch_ = true;

  bool dragging_ = false;
  QPoint dragStart_;
  QPoint dragEnd_;
  bool leftPressed_ = false;

  QImage fullPicture_;     // the image at 100 %, made when first painted
  QImage reducedPicture_;  // the image at the painted size when reduced
};

}  // namespace imaging
