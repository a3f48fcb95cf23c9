/*
 * Holds page pictures as shared Leptonica pixels and converts them to and from QImage. A buffer
 * points to an ImagePixels, which has either a decoded picture or the bytes of a JPEG with a
 * reduced picture, until full() decodes them. Size, depth and resolution are answered without
 * decoding. Pixels are read under the ImagePixels' mutex, and changes go through
 * PixAccess::writablePix, which first gives a sharing buffer its own copy. A QImage comes in
 * through pixFromQImage, toHeldDepth and PixAccess::wrap, in that order.
 */
#include "platform/imaging/image_buffer.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/imaging/leptonica_pix.h"
#include "platform/imaging/pix_depth.h"

namespace imaging {

namespace {

constexpr double kInchesPerMetre = 39.3700787;

// Rounding in both directions keeps whole resolutions stable: 300 dpi becomes 11811 dots per
// metre, and dotsPerInch turns 11811 back into 300.
int dotsPerMetre(int dpi) { return static_cast<int>(std::lround(dpi * kInchesPerMetre)); }
int dotsPerInch(int dpm) { return static_cast<int>(std::lround(dpm / kInchesPerMetre)); }

// Leptonica packs bytes big-endian in 32-bit words; a byte-swapped copy has
// the byte order of a QImage scanline.
void copyRowsSwapped(PIX* pix, QImage& image) {
  PixPtr swapped(pixEndianByteSwapNew(pix));
  if (!swapped) {
    // A null image tells toQImage's caller that the copy could not be made.
    image = QImage();
    return;
  }
  const auto* data = reinterpret_cast<const uchar*>(pixGetData(swapped.get()));
  const qsizetype srcStride = qsizetype(pixGetWpl(swapped.get())) * 4;
  // The two libraries pad their rows independently, so the shorter row bounds the copy on both
  // sides.
  const qsizetype rowBytes = std::min<qsizetype>(srcStride, image.bytesPerLine());
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(image.scanLine(y), data + y * srcStride, size_t(rowBytes));
  }
}

// The table has only the entries the colour map holds; toQImage pads it to every index a pixel can
// have.
QList<QRgb> paletteOf(PIX* pix) {
  QList<QRgb> table;
  PIXCMAP* cmap = pixGetColormap(pix);
  const int n = pixcmapGetCount(cmap);
  for (int i = 0; i < n; ++i) {
    l_int32 r = 0, g = 0, b = 0;
    pixcmapGetColor(cmap, i, &r, &g, &b);
    table.append(qRgb(r, g, b));
  }
  return table;
}

}  // namespace

bool dimensionsAllowed(long long width, long long height) {
  // The sides are tested before the product, which therefore stays at or below 10^10 and cannot
  // overflow. 100000 x 1500 is exactly the pixel limit and passes; 100000 x 1501 does not.
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

void quietLeptonica() {
  static std::once_flag once;
  std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

// Call with the mutex held, as writablePix and samePixels do, or two threads could each decode and
// store a picture. A failed decode stores nothing and answers null, so the next call tries again.
// The deferred data stays after a success, which lets forShowing go on using the reduced picture.
PIX* ImagePixels::full() {
  if (PIX* p = pix.load()) return p;
  if (!deferred) return nullptr;
  quietLeptonica();
  const auto* data = reinterpret_cast<const l_uint8*>(deferred->bytes.constData());
  PixPtr decoded(pixReadMemJpeg(data, size_t(deferred->bytes.size()), 0, 1, nullptr, 0));
  // Only the size the header check passed is held.
  if (decoded && (pixGetWidth(decoded.get()) != deferred->width ||
                  pixGetHeight(decoded.get()) != deferred->height))
    return nullptr;
  if (decoded) decoded = toHeldDepth(std::move(decoded));
  if (!decoded) return nullptr;
  // Three samples, as wrap sets too: the low byte of each word is not to be read as alpha.
  if (pixGetDepth(decoded.get()) == 32) pixSetSpp(decoded.get(), 3);
  pix.store(decoded.release());
  return pix.load();
}

// The reduced picture serves only if it covers the request both ways: one of 620 x 877 answers for
// 600 x 800, while 700 x 800 needs the full decode. The result may thus be smaller than width()
// and height() say.
PIX* ImagePixels::forShowing(QSize size) {
  if (deferred && deferred->preview && pixGetWidth(deferred->preview.get()) >= size.width() &&
      pixGetHeight(deferred->preview.get()) >= size.height()) {
    return deferred->preview.get();
  }
  return full();
}

// Until the full picture is stored, the size comes from the deferred data, so asking for it costs
// no decode. One of the two must be present.
int ImagePixels::width() const {
  const PIX* p = pix.load();
  return p ? pixGetWidth(p) : deferred->width;
}
int ImagePixels::height() const {
  const PIX* p = pix.load();
  return p ? pixGetHeight(p) : deferred->height;
}
int ImagePixels::depth() const {
  const PIX* p = pix.load();
  // The deferred data has no depth of its own here; the reduced picture stands for the page, which
  // is why PixAccess::deferred insists on one.
  return pixGetDepth(p ? p : deferred->preview.get());
}
int ImagePixels::xres() const {
  const PIX* p = pix.load();
  return p ? pixGetXRes(p) : deferred->xres;
}
int ImagePixels::yres() const {
  const PIX* p = pix.load();
  return p ? pixGetYRes(p) : deferred->yres;
}

PixRead::PixRead(const ImageBuffer& image) : pixels_(PixAccess::pixels(image)) {
  // The lock is held until release() or the end of this object, so the pixels stay put while they
  // are read.
  if (pixels_) lock_ = std::unique_lock(pixels_->mutex);
}

void PixRead::release() {
  // Unlocked before the reference is dropped, since dropping the last one destroys the mutex.
  if (lock_.owns_lock()) lock_.unlock();
  pixels_.reset();
}

// Gives pixels that only this buffer refers to, decoding them if still deferred. Null means there
// are none or that memory or the decode failed; the buffer then keeps the pixels it had.
PIX* PixAccess::writablePix(ImageBuffer& image) {
  if (!image.pixels_) return nullptr;
  if (image.pixels_.use_count() > 1) {
    PIX* copy = nullptr;
    {
      // The source is locked only while it is copied; the other buffers keep the old pixels.
      const PixRead shared(image);
      copy = pixCopy(nullptr, shared.get());
    }
    if (copy == nullptr) return nullptr;
    image.pixels_ = std::make_shared<ImagePixels>(copy);
  }
  ImagePixels& own = *image.pixels_;
  const std::lock_guard lock(own.mutex);
  PIX* p = own.full();
  // Changed in place from here: the reduced picture would show the old page.
  if (p) own.deferred.reset();
  return p;
}

ImageBuffer PixAccess::deferred(std::unique_ptr<DeferredDecode> later) {
  ImageBuffer image;
  if (!later || !later->preview) return image;
  image.pixels_ = std::make_shared<ImagePixels>(std::move(later));
  return image;
}

ImageBuffer PixAccess::wrap(PixPtr pix) {
  ImageBuffer image;
  if (!pix) return image;
  // Another holder of the same PIX could change it behind the buffer's back, so a shared one is
  // replaced by a copy of its own.
  if (pixGetRefcount(pix.get()) > 1) {
    pix.reset(pixCopy(nullptr, pix.get()));
    if (!pix) return image;
  }
  if (pixGetDepth(pix.get()) == 32) pixSetSpp(pix.get(), 3);
  image.pixels_ = std::make_shared<ImagePixels>(pix.release());
  return image;
}

int ImageBuffer::width() const { return pixels_ ? pixels_->width() : 0; }
int ImageBuffer::height() const { return pixels_ ? pixels_->height() : 0; }

int ImageBuffer::bitsPerPixel() const {
  if (!pixels_) return 0;
  const int depth = pixels_->depth();
  // Colour is held in 32-bit words of which 24 bits are picture.
  return depth == 32 ? 24 : depth;
}

bool ImageBuffer::hasPalette() const {
  if (!pixels_ || pixels_->waiting()) return false;  // a JPEG page: no palette
  const PixRead read(*this);
  return read.get() && pixGetColormap(read.get()) != nullptr;
}

bool ImageBuffer::isGreyscale() const {
  if (!pixels_) return false;
  // The cheap answers come first: neither colour nor a waiting page needs its pixels decoded. Past
  // them, only a palette can bring colour in.
  if (pixels_->depth() == 32) return false;
  if (pixels_->waiting()) return true;  // a grey JPEG page
  const PixRead read(*this);
  PIX* p = read.get();
  if (!p) return false;
  PIXCMAP* cmap = pixGetColormap(p);
  if (!cmap) return true;
  l_int32 colour = 0;
  pixcmapHasColor(cmap, &colour);
  return colour == 0;
}

int ImageBuffer::xResolution() const { return pixels_ ? pixels_->xres() : 0; }
int ImageBuffer::yResolution() const { return pixels_ ? pixels_->yres() : 0; }

void ImageBuffer::setResolution(int xDpi, int yDpi) {
  // An unchanged resolution returns here because writablePix would copy a shared page and decode a
  // waiting one.
  if (!pixels_ || (xResolution() == xDpi && yResolution() == yDpi)) return;
  if (PIX* p = PixAccess::writablePix(*this)) pixSetResolution(p, xDpi, yDpi);
}

bool ImageBuffer::samePixels(const ImageBuffer& other) const {
  if (isNull() || other.isNull()) return isNull() == other.isNull();
  // Besides saving the comparison, this keeps the lock below from taking one mutex twice.
  if (pixels_ == other.pixels_) return true;
  if (width() != other.width() || height() != other.height() ||
      bitsPerPixel() != other.bitsPerPixel()) {
    return false;
  }
  l_int32 same = 0;
  quietLeptonica();
  // Both locks at once, taken in an order that cannot deadlock.
  std::scoped_lock both(pixels_->mutex, other.pixels_->mutex);
  PIX* mine = pixels_->full();
  PIX* theirs = other.pixels_->full();
  // pixEqual returns 0 when it could compare and puts its verdict in same. A page that fails to
  // decode equals nothing.
  return mine && theirs && pixEqual(mine, theirs, &same) == 0 && same != 0;
}

QImage ImageBuffer::toQImage() const {
  if (!pixels_) return QImage();
  const PixRead read(*this);
  PIX* p = read.get();
  const int w = pixGetWidth(p);
  const int h = pixGetHeight(p);
  QImage image;
  switch (pixGetDepth(p)) {
    case 1:
      image = QImage(w, h, QImage::Format_Mono);
      if (image.isNull()) return image;
      image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // 1 is black
      copyRowsSwapped(p, image);
      break;
    case 4: {
      // QImage has no 4-bit format, so each pixel is widened to a byte holding its index.
      image = QImage(w, h, QImage::Format_Indexed8);
      if (image.isNull()) return image;
      QList<QRgb> table;
      if (pixGetColormap(p)) {
        table = paletteOf(p);
      } else {
        // Spreads 16 levels over the full range: 0 stays 0, 8 becomes 136 and 15 becomes 255.
        for (int v = 0; v < 16; ++v) table.append(qRgb(v * 17, v * 17, v * 17));
      }
      while (table.size() < 16) table.append(qRgb(0, 0, 0));
      image.setColorTable(table);
      const l_uint32* data = pixGetData(p);
      const int wpl = pixGetWpl(p);
      for (int y = 0; y < h; ++y) {
        const l_uint32* line = data + qsizetype(y) * wpl;
        uchar* out = image.scanLine(y);
        // The macro picks the pixel out of the word's value, so this path needs no byte swap.
        for (int x = 0; x < w; ++x) out[x] = uchar(GET_DATA_QBIT(line, x));
      }
      break;
    }
    case 8:
      if (pixGetColormap(p)) {
        image = QImage(w, h, QImage::Format_Indexed8);
        if (image.isNull()) return image;
        QList<QRgb> table = paletteOf(p);
        while (table.size() < 256) table.append(qRgb(0, 0, 0));
        image.setColorTable(table);
      } else {
        image = QImage(w, h, QImage::Format_Grayscale8);
        if (image.isNull()) return image;
      }
      copyRowsSwapped(p, image);
      break;
    case 32: {
      image = QImage(w, h, QImage::Format_RGB32);
      if (image.isNull()) return image;
      const l_uint32* data = pixGetData(p);
      const int wpl = pixGetWpl(p);
      for (int y = 0; y < h; ++y) {
        const l_uint32* line = data + qsizetype(y) * wpl;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Leptonica keeps red in the top byte and QRgb keeps alpha there: 0x11223300 becomes
        // 0xff112233.
        for (int x = 0; x < w; ++x) out[x] = 0xff000000u | (line[x] >> 8);
      }
      break;
    }
    default:
      // Leptonica gives depth 0 for a null PIX, so a page without pixels ends here as well.
      return QImage();
  }
  // An unknown resolution, 0, leaves the QImage its default.
  if (pixGetXRes(p) > 0) image.setDotsPerMeterX(dotsPerMetre(pixGetXRes(p)));
  if (pixGetYRes(p) > 0) image.setDotsPerMeterY(dotsPerMetre(pixGetYRes(p)));
  return image;
}

// Picks the depth from the QImage's format; keepAlpha matters only for formats other than mono,
// grey and indexed. The result carries no resolution, and is null when it cannot be allocated.
PixPtr pixFromQImage(const QImage& source, bool keepAlpha) {
  const int w = source.width();
  const int h = source.height();
  PixPtr pix;
  if (source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB) {
    // Brings MonoLSB to the bit order Leptonica uses, with the leftmost pixel in the highest bit.
    const QImage mono = source.convertToFormat(QImage::Format_Mono);
    pix.reset(pixCreate(w, h, 1));
    if (!pix) return {};
    const qsizetype stride = qsizetype(pixGetWpl(pix.get())) * 4;
    auto* data = reinterpret_cast<uchar*>(pixGetData(pix.get()));
    for (int y = 0; y < h; ++y) {
      std::memcpy(data + y * stride, mono.constScanLine(y),
                  size_t(std::min<qsizetype>(stride, mono.bytesPerLine())));
    }
    pixEndianByteSwap(pix.get());
    // Index 1 is black in our images; a table saying otherwise flips the bits.
    const QList<QRgb> table = mono.colorTable();
    // A table of black then white gives false, and the bits are inverted; one with fewer than two
    // entries is taken as black for 1.
    const bool oneIsBlack = table.size() < 2 || qGray(table[1]) < qGray(table[0]);
    if (!oneIsBlack) pixInvert(pix.get(), pix.get());
  } else if (source.format() == QImage::Format_Grayscale8 ||
             source.format() == QImage::Format_Indexed8) {
    pix.reset(pixCreate(w, h, 8));
    if (!pix) return {};
    const qsizetype stride = qsizetype(pixGetWpl(pix.get())) * 4;
    auto* data = reinterpret_cast<uchar*>(pixGetData(pix.get()));
    for (int y = 0; y < h; ++y) {
      std::memcpy(data + y * stride, source.constScanLine(y), size_t(w));
    }
    pixEndianByteSwap(pix.get());
    if (source.format() == QImage::Format_Indexed8) {
      // Every index a pixel may use needs an entry: the table is padded.
      PIXCMAP* cmap = pixcmapCreate(8);
      const QList<QRgb> table = source.colorTable();
      for (int i = 0; i < 256; ++i) {
        // With a table of 16 colours, indexes 16 to 255 become black.
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        pixcmapAddColor(cmap, qRed(c), qGreen(c), qBlue(c));
      }
      // The picture owns the colour map from here on.
      pixSetColormap(pix.get(), cmap);
    }
  } else if (keepAlpha && source.hasAlphaChannel()) {
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    pix.reset(pixCreate(w, h, 32));
    if (!pix) return {};
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < h; ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
      l_uint32* line = data + qsizetype(y) * wpl;
      // Colour moves up a byte and alpha takes the low one: 0x80112233 becomes 0x11223380.
      for (int x = 0; x < w; ++x) line[x] = (in[x] << 8) | qAlpha(in[x]);
    }
    pixSetSpp(pix.get(), 4);
  } else {
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    pix.reset(pixCreate(w, h, 32));
    if (!pix) return {};
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < h; ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
      l_uint32* line = data + qsizetype(y) * wpl;
      // The top byte is cleared and the low one left zero: 0xff112233 becomes 0x11223300.
      for (int x = 0; x < w; ++x) line[x] = (in[x] & 0x00ffffffu) << 8;
    }
  }
  return pix;
}

ImageBuffer ImageBuffer::fromQImage(const QImage& source) {
  // The limits are checked before any pixel memory is asked for.
  if (source.isNull() || !dimensionsAllowed(source.width(), source.height())) return {};
  quietLeptonica();
  // Alpha is dropped, as held colour has three samples.
  PixPtr pix = pixFromQImage(source, false);
  if (!pix) return {};
  const int xres = source.dotsPerMeterX() > 0 ? dotsPerInch(source.dotsPerMeterX()) : 0;
  const int yres = source.dotsPerMeterY() > 0 ? dotsPerInch(source.dotsPerMeterY()) : 0;
  pixSetResolution(pix.get(), xres, yres);
  return PixAccess::wrap(toHeldDepth(std::move(pix)));
}

}  // namespace imaging
