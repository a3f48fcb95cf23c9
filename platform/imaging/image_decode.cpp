// Reading image files and byte arrays. Only the formats the control lists
// reach a decoder. Every page is checked from its header before anything is
// decoded: its pixels against the pixel limit, its sides against the longest
// the control (and for a file's page, the store) takes, the bytes its
// decoding stages need against the memory limit, and, where the format
// tells, whether the data can fill the announced size at all. So a hostile
// header cannot make the decoder allocate or work without bound, and no page
// is decoded only to be refused when it is stored. The answers tell a file
// cut short (kImgErrPrematureEof), damaged (kImgErrCompressedData,
// kImgErrBadTag), of too many pixels (kImgErrNoMemory) and of a side too
// long (kImgErrInvRange) from one the control does not read at all
// (kImgErrFileFormat). A decode whose picture's pixels cannot be allocated
// answers kImgErrNoMemory as well: the file may be sound.

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "platform/imaging/bmp_header.h"
#include "platform/imaging/bmp_second_decoder.h"
#include "platform/imaging/byte_source.h"
#include "platform/imaging/exif_orientation.h"
#include "platform/imaging/extra_formats.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/leptonica_pix.h"
#include "platform/imaging/pix_depth.h"
#include "platform/imaging/pixel_allocations.h"
#include "platform/imaging/tiff_directory.h"
#include "platform/imaging/tiff_grey16.h"

namespace imaging {

namespace {

struct FileCloser {
  void operator()(FILE* fp) const { std::fclose(fp); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// What the header check found for one page.
struct Probe {
  int format = IFF_UNKNOWN;
  FileInfo info;
  long long decodePixels = 0;             // pixels all frames decode to at once
  long long peakBytes = 0;                // what the decoding stages hold at once, when known
  int sourceBytesPerPixel = 1;            // the decoder's own raster
  bool mayBeColour = false;               // the held image may take 4 bytes a pixel
  bool dataShort = false;                 // the data cannot fill the announced size
  ExtraFormat extra = ExtraFormat::None;  // read by our own readers
  bool ownGrey16 = false;                 // a TIFF page read by tiff_grey16.h
  unsigned orientation = 1;               // a JPEG's Exif orientation (exif_orientation.h)
  BmpHeader bmp;                          // a BMP's header (bmp_header.h)
};

bool secondBmpDecoder(const Probe& p) { return p.format == IFF_BMP && p.bmp.secondDecoder; }

bool isTiffFormat(int format) { return L_FORMAT_IS_TIFF(format) != 0; }

int bitsFromHeader(int bps, int spp, bool palette) {
  if (spp >= 3) return 24;
  if (bps == 1 && !palette) return 1;
  if (bps == 4) return 4;
  return 8;
}

int bytesFor(int bps, int spp) { return std::max(1, (bps * spp + 7) / 8); }

// The bytes the TIFF decoder and the conversion to a held depth hold at once.
// Colour pages pass through libtiff's RGBA reader: one decoded strip, a
// 32-bit copy of the whole page and the 32-bit result. Other pages are read
// row by row into a raster of their own depth, which the conversion (16 or 2
// bits to 8, a colour map removed) or a quarter turn copies once more.
long long tiffPeakBytes(const TiffPage& page) {
  const long long w = page.width, h = page.height;
  const long long pixels = w * h;
  const long long spp = page.samplesPerPixel, bps = page.bitsPerSample;
  const bool quarterTurn = page.orientation >= 5 && page.orientation <= 8;
  if (isOwnGrey16Page(page)) return pixels + w * spp * 2;  // the image and one row
  if (spp >= 3) {
    const long long strip = (long long)page.rowsPerStrip * ((w * spp * bps + 7) / 8);
    return strip + 4 * pixels + 4 * pixels;
  }
  if (spp == 2) return 4 * pixels * (quarterTurn ? 2 : 1);
  const long long raster = (w * bps + 31) / 32 * 4 * h;
  long long second = 0;
  if (page.palette) {
    // One or two bits a pixel lose their map inside the decoder (to colour,
    // at worst); four and eight keep it, or become grey.
    second = bps <= 2 ? 4 * pixels : pixels;
  } else if (bps == 16 || bps == 2) {
    second = pixels;
  }
  if (quarterTurn) second = std::max(second, raster);
  return raster + second;
}

int probeTiff(const ByteSource& src, int index, Probe& p) {
  TiffChain chain;
  if (!readTiffChain(src, chain)) return kImgErrCompressedData;
  if (index >= int(chain.directories.size())) {
    if (chain.cutShort) return kImgErrPrematureEof;
    return chain.directories.empty() ? kImgErrCompressedData : kImgErrPageNotFound;
  }
  TiffPage page;
  if (!readTiffPage(src, chain, index, page)) return kImgErrCompressedData;
  if (page.tagTwice) return kImgErrBadTag;
  p.dataShort = !page.dataFits;
  p.info.pageCount = int(chain.directories.size());
  p.info.width = int(std::min<std::int64_t>(page.width, INT32_MAX));
  p.info.height = int(std::min<std::int64_t>(page.height, INT32_MAX));
  const bool palette = page.photometric == 3;
  p.info.bitsPerPixel = bitsFromHeader(int(page.bitsPerSample), int(page.samplesPerPixel), palette);
  p.info.xResolution = page.xResolution;
  p.sourceBytesPerPixel = bytesFor(int(page.bitsPerSample), int(page.samplesPerPixel));
  p.mayBeColour = palette || page.samplesPerPixel >= 3;
  p.ownGrey16 = isOwnGrey16Page(page);
  // Only sizes the pixel limit lets through are worth the sum.
  if (dimensionsAllowed(page.width, page.height)) p.peakBytes = tiffPeakBytes(page);
  return kImgOk;
}

// Every frame's image descriptor: the decoder holds all frames at once, so
// their areas add up. The first frame's size is the image's.
int probeGif(const ByteSource& src, Probe& p) {
  unsigned char lsd[13];
  if (!src.read(0, lsd, 13)) return kImgErrPrematureEof;
  std::int64_t at = 13;
  if (lsd[10] & 0x80) at += 3 * (2 << (lsd[10] & 7));
  auto skipSubBlocks = [&src](std::int64_t& pos) {
    for (;;) {
      unsigned n = 0;
      if (!src.u8(pos, n)) return false;
      ++pos;
      if (n == 0) return true;
      pos += n;
    }
  };
  long long total = 0;
  int frames = 0;
  bool cut = false;  // a frame's data runs past the end of the file
  for (;;) {
    unsigned kind = 0;
    if (!src.u8(at, kind)) break;  // a missing trailer: the frames so far
    if (kind == 0x3B) break;
    if (kind == 0x21) {
      at += 2;
      if (!skipSubBlocks(at)) break;
    } else if (kind == 0x2C) {
      unsigned char d[10];
      if (!src.read(at, d, 10)) {
        cut = true;
        break;
      }
      const int w = d[5] | (d[6] << 8);
      const int h = d[7] | (d[8] << 8);
      if (w <= 0 || h <= 0) return kImgErrCompressedData;
      if (frames == 0) {
        p.info.width = w;
        p.info.height = h;
      }
      ++frames;
      total += (long long)w * h;
      if (total > kMaxImagePixels) return kImgErrNoMemory;
      at += 10;
      if (d[9] & 0x80) at += 3 * (2 << (d[9] & 7));
      ++at;  // LZW code size
      if (!skipSubBlocks(at)) {
        cut = true;
        break;
      }
    } else {
      break;
    }
  }
  if (frames == 0) return cut ? kImgErrPrematureEof : kImgErrCompressedData;
  p.dataShort = cut;
  p.info.pageCount = 1;
  p.info.bitsPerPixel = 8;
  p.decodePixels = total;
  p.mayBeColour = true;
  return kImgOk;
}

// Deflate cannot pack more than 1032 bytes into one: image data below that
// share of the raw rows cannot fill the announced size.
int probePng(const ByteSource& src, Probe& p) {
  std::uint32_t w = 0, h = 0;
  unsigned char ihdr[5], kind[4];
  if (!src.read(12, kind, 4)) return kImgErrPrematureEof;
  if (std::memcmp(kind, "IHDR", 4) != 0) return kImgErrCompressedData;
  if (!src.u32(16, true, w) || !src.u32(20, true, h) || !src.read(24, ihdr, 5)) {
    return kImgErrPrematureEof;
  }
  const int depth = ihdr[0];
  const int type = ihdr[1];
  const int channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
  p.info.width = int(std::min<std::uint32_t>(w, INT32_MAX));
  p.info.height = int(std::min<std::uint32_t>(h, INT32_MAX));
  p.info.pageCount = 1;
  p.info.bitsPerPixel = bitsFromHeader(depth, channels >= 3 ? 3 : 1, type == 3);
  p.sourceBytesPerPixel = bytesFor(depth, channels);
  p.mayBeColour = type == 2 || type == 3 || type == 6;
  std::uint64_t data = 0;
  bool ended = false;  // the closing chunk is there: nothing was cut off
  for (std::int64_t at = 8;;) {
    std::uint32_t length = 0;
    unsigned char kind[4];
    if (!src.u32(at, true, length) || !src.read(at + 4, kind, 4)) break;
    if (std::memcmp(kind, "IEND", 4) == 0) {
      ended = true;
      break;
    }
    // A chunk running past the end of the file counts only what is there.
    const std::int64_t there = std::min<std::int64_t>(length, src.size() - (at + 8));
    if (std::memcmp(kind, "IDAT", 4) == 0) data += std::uint64_t(std::max<std::int64_t>(0, there));
    at += 12 + std::int64_t(length);
  }
  const std::uint64_t raw = std::uint64_t(h) * (1 + (std::uint64_t(w) * depth * channels + 7) / 8);
  p.dataShort = !ended || data == 0 || data < raw / 1032;
  return kImgOk;
}

// The end-of-image marker after the scans: coded data never holds that byte
// pair (a data byte 0xFF is followed by 0), so a file without it was cut.
bool hasEndMarker(const ByteSource& src, std::int64_t from) {
  unsigned char tail[2];
  if (src.size() - from >= 2 && src.read(src.size() - 2, tail, 2) && tail[0] == 0xFF &&
      tail[1] == 0xD9) {
    return true;  // the usual case, without reading the scans
  }
  constexpr std::int64_t kChunk = 1 << 16;
  std::vector<unsigned char> buffer(static_cast<size_t>(kChunk));
  bool lastWasFF = false;
  for (std::int64_t at = from; at < src.size(); at += kChunk) {
    const std::int64_t n = std::min(kChunk, src.size() - at);
    if (!src.read(at, buffer.data(), n)) return false;
    for (std::int64_t i = 0; i < n; ++i) {
      if (lastWasFF && buffer[size_t(i)] == 0xD9) return true;
      lastWasFF = buffer[size_t(i)] == 0xFF;
    }
  }
  return false;
}

// Huffman-coded JPEG spends at least one bit on every block of its
// full-resolution component; with sampling factors up to 4 that is at least
// one bit per 16 blocks of the image.
int probeJpeg(const ByteSource& src, Probe& p) {
  std::int64_t at = 2;
  bool arithmetic = false;
  bool frame = false;
  bool exif = false;
  for (int guard = 0; guard < 10000; ++guard) {
    unsigned char m[2];
    if (!src.read(at, m, 2)) return kImgErrPrematureEof;
    if (m[0] != 0xFF) return kImgErrCompressedData;
    if (m[1] == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const unsigned marker = m[1];
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    unsigned length = 0;
    if (!src.u16(at + 2, true, length)) return kImgErrPrematureEof;
    if (length < 2) return kImgErrCompressedData;
    const bool sof =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof && !frame) {
      unsigned char s[6];
      if (!src.read(at + 4, s, 6)) return kImgErrPrematureEof;
      p.info.height = (s[1] << 8) | s[2];
      p.info.width = (s[3] << 8) | s[4];
      const int components = s[5];
      p.info.bitsPerPixel = components >= 3 ? 24 : 8;
      p.sourceBytesPerPixel = std::max(1, components);
      p.mayBeColour = components >= 3;
      arithmetic = marker >= 0xC9;
      frame = true;
    }
    // The first Exif data tells the orientation.
    if (marker == 0xE1 && !exif) {
      const unsigned orientation = exifOrientation(src, at + 4, std::int64_t(length) - 2);
      exif = orientation != 0;
      if (exif) p.orientation = orientation;
    }
    if (marker == 0xDA) {
      if (!frame) return kImgErrCompressedData;
      const std::int64_t data = src.size() - (at + 2 + length);
      const long long blocks =
          ((long long)p.info.width + 7) / 8 * (((long long)p.info.height + 7) / 8);
      p.dataShort =
          (!arithmetic && data < blocks / 128) || !hasEndMarker(src, at + 2 + std::int64_t(length));
      p.info.pageCount = 1;
      return kImgOk;
    }
    at += 2 + length;
  }
  return kImgErrCompressedData;
}

// Netpbm: the raw forms hold exactly their rows, the plain forms at least a
// digit and a separator per sample.
int probePnm(const ByteSource& src, Probe& p) {
  unsigned char head[2];
  if (!src.read(0, head, 2) || head[0] != 'P') return kImgErrCompressedData;
  const int kind = head[1] - '0';
  if (kind < 1 || kind > 6) return kImgErrCompressedData;
  const int fields = (kind == 1 || kind == 4) ? 2 : 3;
  long long value[3] = {0, 0, 1};
  std::int64_t at = 2;
  for (int f = 0; f < fields; ++f) {
    unsigned c = 0;
    for (;;) {  // whitespace and comments
      if (!src.u8(at, c)) return kImgErrPrematureEof;
      if (c == '#') {
        while (src.u8(at, c) && c != '\n') ++at;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++at;
      } else {
        break;
      }
    }
    long long v = 0;
    int digits = 0;
    while (src.u8(at, c) && c >= '0' && c <= '9' && digits < 12) {
      v = v * 10 + (c - '0');
      ++at;
      ++digits;
    }
    if (digits == 0) return kImgErrCompressedData;
    value[f] = v;
  }
  ++at;  // the one whitespace byte before the data
  const long long w = value[0], h = value[1], maxval = value[2];
  if (maxval <= 0 || maxval > 65535) return kImgErrCompressedData;
  p.info.width = int(std::min<long long>(w, INT32_MAX));
  p.info.height = int(std::min<long long>(h, INT32_MAX));
  p.info.pageCount = 1;
  const int samples = (kind == 3 || kind == 6) ? 3 : 1;
  const int sampleBytes = maxval > 255 ? 2 : 1;
  p.info.bitsPerPixel = (kind == 1 || kind == 4) ? 1 : samples == 3 ? 24 : 8;
  p.sourceBytesPerPixel = samples * sampleBytes;
  p.mayBeColour = samples == 3;
  if (w <= 0 || h <= 0 || !dimensionsAllowed(w, h)) return kImgOk;  // the size check answers
  long long needed = 0;
  switch (kind) {
    case 4:
      needed = (w + 7) / 8 * h;
      break;
    case 5:
    case 6:
      needed = w * h * samples * sampleBytes;
      break;
    case 1:
      needed = w * h;
      break;
    default:
      needed = 2 * w * h * samples - 1;
      break;
  }
  p.dataShort = src.size() - at < needed;
  return kImgOk;
}

// Every kind common tools write; the header tells which decoder reads it.
int probeBmp(const ByteSource& src, Probe& p) {
  if (const int rc = readBmpHeader(src, p.bmp); rc != kImgOk) return rc;
  const BmpHeader& h = p.bmp;
  p.info.width = int(std::min<std::int64_t>(h.width, INT32_MAX));
  p.info.height = int(std::min<std::int64_t>(h.height, INT32_MAX));
  p.info.pageCount = 1;
  p.info.bitsPerPixel = h.bits >= 16 ? 24 : h.bits == 1 ? 1 : h.bits == 4 ? 4 : 8;
  p.sourceBytesPerPixel = std::max(1u, h.bits / 8);
  p.mayBeColour = true;
  p.dataShort = h.dataShort;
  // Qt's reader holds its own image beside the one made of it.
  if (h.secondDecoder && dimensionsAllowed(h.width, h.height))
    p.peakBytes = h.width * h.height * (h.bits <= 8 ? 2 : 8);
  return kImgOk;
}

// WebP codes a flat page in next to nothing, so only what its container
// announces can be checked: the file and its image chunk as long as they say.
bool webpContainerFits(const ByteSource& src) {
  std::uint32_t riff = 0, chunk = 0;
  unsigned char kind[4];
  if (!src.u32(4, false, riff) || !src.read(12, kind, 4) || !src.u32(16, false, chunk)) {
    return false;
  }
  return 8 + std::int64_t(riff) <= src.size() && 20 + std::int64_t(chunk) <= src.size();
}

// WebP, whose header Leptonica reads from the first bytes.
int probeWebp(const ByteSource& src, Probe& p) {
  std::vector<unsigned char> head(size_t(std::min<std::int64_t>(src.size(), 1 << 20)));
  if (!src.read(0, head.data(), std::int64_t(head.size()))) return kImgErrFileRead;
  l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
  if (pixReadHeaderMem(head.data(), head.size(), &format, &w, &h, &bps, &spp, &cmap) != 0) {
    return kImgErrCompressedData;
  }
  p.info.width = w;
  p.info.height = h;
  p.info.pageCount = 1;
  p.info.bitsPerPixel = bitsFromHeader(bps, spp, cmap != 0);
  p.sourceBytesPerPixel = bytesFor(bps, spp);
  p.mayBeColour = spp >= 3 || cmap != 0;
  p.dataShort = !webpContainerFits(src);
  return kImgOk;
}

// The formats the control lists. Whatever else the decoder would take (JPEG
// 2000, its own serialised images, PAM, ...) is refused before any library
// reader sees it.
bool listedFormat(int format, const unsigned char* head) {
  if (isTiffFormat(format)) return true;
  switch (format) {
    case IFF_JFIF_JPEG:
    case IFF_PNG:
    case IFF_BMP:
    case IFF_GIF:
    case IFF_WEBP:
      return true;
    case IFF_PNM:
      return head[0] == 'P' && head[1] >= '1' && head[1] <= '6';
    default:
      return false;
  }
}

// The longest side the page may have: what the control holds, what JPEG
// holds for a JPEG, and for a page read to be stored what the store keeps
// at the depth the page loads as. Pages already stored (read from memory)
// keep the limit they were stored under.
long long sideLimit(const Probe& p, bool toStore) {
  long long limit = kMaxImageSide;
  if (p.format == IFF_JFIF_JPEG) limit = kMaxJpegSide;
  if (toStore) limit = std::min<long long>(limit, storedSideLimit(p.info.bitsPerPixel));
  return limit;
}

// toStore: the page is read from a file, to be stored.
int probe(const ByteSource& src, int page, Probe& p, bool toStore) {
  if (page < 0) return kImgErrInvParameter;
  const int index = page <= 1 ? 0 : page - 1;
  l_uint8 head[16] = {};
  if (src.size() <= 0 || !src.read(0, head, std::min<std::int64_t>(16, src.size()))) {
    return kImgErrFileFormat;
  }
  if (src.size() < 12) {
    // Too short for any image: a listed format's opening is a file cut short.
    int format = IFF_UNKNOWN;
    const bool known = findFileFormatBuffer(head, &format) == 0 && format != IFF_UNKNOWN;
    return known && listedFormat(format, head) ? kImgErrPrematureEof : kImgErrFileFormat;
  }
  int rc = kImgOk;
  if (findFileFormatBuffer(head, &p.format) != 0 || p.format == IFF_UNKNOWN) {
    p.format = IFF_UNKNOWN;
    p.extra = sniffExtraFormat(src);
    if (p.extra == ExtraFormat::None) return kImgErrFileFormat;
  } else if (!listedFormat(p.format, head)) {
    return kImgErrFileFormat;
  }
  if (p.extra != ExtraFormat::None) {
    if (index > 0) return kImgErrPageNotFound;
    ExtraHeader header;
    rc = probeExtraFormat(src, p.extra, header);
    p.info = {1, header.width, header.height, header.bitsPerPixel, header.xResolution};
    p.sourceBytesPerPixel = header.bitsPerPixel == 24 ? 3 : 1;
    p.mayBeColour = header.bitsPerPixel == 8 || header.bitsPerPixel == 24;
    p.dataShort = header.dataShort;
    p.peakBytes = header.decodeBytes;
  } else if (isTiffFormat(p.format)) {
    rc = probeTiff(src, index, p);
  } else if (index > 0) {
    return kImgErrPageNotFound;
  } else if (p.format == IFF_GIF) {
    rc = probeGif(src, p);
  } else if (p.format == IFF_PNG) {
    rc = probePng(src, p);
  } else if (p.format == IFF_JFIF_JPEG) {
    rc = probeJpeg(src, p);
  } else if (p.format == IFF_PNM) {
    rc = probePnm(src, p);
  } else if (p.format == IFF_BMP) {
    rc = probeBmp(src, p);
  } else {
    rc = probeWebp(src, p);
  }
  if (rc != kImgOk) return rc;
  const FileInfo& i = p.info;
  if (i.width <= 0 || i.height <= 0) return kImgErrCompressedData;
  // Too many pixels to hold: the control answers as it does when memory
  // runs out. A side too long is no matter of memory: its own answer.
  if ((long long)i.width * i.height > kMaxImagePixels) return kImgErrNoMemory;
  if (std::max(i.width, i.height) > sideLimit(p, toStore)) return kImgErrInvRange;
  // The widest stage counts: the decoder's raster (16-bit samples, alpha)
  // or the held image, whichever takes more bytes a pixel; where the
  // decoder's stages are known, all that they hold at once.
  const long long pixels = std::max<long long>(p.decodePixels, (long long)i.width * i.height);
  const int widest = std::max(p.sourceBytesPerPixel, p.mayBeColour ? 4 : 1);
  if (std::max(pixels * widest, p.peakBytes) > kMaxDecodeBytes) return kImgErrNoMemory;
  return p.dataShort ? kImgErrPrematureEof : kImgOk;
}

// A decode that could not have its picture's pixels answers as a picture
// too large does; one that failed otherwise refused its data.
int finish(PixPtr decoded, const PixelAllocationWatch& watch, ImageBuffer& out) {
  if (!decoded) return watch.failed() ? kImgErrNoMemory : kImgErrCompressedData;
  PixPtr held = toHeldDepth(std::move(decoded));
  if (!held) return kImgErrNoMemory;
  out = PixAccess::wrap(std::move(held));
  return kImgOk;
}

// Opens a path for reading; its size in bytes.
int openImageFile(const QString& path, FilePtr& fp, std::int64_t& size) {
  if (path.isEmpty()) return kImgErrInvFilename;
  const QFileInfo fi(path);
  if (!fi.exists()) return kImgErrFileNotFound;
  if (fi.isDir()) return kImgErrFileOpen;
  // A pipe or a device named like an image is never opened: reading it
  // could wait for ever.
  if (!fi.isFile()) return kImgErrFileNotFound;
  fp.reset(std::fopen(QFile::encodeName(path).constData(), "rb"));
  if (!fp) return kImgErrFileOpen;
  if (std::fseek(fp.get(), 0, SEEK_END) != 0) return kImgErrFileRead;
  size = std::ftell(fp.get());
  rewind(fp.get());
  if (size <= 0) return kImgErrFileFormat;
  return kImgOk;
}

// A JPEG file larger than this (its data can be padded at will) is decoded
// from the file without keeping its bytes.
constexpr std::int64_t kMaxKeptJpegBytes = 64LL << 20;

// Checks and, when `out` is given, decodes one page of an open file: one
// file handle for both, so the file checked is the file read. A plain JPEG
// is read whole and decoded from memory as a stored page is, its bytes
// handed to `jpeg` when asked for. A JPEG whose Exif data says it is not
// stored upright is turned as it says, as the TIFF decoder turns a page by
// its orientation tag; its bytes are then not the picture loaded. Where the
// memory for the turn cannot be had, the picture is loaded as stored and
// info says so: the file is still read.
int readOpenFile(const QString& path, int page, FileInfo& info, ImageBuffer* out,
                 QByteArray* jpeg = nullptr) {
  quietLeptonica();
  if (page < 0) return kImgErrInvParameter;
  FilePtr fp;
  std::int64_t size = 0;
  if (const int rc = openImageFile(path, fp, size); rc != kImgOk) return rc;
  Probe p;
  if (const int rc = probe(ByteSource(fp.get(), size), page, p, true); rc != kImgOk) return rc;
  const unsigned orientation = p.format == IFF_JFIF_JPEG ? p.orientation : 1;
  bool keptUnturned = false;
  if (out != nullptr) {
    const int index = page <= 1 ? 0 : page - 1;
    rewind(fp.get());
    const PixelAllocationWatch watch;
    PixPtr pix;
    if (p.extra != ExtraFormat::None) {
      if (const int rc = decodeExtraFormat(ByteSource(fp.get(), size), p.extra, pix);
          rc != kImgOk) {
        return rc;
      }
    } else if (p.ownGrey16) {
      pix = readTiffGrey16(ByteSource(fp.get(), size), index);
    } else if (secondBmpDecoder(p)) {
      if (const int rc = decodeBmpSecond(ByteSource(fp.get(), size), p.bmp, pix); rc != kImgOk)
        return rc;
    } else if (p.format == IFF_JFIF_JPEG && jpeg != nullptr && size <= kMaxKeptJpegBytes &&
               !turnsPicture(orientation)) {
      QByteArray bytes;
      try {
        bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
      } catch (const std::bad_alloc&) {
        return kImgErrNoMemory;  // Qt throws where it cannot allocate
      }
      if (std::fread(bytes.data(), 1, size_t(size), fp.get()) != size_t(size))
        return kImgErrFileRead;
      pix.reset(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.constData()), size_t(size)));
      if (pix) *jpeg = std::move(bytes);
    } else {
      pix.reset(isTiffFormat(p.format) ? pixReadStreamTiff(fp.get(), index)
                                       : pixReadStream(fp.get(), 0));
    }
    if (pix) keptUnturned = !uprightPix(pix, orientation);
    if (const int rc = finish(std::move(pix), watch, *out); rc != kImgOk) {
      if (jpeg != nullptr) jpeg->clear();
      return rc;
    }
  }
  info = p.info;
  info.keptUnturned = keptUnturned;
  return kImgOk;
}

}  // namespace

int readFileInfo(const QString& path, int page, FileInfo& info) {
  return readOpenFile(path, page, info, nullptr);
}

int loadFile(const QString& path, int page, ImageBuffer& out, FileInfo* info, QByteArray* jpeg) {
  FileInfo read;
  ImageBuffer loaded;
  QByteArray bytes;
  if (const int rc = readOpenFile(path, page, read, &loaded, jpeg ? &bytes : nullptr);
      rc != kImgOk) {
    return rc;
  }
  out = loaded;
  if (jpeg != nullptr) *jpeg = std::move(bytes);
  if (info != nullptr) *info = read;
  return kImgOk;
}

int loadMemory(const QByteArray& bytes, int page, ImageBuffer& out) {
  quietLeptonica();
  const auto* data = reinterpret_cast<const l_uint8*>(bytes.constData());
  const auto size = size_t(bytes.size());
  const ByteSource source(data, bytes.size());
  Probe p;
  if (const int rc = probe(source, page, p, false); rc != kImgOk) return rc;
  const int index = page <= 1 ? 0 : page - 1;
  const PixelAllocationWatch watch;
  PixPtr pix;
  if (p.extra != ExtraFormat::None) {
    if (const int rc = decodeExtraFormat(source, p.extra, pix); rc != kImgOk) return rc;
  } else if (p.ownGrey16) {
    pix = readTiffGrey16(source, index);
  } else if (secondBmpDecoder(p)) {
    if (const int rc = decodeBmpSecond(source, p.bmp, pix); rc != kImgOk) return rc;
  } else {
    pix.reset(isTiffFormat(p.format) ? pixReadMemTiff(data, size, index) : pixReadMem(data, size));
  }
  return finish(std::move(pix), watch, out);
}

int reductionToFit(int width, int height, QSize fit) {
  if (width <= 0 || height <= 0 || fit.width() <= 0 || fit.height() < 0) return 1;
  const double scale = fit.height() == 0
                           ? double(fit.width()) / width
                           : std::min(double(fit.width()) / width, double(fit.height()) / height);
  const double fittedWidth = std::ceil(width * scale);
  const double fittedHeight = std::ceil(height * scale);
  int reduction = 1;
  // The decoder rounds a reduced side up.
  while (reduction < 8 && std::ceil(double(width) / (reduction * 2)) >= fittedWidth &&
         std::ceil(double(height) / (reduction * 2)) >= fittedHeight) {
    reduction *= 2;
  }
  return reduction;
}

int loadMemory(const QByteArray& bytes, int page, ImageBuffer& out, QSize fit) {
  if (fit.isEmpty() && !(fit.width() > 0 && fit.height() == 0))
    return loadMemory(bytes, page, out);
  quietLeptonica();
  const ByteSource source(reinterpret_cast<const l_uint8*>(bytes.constData()), bytes.size());
  Probe p;
  if (const int rc = probe(source, page, p, false); rc != kImgOk) return rc;
  const int reduction = reductionToFit(p.info.width, p.info.height, fit);
  if (p.format != IFF_JFIF_JPEG || p.extra != ExtraFormat::None || reduction == 1)
    return loadMemory(bytes, page, out);
  auto later = std::make_unique<DeferredDecode>();
  later->bytes = bytes;
  const auto* data = reinterpret_cast<const l_uint8*>(later->bytes.constData());
  later->preview.reset(
      pixReadMemJpeg(data, size_t(later->bytes.size()), 0, reduction, nullptr, 0));
  if (later->preview) later->preview = toHeldDepth(std::move(later->preview));
  const int depth = later->preview ? pixGetDepth(later->preview.get()) : 0;
  if (depth != 8 && depth != 32) return loadMemory(bytes, page, out);  // the full decode decides
  if (depth == 32) pixSetSpp(later->preview.get(), 3);
  later->width = p.info.width;
  later->height = p.info.height;
  l_int32 xres = 0, yres = 0;
  readResolutionMemJpeg(data, size_t(later->bytes.size()), &xres, &yres);
  later->xres = xres;
  later->yres = yres;
  ImageBuffer deferred = PixAccess::deferred(std::move(later));
  if (deferred.isNull()) return kImgErrNoMemory;
  out = deferred;
  return kImgOk;
}

}  // namespace imaging
