#pragma once
// The bitmap handed to text recognition: uncompressed rows, top row first,
// each row padded to a multiple of 4 bytes. It is laid out so that the OCR
// engine takes it as it is:
//   api.SetImage(pixels, width, height, bitsPerPixel / 8, bytesPerLine);
//   api.SetSourceResolution(yResolution);
// (bitsPerPixel / 8 is 0 for a 1-bit bitmap, which is how the engine names
// a bitmap of one bit per pixel.)

#include <QByteArray>

#include "platform/imaging/image_buffer.h"

namespace imaging {

struct DibBitmap {
  int width = 0;
  int height = 0;
  // 1: most significant bit first, a set bit is white (as a 1-bit
  //    device-independent bitmap with the palette black, white);
  // 8: grey, 0 black; 24: red, green, blue bytes.
  int bitsPerPixel = 0;
  int bytesPerLine = 0;
  int xResolution = 0;  // dots per inch, 0 unknown
  int yResolution = 0;
  QByteArray pixels;  // height * bytesPerLine bytes; the caller owns its copy

  bool isNull() const { return pixels.isEmpty(); }
};

// The bitmap of an image: 1-bit images stay 1 bit, grey and 4-bit images
// give 8-bit grey, colour and palette images 24 bits. Null for a null image
// or when memory runs out.
DibBitmap makeDib(const ImageBuffer& image);

}  // namespace imaging
