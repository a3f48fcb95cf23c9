#pragma once
// One page image in memory: its pixels, depth and resolution. A value type:
// copies share the pixels until one of them changes (copy on write), so
// handing an image to another control costs no pixel copy.

#include <QImage>
#include <memory>

namespace imaging {

// The largest image the control takes: decoding, creating or resizing past
// these answers an error instead of exhausting memory. An A4 page at 1200 dpi
// fits.
inline constexpr long long kMaxImagePixels = 150'000'000;
inline constexpr int kMaxImageSide = 100'000;
// Bytes the widest stage of one decode may take (the decoder's raster of
// 16-bit samples or alpha, or the held image): what the largest colour image
// takes held.
inline constexpr long long kMaxDecodeBytes = kMaxImagePixels * 4;

// True for a width and height the control can hold.
bool dimensionsAllowed(long long width, long long height);

struct ImagePixels;  // the decoder's pixel buffer, private to this library

class ImageBuffer {
 public:
  ImageBuffer() = default;

  bool isNull() const { return !pixels_; }
  int width() const;
  int height() const;
  QSize size() const { return QSize(width(), height()); }
  // 1 (black and white), 4, 8 (grey or palette) or 24 (colour); 0 when null.
  int bitsPerPixel() const;
  // True for black-and-white and grey images and palettes without colour.
  bool isGreyscale() const;
  bool hasPalette() const;
  // Dots per inch; 0 when unknown.
  int xResolution() const;
  int yResolution() const;
  void setResolution(int xDpi, int yDpi);

  // True when both hold the same pixels (depth, size and every pixel value);
  // resolution is not compared.
  bool samePixels(const ImageBuffer& other) const;

  // Conversions for showing and for building images in code. fromQImage
  // takes Mono as 1 bit, Grayscale8 as 8-bit grey, Indexed8 as a palette
  // image and anything else as colour; its resolution comes from the
  // QImage's dots per metre. A null or oversized QImage gives a null buffer.
  QImage toQImage() const;
  static ImageBuffer fromQImage(const QImage& image);

 private:
  friend struct PixAccess;
  std::shared_ptr<ImagePixels> pixels_;
};

}  // namespace imaging
