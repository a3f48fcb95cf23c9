#pragma once
// Private to the imaging library: readers of ours for formats the decoder
// does not know: Targa (types 1-3 and their run-length forms), PCX (run-
// length, 1-bit, 16 and 256 colours, 24-bit), IFF-ILBM (planar BODY, plain
// or ByteRun1, 1-8 planes, extra half-brite, 24-bit) and a Photoshop file's
// flattened image (raw or PackBits; bitmap, grey, indexed, RGB at 8 bits).
// Variants they do not take (HAM, 16-bit channels, CMYK, ...) answer
// kImgErrNotSupported. The header check runs first, as for the other
// formats: sizes, the bytes the reader will hold, and whether the data can
// fill them; data that ends early answers kImgErrPrematureEof.

#include "platform/imaging/byte_source.h"
#include "platform/imaging/leptonica_pix.h"

namespace imaging {

enum class ExtraFormat { None, Targa, Pcx, Ilbm, Psd };

// Tells one of the formats from its first bytes (Targa, which has no magic
// number, from a header whose every field is plausible).
ExtraFormat sniffExtraFormat(const ByteSource& source);

struct ExtraHeader {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // as held: 1, 8 or 24
  int xResolution = 0;
  bool dataShort = false;  // the data cannot fill the size
  // Bytes the reader holds at once while it decodes (the file's bytes
  // included); 0 when the size check has not been passed.
  std::int64_t decodeBytes = 0;
};

int probeExtraFormat(const ByteSource& source, ExtraFormat format, ExtraHeader& header);

// Decodes the whole image; call after probeExtraFormat answered 0.
int decodeExtraFormat(const ByteSource& source, ExtraFormat format, PixPtr& out);

}  // namespace imaging
