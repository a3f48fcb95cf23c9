#include "platform/imaging/bmp_palette_rows.h"

#include <algorithm>
#include <vector>

#include "platform/imaging/imaging_errors.h"

namespace imaging {

namespace {

constexpr std::int64_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCore = 12;  // OS/2 1.x: 3-byte palette entries

}  // namespace

bool setPaddedPalette(const ByteSource& source, const BmpHeader& h, PIX* pix) {
  const int depth = int(h.bits);
  const int indices = 1 << depth;
  const int entrySize = h.headerSize == kCore ? 3 : 4;
  const int entries = std::min(h.paletteEntries, indices);
  std::vector<unsigned char> palette(size_t(entries) * size_t(entrySize));
  if (!source.read(kFileHeaderBytes + h.headerSize, palette.data(), std::int64_t(palette.size())))
    return false;
  PIXCMAP* cmap = pixcmapCreate(depth);
  if (cmap == nullptr) return false;
  for (int i = 0; i < indices; ++i) {
    const unsigned char* c = i < entries ? &palette[size_t(i) * size_t(entrySize)] : nullptr;
    pixcmapAddColor(cmap, c ? c[2] : 0, c ? c[1] : 0, c ? c[0] : 0);
  }
  return pixSetColormap(pix, cmap) == 0;
}

int decodePaletteRows(const ByteSource& source, const BmpHeader& h, PixPtr& out) {
  out.reset(pixCreateNoInit(int(h.width), int(h.height), int(h.bits)));
  if (!out) return kImgOk;
  if (!setPaddedPalette(source, h, out.get())) {
    out.reset();
    return kImgErrPrematureEof;
  }
  // The file's rows are padded to whole 32-bit words, as the Pix's are:
  // each goes in as it is, the first one stored at the bottom unless the
  // rows run top down.
  const std::int64_t rowBytes = (h.width * h.bits + 31) / 32 * 4;
  l_uint32* data = pixGetData(out.get());
  const int wpl = pixGetWpl(out.get());
  for (std::int64_t y = 0; y < h.height; ++y) {
    const std::int64_t row = h.topDown ? y : h.height - 1 - y;
    if (!source.read(h.dataStart + y * rowBytes, data + row * wpl, rowBytes)) {
      out.reset();
      return kImgErrPrematureEof;
    }
  }
  // Leptonica's words hold their bytes from the most significant one on.
  pixEndianByteSwap(out.get());
  pixSetResolution(out.get(), h.xResolution, h.yResolution);
  if (h.bits == 1) {
    PixPtr unmapped(pixRemoveColormap(out.get(), REMOVE_CMAP_BASED_ON_SRC));
    out = std::move(unmapped);  // null when its pixels could not be had
  }
  return kImgOk;
}

}  // namespace imaging
