#pragma once
// One held page image with the imaging control's operations that need no
// window: the image and its handle, files and byte arrays, the edits, the
// selection region, combining, rendering on a painter and the bitmap for
// text recognition. ImagingControl adds painting and the mouse on top;
// scratch images that are never shown may use an ImageHolder alone.
//
// Operations that can fail answer 0 or an error number (imaging_errors.h)
// and leave the image, its region and its changed flag as they were; a
// failed load leaves no image (never the previous one), so a caller that
// steps over the error cannot take the old page for the new. A caller that
// switches ImgRaiseErrors on (it is off by default) gets ImagingError thrown
// from the operations instead; setters never throw, they answer the number.
// Not thread-safe: one holder belongs to one thread (the user-interface
// thread for controls).
//
// Ownership: the holder owns its image. ImgHandle names it for other
// controls while the holder holds it; assigning that handle to another
// control gives the other control its own copy (the pixels are shared until
// either side changes them), so freeing or editing one never touches the
// other.

#include <QByteArray>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/imaging/dib_bitmap.h"
#include "platform/imaging/image_buffer.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_edits.h"
#include "platform/imaging/image_handles.h"

class QPainter;

namespace imaging {

class ImageHolder {
 public:
  ImageHolder() = default;
  virtual ~ImageHolder();
  ImageHolder(const ImageHolder&) = delete;
  ImageHolder& operator=(const ImageHolder&) = delete;

  // --- The image ---
  // 0 when no image is held. Each new image (load, create, assignment) gets
  // a new handle; edits keep it.
  ImageHandle ImgHandle() const { return handle_; }
  // 0 frees the image; another control's handle copies its image in and
  // marks it changed; an unknown handle answers kImgErrNoBitmap.
  int setImgHandle(ImageHandle handle);
  int ImgWidth() const { return image_.width(); }
  int ImgHeight() const { return image_.height(); }
  int ImgBits() const { return image_.bitsPerPixel(); }
  bool ImgIsGreyscale() const { return image_.isGreyscale(); }
  int ImgXResolution() const { return image_.xResolution(); }
  int ImgYResolution() const { return image_.yResolution(); }
  // True once a file load, create, edit, trim or assignment changed the
  // image since it was loaded from memory (or the flag was cleared).
  bool ImgChanged() const { return changed_; }
  void setImgChanged(bool changed) { changed_ = changed; }
  int ImgCreate(int width, int height, int bits);
  int ImgFill(QRgb colour);

  // The image as a value, and a way to hand one in from code (a scan);
  // handing one in counts as a new, changed image; a null one answers
  // kImgErrNoBitmap.
  const ImageBuffer& image() const { return image_; }
  int setImage(const ImageBuffer& image);

  bool ImgRaiseErrors() const { return raiseErrors_; }
  void setImgRaiseErrors(bool raise) { raiseErrors_ = raise; }

  // --- Files and memory ---
  // Loads one page (1 = first; 0 also the first) of a file at its own
  // depth: bits must be 0 and pages 1.
  int ImgLoadFile(const QString& path, int bits = 0, int page = 0, int pages = 1);
  // Reads the header of a page without loading it; sets the ImgFile*
  // values. flags is accepted as the callers pass it (1).
  int ImgGetFileInfo(const QString& path, int page = 0, int flags = 1);
  int ImgFilePageCount() const { return file_.pageCount; }
  int ImgFileWidth() const { return file_.width; }
  int ImgFileHeight() const { return file_.height; }
  int ImgFileBits() const { return file_.bitsPerPixel; }
  // True when the last file load kept a photo as its rows are stored
  // although its Exif data asks for a turn: there was not the memory for it.
  bool ImgFileKeptUnturned() const { return file_.keptUnturned; }

  // Loads an image file held in memory: the first byteCount bytes (-1: all)
  // of bytes, page as for files, bits 0, pages -1 or 1. The changed flag is
  // cleared: the image equals its stored bytes.
  int ImgLoadMemory(const QByteArray& bytes, int bits = 0, int page = 0, int pages = -1,
                    qint64 byteCount = -1);
  // The box the next memory loads will be shown fitted into (a zero height:
  // fitted to its width): a JPEG page then decodes reduced for showing and
  // in full only when its pixels are first needed (loadMemory in
  // image_codec.h). Empty (the default): loads decode in full.
  QSize ImgLoadFit() const { return loadFit_; }
  void setImgLoadFit(QSize fit) { loadFit_ = fit; }
  // Save format and depth the store sets and reads back before saving.
  int ImgSaveFormat() const { return saveFormat_; }
  void setImgSaveFormat(int format) { saveFormat_ = format; }
  int ImgSaveBits() const { return saveBits_; }
  void setImgSaveBits(int bits) { saveBits_ = bits; }
  // The image as an image file in memory (format codes in image_codec.h).
  int ImgSaveMemory(QByteArray& out, int format, int bits, int quality);
  // An image file that loads from memory as exactly the held image, in the
  // given format and depth, kept since the image came (a JPEG file's own
  // bytes, a scanned page encoded on the acquisition's worker): null when
  // none is kept or the image changed since. Saves that accept any such
  // file use it instead of encoding again.
  const QByteArray* ImgEncoded(int format, int bits) const;
  // Hands in an image with such a file of it; as setImage.
  int setImage(const ImageBuffer& image, int format, int bits, QByteArray encoded);
  // Writes the image to a file; multipage 1 appends it as a page.
  int ImgSave(const QString& path, int format, int bits, int quality, int multipage);

  // --- Edits (mark the image changed) ---
  int ImgRotate(int degrees);
  int ImgInvert();             // the region only, when one exists
  int ImgDespeckle();          // the region only, when one exists
  int ImgSharpen(int amount);  // the region only, when one exists
  int ImgTrim(double left, double top, double width, double height);
  int ImgResize(double width, double height, int flags);
  int ImgReduceColours(int bits, int flags);

  // --- Combine ---
  // Sets source and destination rectangles to the whole image.
  void ImgCombinePrepare();
  double ImgCombineSrcLeft() const { return combine_.source.left(); }
  double ImgCombineSrcTop() const { return combine_.source.top(); }
  double ImgCombineSrcWidth() const { return combine_.source.width(); }
  double ImgCombineSrcHeight() const { return combine_.source.height(); }
  void setImgCombineSrcLeft(double v) { combine_.source.moveLeft(v); }
  void setImgCombineSrcTop(double v) { combine_.source.moveTop(v); }
  void setImgCombineSrcWidth(double v) { combine_.source.setWidth(v); }
  void setImgCombineSrcHeight(double v) { combine_.source.setHeight(v); }
  double ImgCombineDestLeft() const { return combine_.dest.left(); }
  double ImgCombineDestTop() const { return combine_.dest.top(); }
  double ImgCombineDestWidth() const { return combine_.dest.width(); }
  double ImgCombineDestHeight() const { return combine_.dest.height(); }
  void setImgCombineDestLeft(double v) { combine_.dest.moveLeft(v); }
  void setImgCombineDestTop(double v) { combine_.dest.moveTop(v); }
  void setImgCombineDestWidth(double v) { combine_.dest.setWidth(v); }
  void setImgCombineDestHeight(double v) { combine_.dest.setHeight(v); }
  // Copies the source rectangle of the image under sourceHandle (this
  // control's own handle included) over the destination rectangle.
  int ImgCombine(int operation, ImageHandle sourceHandle);

  // --- Selection region (image pixels) ---
  bool ImgRegionExists() const { return region_.has_value(); }
  int ImgRegionLeft() const { return region_.value_or(QRect()).x(); }
  int ImgRegionTop() const { return region_.value_or(QRect()).y(); }
  int ImgRegionWidth() const { return region_.value_or(QRect()).width(); }
  int ImgRegionHeight() const { return region_.value_or(QRect()).height(); }
  // Replaces the region by the rectangle, clipped to the image (mode 0 or 1;
  // the control keeps one rectangular region).
  int ImgSetRegionRect(double left, double top, double width, double height, int mode = 1);
  void ImgFreeRegion();
  bool ImgPointInRegion(double x, double y) const;

  // --- Output ---
  // Draws the whole image scaled into the rectangle (device pixels) of an
  // active painter, e.g. on a QPrinter page.
  int ImgRender(QPainter& painter, double left, double top, double width, double height);
  // The bitmap for text recognition (dib_bitmap.h); null without an image.
  DibBitmap ImgGetDib() const;
  // With kDibPackedGlobal (2): the same bitmap as one global-memory block in
  // a device-independent bitmap's layout (dib_packed.h), which the receiver
  // frees with GlobalFree; 0 without an image or for another argument.
  std::intptr_t ImgGetDib(int kind) const;

 protected:
  // Called after the image was replaced, edited or freed.
  virtual void imageChanged() {}
  // Called after the region appeared, moved or went away.
  virtual void regionChanged() {}
  // Called after a file load that kept a photo unturned (ImgFileKeptUnturned).
  virtual void fileKeptUnturned(const QString& /*path*/) {}
  // Answers rc, or throws it when errors are raised.
  int report(int rc) const;
  // A failed load: the image goes, then rc is reported.
  int loadFailed(int rc);
  // Sets the region without reporting (the mouse).
  void setRegion(const Region& region);

 private:
  void replaceImage(const ImageBuffer& image, bool changed);
  // The image file kept for the image; cleared with every new or edited image.
  struct Encoded {
    int format = 0;
    int bits = 0;
    QByteArray bytes;
  };
  std::optional<Encoded> encoded_;
  int edit(const std::function<int(ImageBuffer&)>& op, bool keepsGeometry);

  ImageBuffer image_;
  ImageHandle handle_ = 0;
  bool changed_ = false;
  bool raiseErrors_ = false;
  // The rectangles of the next combine: source in the source image's
  // pixels, destination in this image's.
  struct CombineRects {
    QRectF source;
    QRectF dest;
  };

  Region region_;  // the selection, image pixels
  int saveFormat_ = 0;
  int saveBits_ = 0;
  CombineRects combine_;
  FileInfo file_;  // of the last file loaded or asked about
  QSize loadFit_;
};

}  // namespace imaging
