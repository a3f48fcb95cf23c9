/*
 * Holds one image and changes it along two paths: replaceImage for a new or freed image, edit for
 * a change to the present one. Both keep the image, its published handle, the changed flag, the
 * kept encoded file and the region in step, then call the virtual hooks. Loads, creation and
 * assignment end in the first path; the pixel operations pass a function to the second. Error
 * numbers from operations go through report, which may throw, so state has to be settled before it
 * is called.
 */
#include "platform/imaging/image_holder.h"

#include <QPainter>
#include <cmath>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/rounded_rect.h"

namespace imaging {

ImageHolder::~ImageHolder() { ImageHandles::withdraw(handle_); }

int ImageHolder::report(int rc) const {
  if (rc != kImgOk && raiseErrors_) throw ImagingError(rc);
  return rc;
}

// The image goes first because report may throw; the other order would leave the old page in place
// whenever errors are raised.
int ImageHolder::loadFailed(int rc) {
  replaceImage(ImageBuffer(), false);
  return report(rc);
}

// The old handle is withdrawn before handle_ is overwritten, as nothing else remembers it. The
// region is cleared before imageChanged, so an override sees the new image without the old
// selection. A null image gets handle 0 and is not marked changed, whatever the caller passed.
void ImageHolder::replaceImage(const ImageBuffer& image, bool changed) {
  ImageHandles::withdraw(handle_);
  encoded_.reset();
  image_ = image;
  handle_ = image_.isNull() ? 0 : ImageHandles::publish(image_);
  changed_ = image_.isNull() ? false : changed;
  const bool hadRegion = region_.has_value();
  region_.reset();
  imageChanged();
  if (hadRegion) regionChanged();
}

// The operation runs on a copy, and image_ is assigned after it succeeds, so a failing operation
// leaves image, handle, flag, region and kept file alone. The handle stays the same; update puts
// the edited image under it for other holders to find.
int ImageHolder::edit(const std::function<int(ImageBuffer&)>& op, bool keepsGeometry) {
  if (image_.isNull()) return report(kImgErrNoBitmap);
  ImageBuffer work = image_;
  const int rc = op(work);
  if (rc != kImgOk) return report(rc);
  image_ = work;
  encoded_.reset();
  ImageHandles::update(handle_, image_);
  changed_ = true;
  imageChanged();
  if (!keepsGeometry && region_) {
    region_.reset();
    regionChanged();
  }
  return kImgOk;
}

int ImageHolder::setImgHandle(ImageHandle handle) {
  if (handle == 0) {
    replaceImage(ImageBuffer(), false);
    return kImgOk;
  }
  // The image is already here, so it is marked changed and nothing else moves: handle, region and
  // kept file stay.
  if (handle == handle_) {
    changed_ = true;
    return kImgOk;
  }
  std::optional<ImageBuffer> other = ImageHandles::find(handle);
  if (!other) return kImgErrNoBitmap;  // a setter answers, never throws
  replaceImage(*other, true);
  return kImgOk;
}

int ImageHolder::setImage(const ImageBuffer& image) {
  if (image.isNull()) return kImgErrNoBitmap;  // a setter answers, never throws
  replaceImage(image, true);
  return kImgOk;
}

int ImageHolder::setImage(const ImageBuffer& image, int format, int bits, QByteArray encoded) {
  if (const int rc = setImage(image); rc != kImgOk) return rc;
  // Stored after setImage, because replaceImage clears encoded_. An empty array keeps nothing.
  if (!encoded.isEmpty()) encoded_ = Encoded{format, bits, std::move(encoded)};
  return kImgOk;
}

// Format and depth must both match exactly. The pointer leads into encoded_, so it is good until
// the next edit or new image.
const QByteArray* ImageHolder::ImgEncoded(int format, int bits) const {
  if (!encoded_ || image_.isNull() || encoded_->format != format || encoded_->bits != bits)
    return nullptr;
  return &encoded_->bytes;
}

int ImageHolder::ImgCreate(int width, int height, int bits) {
  ImageBuffer created;
  const int rc = createImage(created, width, height, bits);
  if (rc != kImgOk) return report(rc);
  replaceImage(created, true);
  return kImgOk;
}

int ImageHolder::ImgFill(QRgb colour) {
  return edit([colour](ImageBuffer& img) { return fillImage(img, colour); }, true);
}

// A refused argument counts as a failed load too and drops the held image. file_ is set after a
// successful read but before replaceImage, so an imageChanged override already sees the new file's
// values.
int ImageHolder::ImgLoadFile(const QString& path, int bits, int page, int pages) {
  if (bits != 0) return loadFailed(kImgErrBitsPerPixel);
  if (pages != 1) return loadFailed(kImgErrInvParameter);
  FileInfo info;
  ImageBuffer loaded;
  QByteArray jpeg;
  if (const int rc = loadFile(path, page, loaded, &info, &jpeg); rc != kImgOk)
    return loadFailed(rc);
  file_ = info;
  replaceImage(loaded, true);
  // The file itself is the stored form of a JPEG page at the depth it loads as.
  const int depth = loaded.bitsPerPixel();
  // An 8-bit page qualifies when it is greyscale; an 8-bit colour page does not.
  if (!jpeg.isEmpty() && (depth == 24 || (depth == 8 && loaded.isGreyscale())))
    encoded_ = Encoded{kFormatJpegStore, depth, std::move(jpeg)};
  if (info.keptUnturned) fileKeptUnturned(path);
  return kImgOk;
}

int ImageHolder::ImgGetFileInfo(const QString& path, int page, int /*flags*/) {
  FileInfo info;
  const int rc = readFileInfo(path, page, info);
  if (rc != kImgOk) return report(rc);
  file_ = info;
  return kImgOk;
}

// With a 500-byte array, a byteCount of -1 loads all 500, 200 loads the first 200, and 501 fails
// before any decoding.
int ImageHolder::ImgLoadMemory(const QByteArray& bytes, int bits, int page, int pages,
                               qint64 byteCount) {
  if (bits != 0) return loadFailed(kImgErrBitsPerPixel);
  if (pages != -1 && pages != 1) return loadFailed(kImgErrInvParameter);
  if (byteCount > bytes.size()) return loadFailed(kImgErrInvParameter);
  ImageBuffer loaded;
  const int rc =
      loadMemory(byteCount < 0 ? bytes : bytes.left(qsizetype(byteCount)), page, loaded, loadFit_);
  if (rc != kImgOk) return loadFailed(rc);
  replaceImage(loaded, false);
  return kImgOk;
}

int ImageHolder::ImgSaveMemory(QByteArray& out, int format, int bits, int quality) {
  if (image_.isNull()) return report(kImgErrNoBitmap);
  return report(saveMemory(image_, format, bits, quality, out));
}

int ImageHolder::ImgSave(const QString& path, int format, int bits, int quality, int multipage) {
  if (image_.isNull()) return report(kImgErrNoBitmap);
  if (multipage != 0 && multipage != 1) return report(kImgErrInvParameter);
  return report(saveFile(image_, path, format, bits, quality, multipage == 1));
}

int ImageHolder::ImgRotate(int degrees) {
  // A whole number of full turns (0, 360, -720) keeps the region; 90 drops it, since its rectangle
  // would no longer cover the same pixels.
  return edit([degrees](ImageBuffer& img) { return rotateImage(img, degrees); },
              degrees % 360 == 0);
}

int ImageHolder::ImgInvert() {
  const Region region = region_;
  return edit([&region](ImageBuffer& img) { return invertImage(img, region); }, true);
}

int ImageHolder::ImgDespeckle() {
  const Region region = region_;
  return edit([&region](ImageBuffer& img) { return despeckleImage(img, region); }, true);
}

int ImageHolder::ImgSharpen(int amount) {
  const Region region = region_;
  return edit([&region, amount](ImageBuffer& img) { return sharpenImage(img, amount, region); },
              true);
}

int ImageHolder::ImgTrim(double left, double top, double width, double height) {
  const QRect rect = roundedRect(left, top, width, height);
  return edit([&rect](ImageBuffer& img) { return trimImage(img, rect); }, false);
}

int ImageHolder::ImgResize(double width, double height, int flags) {
  const int w = int(std::lround(width));
  // lround takes halves away from zero: a height of 10.5 becomes 11.
  const int h = int(std::lround(height));
  return edit([=](ImageBuffer& img) { return resizeImage(img, w, h, flags); }, false);
}

int ImageHolder::ImgReduceColours(int bits, int flags) {
  return edit([=](ImageBuffer& img) { return reduceColours(img, bits, flags); }, true);
}

void ImageHolder::ImgCombinePrepare() {
  combine_.source = QRectF(0, 0, image_.width(), image_.height());
  combine_.dest = combine_.source;
}

int ImageHolder::ImgCombine(int operation, ImageHandle sourceHandle) {
  // The holder's own image is taken directly. The test for 0 matters when nothing is held: handle
  // 0 would otherwise match and yield a null image, whereas find answers nullopt and the call ends
  // in kImgErrNoBitmap.
  std::optional<ImageBuffer> source = sourceHandle == handle_ && handle_ != 0
                                          ? std::optional(image_)
                                          : ImageHandles::find(sourceHandle);
  if (!source) return report(kImgErrNoBitmap);
  const CombineRects rects = combine_;
  return edit(
      [&](ImageBuffer& img) {
        return combineImages(img, rects.dest, *source, rects.source, operation);
      },
      true);
}

int ImageHolder::ImgSetRegionRect(double left, double top, double width, double height, int mode) {
  if (mode != 0 && mode != 1) return report(kImgErrNotSupported);
  if (image_.isNull()) return report(kImgErrNoBitmap);
  // Normalizing turns a rectangle with negative width or height the right way round before it is
  // clipped. If nothing is left after clipping, the previous region stays.
  const QRect rect = roundedRect(left, top, width, height).normalized() &
                     QRect(0, 0, image_.width(), image_.height());
  if (rect.isEmpty()) return report(kImgErrInvRange);
  setRegion(rect);
  return kImgOk;
}

void ImageHolder::ImgFreeRegion() { setRegion(std::nullopt); }

void ImageHolder::setRegion(const Region& region) {
  if (region == region_) return;
  region_ = region;
  regionChanged();
}

// The left and top edges belong to the region, the right and bottom do not: a region at x 10 with
// width 5 holds 14.9 but not 15.
bool ImageHolder::ImgPointInRegion(double x, double y) const {
  return region_ && x >= region_->x() && y >= region_->y() && x < region_->x() + region_->width() &&
         y < region_->y() + region_->height();
}

int ImageHolder::ImgRender(QPainter& painter, double left, double top, double width,
                           double height) {
  if (image_.isNull()) return report(kImgErrNoBitmap);
  if (width <= 0 || height <= 0) return report(kImgErrInvParameter);
  if (!painter.isActive()) return report(kImgErrPrinter);
  const QImage picture = image_.toQImage();
  if (picture.isNull()) return report(kImgErrNoMemory);
  painter.save();
  // Black-and-white pages stay crisp; grey and colour are smoothed.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, image_.bitsPerPixel() != 1);
  painter.drawImage(QRectF(left, top, width, height), picture);
  painter.restore();
  return kImgOk;
}

DibBitmap ImageHolder::ImgGetDib() const { return makeDib(image_); }

}  // namespace imaging
