/*
 * Turns an image into the row layout that text recognition takes. makeDib reads the image as a
 * Pix, has it brought to a depth it can export, then fills a byte array: 32-bit words are unpacked
 * into three bytes a pixel, while shallower rows are byte-swapped and copied whole. A failed step
 * returns an empty DibBitmap, which isNull reports.
 */
#include "platform/imaging/dib_bitmap.h"

#include <cstring>

#include "platform/imaging/leptonica_pix.h"
#include "platform/imaging/pix_depth.h"

namespace imaging {

DibBitmap makeDib(const ImageBuffer& image) {
  quietLeptonica();
  const PixRead read(image);
  PIX* src = read.get();
  if (src == nullptr) return {};
  const PixPtr pix = toGreyOrColour(src, true);
  if (!pix) return {};

  DibBitmap dib;
  dib.width = pixGetWidth(pix.get());
  dib.height = pixGetHeight(pix.get());
  const int depth = pixGetDepth(pix.get());
  dib.bitsPerPixel = depth == 32 ? 24 : depth;
  // Rounds each row up to whole 32-bit units: 850 pixels at 1 bit give 881 / 32 = 27 units, so 108
  // bytes.
  dib.bytesPerLine = ((dib.width * dib.bitsPerPixel + 31) / 32) * 4;
  dib.xResolution = pixGetXRes(pix.get());
  dib.yResolution = pixGetYRes(pix.get());
  dib.pixels = QByteArray(qsizetype(dib.bytesPerLine) * dib.height, '\0');
  if (dib.pixels.size() != qsizetype(dib.bytesPerLine) * dib.height) return {};

  auto* out = reinterpret_cast<unsigned char*>(dib.pixels.data());
  if (depth == 32) {
    const l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < dib.height; ++y) {
      const l_uint32* line = data + qsizetype(y) * wpl;
      unsigned char* row = out + qsizetype(y) * dib.bytesPerLine;
      for (int x = 0; x < dib.width; ++x) {
        // Red sits in the top byte of a Leptonica word, so shifting works on either byte order.
        row[3 * x] = static_cast<unsigned char>(line[x] >> 24);
        row[3 * x + 1] = static_cast<unsigned char>(line[x] >> 16);
        row[3 * x + 2] = static_cast<unsigned char>(line[x] >> 8);
      }
    }
    return dib;
  }
  // 1 and 8 bits: Leptonica's rows are already 4-byte multiples, with the
  // bytes of each word in big-endian order.
  PixPtr swapped(pixEndianByteSwapNew(pix.get()));
  if (!swapped) return {};
  const auto* data = reinterpret_cast<const unsigned char*>(pixGetData(swapped.get()));
  const qsizetype stride = qsizetype(pixGetWpl(swapped.get())) * 4;
  for (int y = 0; y < dib.height; ++y) {
    std::memcpy(out + qsizetype(y) * dib.bytesPerLine, data + y * stride,
                size_t(std::min<qsizetype>(stride, dib.bytesPerLine)));
  }
  if (depth == 1) {
    // A set bit is black in Leptonica but white here.
    for (auto& byte : dib.pixels) byte = char(~static_cast<unsigned char>(byte));
  }
  return dib;
}

}  // namespace imaging
