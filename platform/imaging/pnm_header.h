#pragma once
// Private to the imaging library: the header of a Netpbm file (P1-P6), read
// as the decoder reads it, field by field. The decoder takes a number
// through the C library's conversion: leading zeros, a sign, any length,
// and a value past the int range wrapped round; whitespace of every kind
// between the fields, comment lines only right after the magic number, and
// its maximum value as at most seven digits followed by exactly one space,
// tab, line feed or carriage return. Any header this reading and the
// decoder's could take apart differently is refused: a sign, a number past
// the int range, a comment or byte where the decoder would read another
// field, a maximum value the decoder does not take.

#include <cstdint>

#include "platform/imaging/byte_source.h"

namespace imaging {

struct PnmHeader {
  int kind = 0;  // 1-6, as in "P5"
  std::int64_t width = 0;
  std::int64_t height = 0;
  int maxValue = 1;     // 1 for the bitmaps
  int depth = 1;        // of the decoder's picture: 1, 2, 4, 8, 16 or 32
  int sampleBytes = 1;  // of one sample in the raw forms' data
  std::int64_t dataStart = 0;
};

// kImgOk; kImgErrPrematureEof for a header cut short; kImgErrCompressedData
// for one refused above.
int readPnmHeader(const ByteSource& source, PnmHeader& header);

}  // namespace imaging
