#pragma once
// Private to the imaging library: how an ImageBuffer holds a Leptonica Pix.
// Nothing outside platform/imaging includes this header.
//
// Threads: copies of a buffer share one Pix, and Leptonica changes a Pix's
// reference count (a plain int) inside many of its calls. So every Leptonica
// call on a buffer's pixels runs while a PixRead holds the pixels' lock; two
// buffers sharing pixels on two threads then take turns instead of
// corrupting the count. Size, depth and resolution are read without the
// lock: shared pixels never change them.

#include <leptonica/allheaders.h>

#include <QByteArray>
#include <QSize>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/imaging/image_buffer.h"

namespace imaging {

struct PixDeleter {
  void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

// A JPEG page shown fitted before anything needs its full pixels: the page
// decoded at a reduced scale, and its bytes for the full decode later.
struct DeferredDecode {
  QByteArray bytes;
  PixPtr preview;
  int width = 0;  // of the full page
  int height = 0;
  int xres = 0;
  int yres = 0;
};

struct ImagePixels {
  explicit ImagePixels(PIX* owned) : pix(owned) {}
  explicit ImagePixels(std::unique_ptr<DeferredDecode> later) : deferred(std::move(later)) {}
  ~ImagePixels() {
    PIX* p = pix.load();
    pixDestroy(&p);
  }
  ImagePixels(const ImagePixels&) = delete;
  ImagePixels& operator=(const ImagePixels&) = delete;
  // The full pixels, decoded first when deferred; null when that decode
  // fails. Call with the mutex held.
  PIX* full();
  // The reduced picture when it still covers size (the full pixels are then
  // not needed to show the page at that size); else full(). Mutex held.
  PIX* forShowing(QSize size);
  // True while the full decode has not run.
  bool waiting() const { return pix.load() == nullptr && deferred != nullptr; }
  // Size, depth and resolution without decoding.
  int width() const;
  int height() const;
  int depth() const;
  int xres() const;
  int yres() const;

  std::atomic<PIX*> pix{nullptr};
  // Set only while the full decode may still be needed or the preview may
  // still show the page; dropped before the pixels are changed in place.
  std::unique_ptr<DeferredDecode> deferred;
  std::recursive_mutex mutex;  // recursive: an edit reads its input again inside
};

// A buffer's pixels, read-only and locked, for the length of one operation.
// It keeps the pixels alive, so the buffer itself may be replaced meanwhile.
// Take one PixRead at a time: an operation on two buffers copies what it
// needs from one before it reads the other.
class PixRead {
 public:
  explicit PixRead(const ImageBuffer& image);
  PixRead(const PixRead&) = delete;
  PixRead& operator=(const PixRead&) = delete;
  PIX* get() const { return pixels_ ? pixels_->full() : nullptr; }
  // The pixels for showing at size: a reduced decode that covers it, when
  // the buffer holds one.
  PIX* forShowing(QSize size) const { return pixels_ ? pixels_->forShowing(size) : nullptr; }
  // Ends the lease early (before a second buffer is read).
  void release();

 private:
  std::shared_ptr<ImagePixels> pixels_;
  std::unique_lock<std::recursive_mutex> lock_;  // declared last: unlocked first
};

struct PixAccess {
  static const std::shared_ptr<ImagePixels>& pixels(const ImageBuffer& image) {
    return image.pixels_;
  }
  // Pixels the caller may change: copied first when another buffer shares
  // them. Null for a null buffer or when the copy fails.
  static PIX* writablePix(ImageBuffer& image);
  // A buffer owning pix (null gives a null buffer). A Pix that Leptonica
  // handed back as a clone of its input is copied, so that no two buffers
  // ever share a Pix outside ImagePixels. Call it while the PixRead of the
  // input is held. 32-bit pixels are marked as three samples.
  static ImageBuffer wrap(PixPtr pix);
  // A buffer whose full pixels are decoded from later.bytes when first read.
  static ImageBuffer deferred(std::unique_ptr<DeferredDecode> later);
};

// The pixels of a QImage at its own depth (toHeldDepth makes a held one of
// them): Mono as 1 bit with 1 black, Grayscale8 and Indexed8 as 8 bits (a
// palette padded to 256 entries), anything else as 32 bits; an image with
// alpha keeps it as a fourth sample only with keepAlpha. No resolution is
// set. Null when the pixels cannot be had.
PixPtr pixFromQImage(const QImage& image, bool keepAlpha);

// Switches Leptonica's own error messages off; called before every use.
void quietLeptonica();

// Frees a buffer Leptonica allocated.
struct LeptFree {
  void operator()(l_uint8* data) const { lept_free(data); }
};
using LeptBytes = std::unique_ptr<l_uint8, LeptFree>;

}  // namespace imaging
