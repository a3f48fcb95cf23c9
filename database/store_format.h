#pragma once
// The form a page image is stored in, by its depth: black and white as
// TIFF G4, 4-bit as PNG, grey and colour as JPEG. The imaging layer's
// storedSideLimit follows this choice: a file's page whose side the form
// cannot hold is refused from its header, before it is decoded.

#include "platform/imaging/image_codec.h"

namespace database {

struct StoreFormat {
  int format;
  int bits;
};

inline StoreFormat storeFormatFor(int bitsPerPixel, bool greyscale) {
  if (bitsPerPixel == 1) return {imaging::kFormatTiffG4Store, 1};
  if (bitsPerPixel == 4) return {imaging::kFormatPngStore, 4};
  if (greyscale) return {imaging::kFormatJpegStore, 8};
  return {imaging::kFormatJpegStore, 24};
}

}  // namespace database
