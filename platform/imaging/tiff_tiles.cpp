#include "platform/imaging/tiff_tiles.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/imaging/pixel_allocations.h"
#include "platform/imaging/tiff_stream.h"

namespace imaging {

namespace {

constexpr std::int64_t kHuge = std::int64_t(1) << 62;

std::int64_t saturatedProduct(std::int64_t a, std::int64_t b) {
  if (a != 0 && b > kHuge / a) return kHuge;
  return std::min(a * b, kHuge);
}

// Colour goes through libtiff's RGBA reader, as the strip decoder reads it;
// one or two samples a pixel keep their rows as they are.
bool readAsRgba(const TiffPage& page) { return page.samplesPerPixel >= 3; }

// The copy: a classic little-endian TIFF of one page, its header and
// directory first, its rows after them in strips of about 64 KB.
struct CopyLayout {
  unsigned samples = 1;
  unsigned bits = 8;
  unsigned planes = 1;            // 1, or `samples` where each has a plane
  std::int64_t rowBytes = 0;      // one row of one plane
  std::int64_t rowsPerStrip = 1;  // of the copy
  std::int64_t strips = 0;        // of all planes
  std::int64_t headerBytes = 0;   // header, directory and values: whole words
  std::int64_t dataBytes = 0;     // what the decoded tiles take
};

constexpr int kMostEntries = 16;
constexpr std::int64_t kStripBytes = 64 << 10;

CopyLayout layoutOf(const TiffPage& page) {
  CopyLayout l;
  const bool rgba = readAsRgba(page);
  l.samples = rgba ? (page.samplesPerPixel == 3 ? 3 : 4) : page.samplesPerPixel;
  l.bits = rgba ? 8 : page.bitsPerSample;
  l.planes = !rgba && page.planar == 2 ? l.samples : 1;
  const std::int64_t w = page.width, h = page.height;
  l.rowBytes = (w * l.bits * (l.planes == 1 ? l.samples : 1) + 7) / 8;
  l.rowsPerStrip = std::clamp<std::int64_t>(kStripBytes / std::max<std::int64_t>(l.rowBytes, 1), 1,
                                            std::max<std::int64_t>(h, 1));
  l.strips = (h + l.rowsPerStrip - 1) / l.rowsPerStrip * l.planes;
  // RGBA is read a word a pixel, then packed in place.
  l.dataBytes = rgba ? 4 * w * h : l.rowBytes * h * l.planes;
  const std::int64_t colourMap = page.palette ? std::int64_t(6) << std::min(l.bits, 16u) : 0;
  const std::int64_t header = 8 + 2 + 12 * kMostEntries + 4 + 2 * std::int64_t(l.samples) +
                              8 * l.strips + colourMap + 2 * 16 + 2 * 8;
  l.headerBytes = (header + 3) / 4 * 4;
  return l;
}

// A field of the copy's directory: SHORT (3), LONG (4) or RATIONAL (5,
// numerator and denominator one after the other).
struct Field {
  std::uint16_t tag;
  std::uint16_t type;
  std::vector<std::uint32_t> values;
};

void put16(unsigned char* at, unsigned v) {
  at[0] = static_cast<unsigned char>(v & 0xff);
  at[1] = static_cast<unsigned char>((v >> 8) & 0xff);
}

void put32(unsigned char* at, std::uint32_t v) {
  put16(at, v & 0xffff);
  put16(at + 2, v >> 16);
}

// The header and directory of the copy into its first `room` bytes, fields
// in the order of their tags. False when they do not fit.
bool writeDirectory(unsigned char* out, std::int64_t room, std::vector<Field> fields) {
  std::sort(fields.begin(), fields.end(),
            [](const Field& a, const Field& b) { return a.tag < b.tag; });
  const std::int64_t directory = 8;
  std::int64_t values = directory + 2 + 12 * std::int64_t(fields.size()) + 4;
  if (values > room) return false;
  std::memcpy(out, "II*\0", 4);
  put32(out + 4, std::uint32_t(directory));
  put16(out + directory, unsigned(fields.size()));
  unsigned char* entry = out + directory + 2;
  for (const Field& f : fields) {
    const std::int64_t size = f.type == 3 ? 2 : 4;
    const std::int64_t count = f.type == 5 ? std::int64_t(f.values.size()) / 2 : f.values.size();
    const std::int64_t bytes = size * std::int64_t(f.values.size());
    put16(entry, f.tag);
    put16(entry + 2, f.type);
    put32(entry + 4, std::uint32_t(count));
    unsigned char* at = entry + 8;
    if (bytes > 4) {
      if (values + bytes > room) return false;
      put32(entry + 8, std::uint32_t(values));
      at = out + values;
      values += bytes;
    }
    for (const std::uint32_t v : f.values) {
      if (size == 2) {
        put16(at, v);
      } else {
        put32(at, v);
      }
      at += size;
    }
    entry += 12;
  }
  put32(entry, 0);
  return true;
}

// A resolution as a rational that reads back as the same float.
std::vector<std::uint32_t> rational(float value) {
  return {std::uint32_t(std::lround(double(value) * 10000.0)), 10000};
}

// The fields the strip decoder reads, as the tiled page has them.
std::vector<Field> copiedFields(TIFF* tif, const TiffPage& page, const CopyLayout& l) {
  std::vector<Field> fields;
  std::uint16_t v16 = 0;
  float real = 0;
  if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &v16)) fields.push_back({274, 3, {v16}});
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &real)) fields.push_back({282, 5, rational(real)});
  if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &real)) fields.push_back({283, 5, rational(real)});
  if (TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &v16)) fields.push_back({296, 3, {v16}});
  if (readAsRgba(page)) {
    fields.push_back({262, 3, {PHOTOMETRIC_RGB}});
    if (l.samples == 4) fields.push_back({338, 3, {EXTRASAMPLE_ASSOCALPHA}});
    return fields;
  }
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  std::uint16_t photometric = 0;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
    // What the strip decoder takes a page without one for, by its
    // compression: the copy is uncompressed.
    const bool fax = compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4 ||
                     compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW;
    photometric = fax ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
  }
  fields.push_back({262, 3, {photometric}});
  std::uint16_t* red = nullptr;
  std::uint16_t* green = nullptr;
  std::uint16_t* blue = nullptr;
  if (l.bits <= 16 && TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
    Field map{320, 3, {}};
    const std::uint32_t n = 1u << l.bits;
    for (const std::uint16_t* plane : {red, green, blue})
      map.values.insert(map.values.end(), plane, plane + n);
    fields.push_back(std::move(map));
  }
  std::uint16_t extras = 0;
  std::uint16_t* kinds = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras > 0 && extras <= 16)
    fields.push_back({338, 3, std::vector<std::uint32_t>(kinds, kinds + extras)});
  return fields;
}

// Every tile decoded and its rows put where the page's rows have them.
bool copyTileRows(TIFF* tif, const TiffPage& page, const CopyLayout& l, unsigned char* data) {
  const tmsize_t tileBytes = TIFFTileSize(tif);
  const tmsize_t tileRow = TIFFTileRowSize(tif);
  if (tileBytes <= 0 || tileRow <= 0) return false;
  std::vector<unsigned char> tile(static_cast<size_t>(tileBytes));
  const std::int64_t w = page.width, h = page.height;
  const std::int64_t tw = std::int64_t(page.tileWidth), th = std::int64_t(page.tileLength);
  const std::int64_t pixelBits = std::int64_t(l.bits) * (l.planes == 1 ? l.samples : 1);
  if (tileRow != (tw * pixelBits + 7) / 8 || tileBytes < tileRow * th) return false;
  for (unsigned plane = 0; plane < l.planes; ++plane) {
    unsigned char* planeData = data + std::int64_t(plane) * l.rowBytes * h;
    for (std::int64_t y = 0; y < h; y += th) {
      for (std::int64_t x = 0; x < w; x += tw) {
        const ttile_t index =
            TIFFComputeTile(tif, std::uint32_t(x), std::uint32_t(y), 0, std::uint16_t(plane));
        if (TIFFReadEncodedTile(tif, index, tile.data(), tileBytes) < 0) return false;
        const std::int64_t into = x * pixelBits / 8;
        const std::int64_t bytes = std::min<std::int64_t>(tileRow, l.rowBytes - into);
        for (std::int64_t r = 0; r < th && y + r < h; ++r)
          std::memcpy(planeData + (y + r) * l.rowBytes + into, tile.data() + r * tileRow,
                      size_t(bytes));
      }
    }
  }
  return true;
}

// Colour read as the RGBA reader gives it, stored top row first (no turn:
// the copy keeps the orientation), packed in place into 8-bit samples.
bool readRgba(TIFF* tif, const TiffPage& page, const CopyLayout& l, std::uint32_t* raster) {
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  if (!TIFFReadRGBAImageOriented(tif, std::uint32_t(page.width), std::uint32_t(page.height), raster,
                                 orientation, 1))
    return false;
  auto* out = reinterpret_cast<unsigned char*>(raster);
  const std::int64_t pixels = page.width * page.height;
  // Each word is read before any byte of it is written.
  for (std::int64_t i = 0, k = 0; i < pixels; ++i) {
    const std::uint32_t abgr = raster[i];
    out[k++] = static_cast<unsigned char>(TIFFGetR(abgr));
    out[k++] = static_cast<unsigned char>(TIFFGetG(abgr));
    out[k++] = static_cast<unsigned char>(TIFFGetB(abgr));
    if (l.samples == 4) out[k++] = static_cast<unsigned char>(TIFFGetA(abgr));
  }
  return true;
}

// libtiff's RGBA reader takes an uncompressed tile only when the buffer its
// bytes are read into is one tile long, as a file it maps has it; read
// through a stream, its own buffer (grown in steps of 1 KB) is that long
// only for some tile sizes. An uncompressed page is given one of its own.
bool rawBufferOfOneTile(TIFF* tif, std::vector<unsigned char>& raw) {
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (compression != COMPRESSION_NONE) return true;
  const tmsize_t tileBytes = TIFFTileSize(tif);
  if (tileBytes <= 0) return false;
  try {
    raw.assign(size_t(tileBytes), 0);
  } catch (const std::bad_alloc&) {
    noteDecodeAllocationFailed();
    return false;
  }
  return TIFFReadBufferSetup(tif, raw.data(), tileBytes) != 0;
}

}  // namespace

TiffPage tiledPageInStrips(const TiffPage& page) {
  const CopyLayout l = layoutOf(page);
  TiffPage strips = page;
  strips.tiled = false;
  strips.compression = 1;
  strips.samplesPerPixel = l.samples;
  strips.bitsPerSample = l.bits;
  strips.planar = l.planes == 1 ? 1 : 2;
  strips.rowsPerStrip = std::uint64_t(l.rowsPerStrip);
  strips.jpegBytes = 0;
  if (readAsRgba(page)) {
    strips.photometric = PHOTOMETRIC_RGB;
    strips.palette = false;
  }
  return strips;
}

std::int64_t stripCopyBytes(const TiffPage& page) {
  const CopyLayout l = layoutOf(page);
  return l.headerBytes + l.dataBytes;
}

std::int64_t tileDecodingBytes(const TiffPage& page) {
  const bool contiguous = page.planar != 2;
  const std::int64_t pixelBits =
      std::int64_t(page.bitsPerSample) * (contiguous ? page.samplesPerPixel : 1);
  const std::int64_t row = (saturatedProduct(std::int64_t(page.tileWidth), pixelBits) + 7) / 8;
  const std::int64_t tile = saturatedProduct(row, std::int64_t(page.tileLength));
  const std::int64_t decoded = saturatedProduct(tile, contiguous ? 1 : page.samplesPerPixel);
  // Uncompressed colour: a tile's bytes are read into a buffer of their own first.
  const std::int64_t raw = readAsRgba(page) && page.compression == 1 ? tile : 0;
  return std::min(decoded + raw, kHuge);
}

bool readTilesIntoStrips(const ByteSource& page, const TiffPage& checked,
                         std::vector<std::uint32_t>& copy) {
  TiffStream stream{&page};
  std::vector<unsigned char> rawTile;  // libtiff's buffer for uncompressed colour: outlives it
  const TiffPtr tif = openTiffStream(stream);
  if (!tif || !TIFFIsTiled(tif.get())) return false;
  TIFF* t = tif.get();
  std::uint32_t w = 0, h = 0, tw = 0, th = 0;
  std::uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
  TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
  // Only the page the check read: no allocation here was left out of its count.
  if (w != checked.width || h != checked.height || tw != checked.tileWidth ||
      th != checked.tileLength || bits != checked.bitsPerSample ||
      samples != checked.samplesPerPixel || planar != (checked.planar == 2 ? 2 : 1)) {
    return false;
  }
  // What the strip decoder refuses of the same page in strips.
  if (format != SAMPLEFORMAT_UINT || samples > 4 ||
      (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
    return false;
  }
  const CopyLayout l = layoutOf(checked);
  const std::int64_t bytes = l.headerBytes + l.dataBytes;
  if (bytes > std::int64_t(UINT32_MAX)) return false;
  try {
    copy.assign(size_t((bytes + 3) / 4), 0);
  } catch (const std::bad_alloc&) {
    noteDecodeAllocationFailed();
    return false;
  }
  auto* out = reinterpret_cast<unsigned char*>(copy.data());
  unsigned char* data = out + l.headerBytes;
  if (readAsRgba(checked) && !rawBufferOfOneTile(t, rawTile)) return false;
  const bool read = readAsRgba(checked) ? readRgba(t, checked, l, copy.data() + l.headerBytes / 4)
                                        : copyTileRows(t, checked, l, data);
  if (!read) return false;
  std::vector<Field> fields = copiedFields(t, checked, l);
  const std::int64_t stripsPerPlane = l.strips / l.planes;
  Field offsets{273, 4, {}}, counts{279, 4, {}};
  for (std::int64_t s = 0; s < l.strips; ++s) {
    const std::int64_t plane = s / stripsPerPlane, first = s % stripsPerPlane * l.rowsPerStrip;
    const std::int64_t rows = std::min<std::int64_t>(l.rowsPerStrip, checked.height - first);
    offsets.values.push_back(
        std::uint32_t(l.headerBytes + (plane * checked.height + first) * l.rowBytes));
    counts.values.push_back(std::uint32_t(rows * l.rowBytes));
  }
  fields.push_back(std::move(offsets));
  fields.push_back(std::move(counts));
  fields.push_back({256, 4, {w}});
  fields.push_back({257, 4, {h}});
  fields.push_back({258, 3, std::vector<std::uint32_t>(l.samples, l.bits)});
  fields.push_back({259, 3, {COMPRESSION_NONE}});
  fields.push_back({277, 3, {l.samples}});
  fields.push_back({278, 4, {std::uint32_t(l.rowsPerStrip)}});
  fields.push_back({284, 3, {l.planes == 1 ? 1u : 2u}});
  return writeDirectory(out, l.headerBytes, std::move(fields));
}

ByteSource stripCopySource(const std::vector<std::uint32_t>& copy) {
  return ByteSource(reinterpret_cast<const unsigned char*>(copy.data()),
                    std::int64_t(copy.size()) * 4);
}

}  // namespace imaging
