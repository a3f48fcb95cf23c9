/*
 * Recognises, measures and decodes four picture formats: Targa, PCX, IFF-ILBM and Photoshop. Each
 * has a header reader shared by its probe, which reports size, depth, memory needed and whether
 * the data must be too short, and by its decoder, which fills a Pix. A decoder should run only on
 * bytes its probe accepted, since it does not repeat all of the probe's checks on planes, line
 * length or compression. Palette colours are held as 0x00RRGGBB and pixel words as 0xRRGGBB00, so
 * a right shift by 8 turns the second into the first.
 */
#include "platform/imaging/extra_formats.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imaging/image_buffer.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/raster_bytes.h"

namespace imaging {

namespace {

using Bytes = std::vector<unsigned char>;

// The byte order follows the format: Targa and PCX store the low byte first, ILBM and Photoshop
// the high byte first.
unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned be16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         p[3];
}

bool readAll(const ByteSource& src, Bytes& out) {
  out.resize(size_t(src.size()));
  return src.read(0, out.data(), src.size());
}

// A Pix of w x h with an optional palette of `colours` entries (r, g, b).
PixPtr indexedPix(int w, int h, const std::vector<l_uint32>& colours) {
  // The picture is 8 bits deep even for fewer colours, so the decoders can store any index with
  // SET_DATA_BYTE. An empty colour list means no colour map, and the bytes are then grey levels.
  PixPtr pix(pixCreate(w, h, 8));
  if (!pix) return pix;
  if (!colours.empty()) {
    PIXCMAP* cmap = pixcmapCreate(8);
    // All 256 entries are filled, with black past the given colours, so that no byte value in the
    // pixels lacks an entry.
    for (size_t i = 0; i < 256; ++i) {
      const l_uint32 c = i < colours.size() ? colours[i] : 0;
      pixcmapAddColor(cmap, int(c >> 16) & 0xff, int(c >> 8) & 0xff, int(c) & 0xff);
    }
    // The Pix takes ownership of the colour map, which is why it is not destroyed here.
    pixSetColormap(pix.get(), cmap);
  }
  return pix;
}

// This is Leptonica's 32-bit pixel layout; the low byte stays 0 and is where tgaDecode puts alpha.
l_uint32 rgbWord(unsigned r, unsigned g, unsigned b) { return (r << 24) | (g << 16) | (b << 8); }

// --- Targa ---

struct TgaHeader {
  // The fields are in file order, but the four origin bytes at offsets 8 to 11 are left out.
  unsigned idLength, mapType, type, mapFirst, mapLength, mapBits, width, height, bits, descriptor;
};

bool tgaHeader(const ByteSource& src, TgaHeader& t) {
  unsigned char h[18];
  if (!src.read(0, h, 18)) return false;
  t = {h[0], h[1], h[2], le16(h + 3), le16(h + 5), h[7], le16(h + 12), le16(h + 14), h[16], h[17]};
  // The low three bits give the kind of picture (1 palette, 2 colour, 3 grey) and the bit worth 8
  // marks run-length packets, so type 10 is packed colour. Targa has no signature at its start, so
  // these plausibility checks are also what sniffExtraFormat recognises it by.
  const unsigned base = t.type & 7;
  if (t.mapType > 1 || (t.type & ~8u) == 0 || base > 3 || t.width == 0 || t.height == 0) {
    return false;
  }
  if (t.mapType == 1 && t.mapBits != 15 && t.mapBits != 16 && t.mapBits != 24 && t.mapBits != 32) {
    return false;
  }
  if (base == 1 && t.mapType != 1) return false;
  // The depths each image type has: the readers take a pixel's bytes by them.
  const bool depthOfType = base == 2
                               ? (t.bits == 15 || t.bits == 16 || t.bits == 24 || t.bits == 32)
                               : (t.bits == 8 || t.bits == 16);
  return depthOfType && (t.descriptor & 0xC0) == 0;
}

l_uint32 tgaColour(const unsigned char* p, unsigned bits) {
  if (bits == 15 || bits == 16) {
    const unsigned v = le16(p);
    // Repeating the top bits at the bottom spreads 0 to 31 over the full 0 to 255: 31 becomes 248
    // | 7 = 255 and 16 becomes 128 | 4 = 132.
    auto expand = [](unsigned five) { return (five << 3) | (five >> 2); };
    return rgbWord(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
  }
  // Targa stores blue first, so the bytes are taken in reverse.
  return rgbWord(p[2], p[1], p[0]);
}

// Accepts only 8-bit palette and grey pictures, though tgaHeader also lets 16 bits through; put in
// tgaDecode reads a single byte for these kinds.
int tgaProbe(const ByteSource& src, ExtraHeader& h) {
  TgaHeader t{};
  if (!tgaHeader(src, t)) return kImgErrCompressedData;
  const unsigned base = t.type & 7;
  if ((base == 1 && t.bits != 8) || (base == 3 && t.bits != 8)) return kImgErrNotSupported;
  h.width = int(t.width);
  h.height = int(t.height);
  h.bitsPerPixel = base == 2 ? 24 : 8;
  // The file, the picture and, for a palette without colour, the grey
  // picture made of it.
  h.decodeBytes = src.size() + rasterBytes(t.width, t.height, base == 2 ? 32 : 8) +
                  (base == 1 ? rasterBytes(t.width, t.height, 8) : 0);
  const std::int64_t pixelBytes = (t.bits + 7) / 8;
  // Pixels start after the 18-byte header, the identification text and the colour map, which may
  // be present even when the picture does not use it.
  const std::int64_t start =
      18 + t.idLength + (t.mapType ? std::int64_t(t.mapLength) * ((t.mapBits + 7) / 8) : 0);
  const std::int64_t pixels = std::int64_t(t.width) * t.height;
  // A run-length packet holds at most 128 pixels.
  const std::int64_t needed =
      (t.type & 8) ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
  h.dataShort = src.size() - start < needed;
  return kImgOk;
}

int tgaDecode(const Bytes& d, PixPtr& out) {
  TgaHeader t{};
  if (!tgaHeader(ByteSource(d.data(), std::int64_t(d.size())), t)) return kImgErrCompressedData;
  const unsigned base = t.type & 7;
  const size_t pixelBytes = (t.bits + 7) / 8;
  size_t at = 18 + t.idLength;
  std::vector<l_uint32> palette;
  if (t.mapType == 1) {
    const size_t entry = (t.mapBits + 7) / 8;
    if (at + t.mapLength * entry > d.size()) return kImgErrPrematureEof;
    // Entries the file leaves out stay black. The map may start at an index above 0, and entries
    // that land past 255 are dropped, as an 8-bit pixel cannot reach them.
    palette.assign(256, 0);
    for (unsigned i = 0; i < t.mapLength; ++i) {
      const unsigned index = t.mapFirst + i;
      if (index < 256) palette[index] = tgaColour(&d[at + i * entry], t.mapBits) >> 8;
    }
    // Skips the map whether or not it was used, because the pixels follow it.
    at += t.mapLength * entry;
  }
  const int w = int(t.width), h = int(t.height);
  PixPtr pix = base == 2 ? PixPtr(pixCreate(w, h, 32))
                         : indexedPix(w, h, base == 1 ? palette : std::vector<l_uint32>());
  if (!pix) return kImgErrNoMemory;
  // The fourth byte counts as alpha only when the descriptor's low four bits declare alpha bits;
  // otherwise it is ignored.
  const bool alpha = base == 2 && t.bits == 32 && (t.descriptor & 15) != 0;
  if (alpha) pixSetSpp(pix.get(), 4);
  const bool topDown = (t.descriptor & 0x20) != 0;
  const bool rightToLeft = (t.descriptor & 0x10) != 0;
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  // Places the n-th pixel in file order. Without the top-down bit the file's first row is the
  // bottom one: with w = 10 and h = 20, pixel 23 is column 3 of stored row 2 and lands in row 17.
  auto put = [&](size_t n, const unsigned char* p) {
    const int x0 = int(n % size_t(w));
    const int y0 = int(n / size_t(w));
    const int x = rightToLeft ? w - 1 - x0 : x0;
    const int y = topDown ? y0 : h - 1 - y0;
    l_uint32* line = data + std::int64_t(y) * wpl;
    if (base == 2) {
      l_uint32 word = tgaColour(p, t.bits);
      if (alpha) word |= p[3];
      line[x] = word;
    } else {
      SET_DATA_BYTE(line, x, p[0]);
    }
  };
  const size_t pixels = size_t(w) * size_t(h);
  size_t n = 0;
  if (t.type & 8) {
    while (n < pixels) {
      if (at >= d.size()) return kImgErrPrematureEof;
      const unsigned packet = d[at++];
      // The low seven bits hold the count less one, so 0x82 repeats the next pixel three times.
      // Packets may run across row ends, and the last is cut at the picture's end so that put
      // never gets a position outside it.
      const size_t count = std::min<size_t>((packet & 0x7f) + 1, pixels - n);
      if (packet & 0x80) {
        if (at + pixelBytes > d.size()) return kImgErrPrematureEof;
        for (size_t i = 0; i < count; ++i) put(n++, &d[at]);
        at += pixelBytes;
      } else {
        if (at + count * pixelBytes > d.size()) return kImgErrPrematureEof;
        for (size_t i = 0; i < count; ++i, at += pixelBytes) put(n++, &d[at]);
      }
    }
  } else {
    if (at + pixels * pixelBytes > d.size()) return kImgErrPrematureEof;
    for (; n < pixels; ++n, at += pixelBytes) put(n, &d[at]);
  }
  out = std::move(pix);
  return kImgOk;
}

// --- PCX ---

constexpr std::int64_t kPcxLinePadding = 8;

struct PcxHeader {
  // bytesPerLine belongs to one plane; a whole line takes planes times as much.
  unsigned bits, planes, bytesPerLine, encoding;
  int width, height, dpi;
};

bool pcxHeader(const unsigned char* h, PcxHeader& p) {
  // The first byte is the only fixed mark, so the version and encoding are checked as well to keep
  // other files from being taken for PCX.
  if (h[0] != 0x0A || h[1] > 5 || h[2] > 1) return false;
  const int xmin = int(le16(h + 4)), ymin = int(le16(h + 6));
  const int xmax = int(le16(h + 8)), ymax = int(le16(h + 10));
  // The window's edges are inclusive, hence the + 1: 0 to 639 is 640 pixels wide. Reversed edges
  // give a size of 0 or less and are refused.
  p = {h[3], h[65], le16(h + 66), h[2], xmax - xmin + 1, ymax - ymin + 1, int(le16(h + 12))};
  return p.width > 0 && p.height > 0 && p.planes > 0;
}

int pcxProbe(const ByteSource& src, ExtraHeader& h) {
  unsigned char head[128];
  PcxHeader p{};
  if (!src.read(0, head, 128) || !pcxHeader(head, p)) return kImgErrCompressedData;
  const bool known = (p.bits == 1 && (p.planes == 1 || p.planes == 4)) ||
                     (p.bits == 8 && (p.planes == 1 || p.planes == 3));
  if (!known) return kImgErrNotSupported;
  // A line holds the width's bytes, padded to an even count (a few writers
  // pad further); more than that is a header that lies.
  const std::int64_t lineBytes = (std::int64_t(p.width) * p.bits + 7) / 8;
  // The lower bound matters for memory too: pcxDecode reads each plane up to the picture's width
  // and relies on the line being that long.
  if (p.bytesPerLine < lineBytes || p.bytesPerLine > lineBytes + kPcxLinePadding) {
    return kImgErrCompressedData;
  }
  h.width = p.width;
  h.height = p.height;
  h.bitsPerPixel = p.planes == 3 ? 24 : p.planes == 4 ? 8 : p.bits;
  h.xResolution = p.dpi;
  const std::int64_t raw = std::int64_t(p.bytesPerLine) * p.planes * p.height;
  // The file, every decoded line and the picture are held at once; a
  // palette without colour is then made grey in a picture of its own.
  h.decodeBytes = src.size() + raw + rasterBytes(p.width, p.height, p.planes == 3 ? 32 : 8) +
                  (p.planes == 3 ? 0 : rasterBytes(p.width, p.height, 8));
  // A run costs two bytes for at most 63.
  h.dataShort = src.size() - 128 < (p.encoding ? (raw + 62) / 63 * 2 : raw);
  return kImgOk;
}

int pcxDecode(const Bytes& d, PixPtr& out) {
  PcxHeader p{};
  if (d.size() < 128 || !pcxHeader(d.data(), p)) return kImgErrCompressedData;
  const size_t line = size_t(p.bytesPerLine) * p.planes;
  // All lines are unpacked into one buffer first, so a run that crosses a line or plane boundary
  // needs no special care.
  Bytes rows(line * size_t(p.height));
  size_t at = 128, n = 0;
  while (n < rows.size()) {
    if (at >= d.size()) return kImgErrPrematureEof;
    unsigned char b = d[at++];
    size_t count = 1;
    // Two set top bits mark a run whose length is in the other six: C5 10 in hex gives five bytes
    // of 10. A data byte of C0 or more must therefore itself be stored as a run. A run of length 0
    // writes nothing, but still moves the input on.
    if (p.encoding && (b & 0xC0) == 0xC0) {
      count = b & 0x3F;
      if (at >= d.size()) return kImgErrPrematureEof;
      b = d[at++];
    }
    for (size_t i = 0; i < count && n < rows.size(); ++i) rows[n++] = b;
  }
  std::vector<l_uint32> palette;
  if (p.bits == 8 && p.planes == 1) {
    // The 256-colour palette follows the data after a 12; without it, grey.
    if (d.size() >= 769 && d[d.size() - 769] == 12) {
      const unsigned char* c = &d[d.size() - 768];
      for (int i = 0; i < 256; ++i)
        palette.push_back(rgbWord(c[3 * i], c[3 * i + 1], c[3 * i + 2]) >> 8);
    }
  } else if (p.planes == 4 || p.bits == 1) {
    const unsigned char* c = &d[16];
    bool any = false;
    // A header palette of nothing but zeros would paint the whole picture black, so it is taken as
    // absent: index 0 is then black and the others white.
    for (int i = 0; i < 48; ++i) any = any || c[i] != 0;
    for (int i = 0; i < 16; ++i) {
      palette.push_back(any ? rgbWord(c[3 * i], c[3 * i + 1], c[3 * i + 2]) >> 8
                            : (i == 0 ? 0u : 0xffffffu));
    }
  }
  const int w = p.width, h = p.height;
  PixPtr pix = p.planes == 3 ? PixPtr(pixCreate(w, h, 32)) : indexedPix(w, h, palette);
  if (!pix) return kImgErrNoMemory;
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = &rows[size_t(y) * line];
    l_uint32* outLine = data + std::int64_t(y) * wpl;
    for (int x = 0; x < w; ++x) {
      if (p.planes == 3) {
        // A line holds all its red bytes, then all green, then all blue, each stretch bytesPerLine
        // long.
        outLine[x] = rgbWord(row[x], row[p.bytesPerLine + x], row[2 * p.bytesPerLine + x]);
      } else if (p.bits == 8) {
        SET_DATA_BYTE(outLine, x, row[x]);
      } else {
        unsigned index = 0;
        for (unsigned plane = 0; plane < p.planes; ++plane) {
          // Each plane gives one bit of the index, the first plane the lowest. Pixel 10 is bit 5
          // of byte 1 in every plane.
          const unsigned bit = (row[plane * p.bytesPerLine + size_t(x) / 8] >> (7 - x % 8)) & 1;
          index |= bit << plane;
        }
        SET_DATA_BYTE(outLine, x, index);
      }
    }
  }
  out = std::move(pix);
  return kImgOk;
}

// --- IFF-ILBM ---

struct Ilbm {
  unsigned width = 0, height = 0, planes = 0, masking = 0, compression = 0;
  std::uint32_t viewMode = 0;
  // The offset of the pixel data; -1 means that no BODY chunk was found, which both callers
  // refuse.
  std::int64_t body = -1, bodySize = 0;
  std::vector<l_uint32> colours;
};

// Walks the chunks up to BODY and succeeds only if a BMHD chunk came by. Colour and view mode
// chunks count only when they stand before BODY. The probe passes false for withColours, as it has
// no use for the palette.
bool ilbmChunks(const ByteSource& src, Ilbm& m, bool withColours) {
  unsigned char head[12];
  if (!src.read(0, head, 12) || std::memcmp(head, "FORM", 4) != 0 ||
      std::memcmp(head + 8, "ILBM", 4) != 0) {
    return false;
  }
  bool header = false;
  for (std::int64_t at = 12; at + 8 <= src.size();) {
    unsigned char c[8];
    if (!src.read(at, c, 8)) break;
    const std::int64_t size = be32(c + 4);
    const std::int64_t data = at + 8;
    if (std::memcmp(c, "BMHD", 4) == 0 && size >= 20) {
      unsigned char b[20];
      if (!src.read(data, b, 20)) return false;
      m.width = be16(b);
      m.height = be16(b + 2);
      m.planes = b[8];
      m.masking = b[9];
      m.compression = b[10];
      header = true;
    } else if (std::memcmp(c, "CMAP", 4) == 0 && withColours) {
      // At most 256 colours are read, whatever length the chunk claims.
      Bytes rgb(size_t(std::min<std::int64_t>(size, 768)));
      if (!src.read(data, rgb.data(), std::int64_t(rgb.size()))) return false;
      for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        m.colours.push_back(rgbWord(rgb[i], rgb[i + 1], rgb[i + 2]) >> 8);
      }
    } else if (std::memcmp(c, "CAMG", 4) == 0 && size >= 4) {
      unsigned char v[4];
      if (src.read(data, v, 4)) m.viewMode = be32(v);
    } else if (std::memcmp(c, "BODY", 4) == 0) {
      m.body = data;
      // A length that runs past the file is cut to what is there, so ilbmDecode can take body plus
      // bodySize as its end.
      m.bodySize = std::min<std::int64_t>(size, src.size() - data);
      break;
    }
    // Chunks are padded to an even length: 21 bytes of data are followed by one filler byte.
    at = data + size + (size & 1);
  }
  return header;
}

int ilbmProbe(const ByteSource& src, ExtraHeader& h) {
  Ilbm m;
  if (!ilbmChunks(src, m, false) || m.body < 0) return kImgErrCompressedData;
  if ((m.viewMode & 0x800) != 0) return kImgErrNotSupported;  // hold-and-modify
  if (!((m.planes >= 1 && m.planes <= 8) || m.planes == 24) || m.compression > 1 || m.masking > 3) {
    return kImgErrNotSupported;
  }
  h.width = int(m.width);
  h.height = int(m.height);
  h.bitsPerPixel = m.planes == 24 ? 24 : 8;
  h.decodeBytes = src.size() + rasterBytes(m.width, m.height, m.planes == 24 ? 32 : 8) +
                  (m.planes == 24 ? 0 : rasterBytes(m.width, m.height, 8));
  // Masking 1 adds a mask plane to every row, which takes up data although it never reaches the
  // picture.
  const std::int64_t planes = m.planes + (m.masking == 1 ? 1 : 0);
  // Each plane's row is padded to 16 bits: 20 pixels take 35 / 16 = 2 words, so 4 bytes.
  const std::int64_t raw = std::int64_t((m.width + 15) / 16 * 2) * planes * m.height;
  // ByteRun1 repeats at most 128 bytes for two.
  h.dataShort = m.bodySize < (m.compression ? (raw + 127) / 128 * 2 : raw);
  return kImgOk;
}

int ilbmDecode(const Bytes& d, PixPtr& out) {
  const ByteSource src(d.data(), std::int64_t(d.size()));
  Ilbm m;
  if (!ilbmChunks(src, m, true) || m.body < 0) return kImgErrCompressedData;
  const size_t rowBytes = (m.width + 15) / 16 * 2;
  const unsigned stored = m.planes + (m.masking == 1 ? 1 : 0);
  const unsigned char* in = &d[size_t(m.body)];
  const unsigned char* end = in + m.bodySize;
  Bytes row(rowBytes * stored);
  if ((m.viewMode & 0x80) != 0 && m.planes == 6 && m.colours.size() >= 32) {
    m.colours.resize(32);  // extra half-brite: 32 more at half the brightness
    // The mask clears the bit that the shift carries from one colour byte into the next: FFFFFF
    // becomes 7FFFFF, then 7F7F7F.
    for (size_t i = 0; i < 32; ++i) m.colours.push_back((m.colours[i] >> 1) & 0x7f7f7f);
  }
  if (m.colours.empty() && m.planes < 8) {  // without a colour map the levels are grey
    // Spreads the levels evenly: two planes give 0, 85, 170 and 255. Eight planes need no table,
    // since indexedPix then leaves the bytes as grey.
    const unsigned top = (1u << m.planes) - 1;
    for (unsigned i = 0; i <= top; ++i) {
      const unsigned v = i * 255 / top;
      m.colours.push_back(rgbWord(v, v, v) >> 8);
    }
  }
  const int w = int(m.width), h = int(m.height);
  PixPtr pix = m.planes == 24 ? PixPtr(pixCreate(w, h, 32)) : indexedPix(w, h, m.colours);
  if (!pix) return kImgErrNoMemory;
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  for (int y = 0; y < h; ++y) {
    size_t n = 0;
    while (n < row.size()) {
      if (in >= end) return kImgErrPrematureEof;
      if (!m.compression) {
        row[n++] = *in++;
        continue;
      }
      // A code from 0 up copies that many bytes plus one, a negative one repeats the next byte: 2
      // copies three bytes, -3 repeats four times, and -128 does nothing. Bytes beyond the row are
      // still consumed, but not stored.
      const int code = static_cast<signed char>(*in++);
      if (code >= 0) {
        for (int i = 0; i <= code; ++i) {
          if (in >= end) return kImgErrPrematureEof;
          if (n < row.size()) row[n++] = *in;
          ++in;
        }
      } else if (code != -128) {
        if (in >= end) return kImgErrPrematureEof;
        for (int i = 0; i <= -code && n < row.size(); ++i) row[n++] = *in;
        ++in;
      }
    }
    l_uint32* line = data + std::int64_t(y) * wpl;
    for (int x = 0; x < w; ++x) {
      std::uint32_t value = 0;
      for (unsigned plane = 0; plane < m.planes; ++plane) {
        const unsigned bit = (row[plane * rowBytes + size_t(x) / 8] >> (7 - x % 8)) & 1;
        value |= std::uint32_t(bit) << plane;
      }
      if (m.planes == 24) {
        // With 24 planes the first eight hold red, the next eight green and the last eight blue,
        // each from its lowest bit up.
        line[x] = rgbWord(value & 0xff, (value >> 8) & 0xff, value >> 16);
      } else {
        SET_DATA_BYTE(line, x, value);
      }
    }
  }
  out = std::move(pix);
  return kImgOk;
}

// --- Photoshop ---

struct Psd {
  unsigned channels, depth, mode;
  std::uint32_t width, height;
  // palette stays -1 unless the colour section is large enough for 768 bytes; image is the offset
  // of the two-byte compression code before the pixels.
  std::int64_t palette = -1, image = 0;
};

bool psdHeader(const ByteSource& src, Psd& p) {
  unsigned char h[26];
  if (!src.read(0, h, 26) || std::memcmp(h, "8BPS", 4) != 0 || be16(h + 4) != 1) return false;
  // The file stores the height before the width, so the two offsets run backwards here.
  p = {be16(h + 12), be16(h + 22), be16(h + 24), be32(h + 18), be32(h + 14)};
  std::int64_t at = 26;
  for (int section = 0; section < 3; ++section) {  // colour data, resources, layers
    std::uint32_t length = 0;
    if (!src.u32(at, true, length)) return false;
    if (section == 0 && length >= 768) p.palette = at + 4;
    // Each section is a four-byte length and its contents, so the image data can only be found by
    // stepping over all three.
    at += 4 + std::int64_t(length);
  }
  p.image = at;
  return at + 2 <= src.size() && p.channels > 0 && p.width > 0 && p.height > 0;
}

int psdProbe(const ByteSource& src, ExtraHeader& h) {
  Psd p{};
  if (!psdHeader(src, p)) return kImgErrCompressedData;
  const bool known = (p.mode == 0 && p.depth == 1) ||
                     (p.depth == 8 && (p.mode == 1 || p.mode == 2 || p.mode == 3 || p.mode == 8));
  // Modes 0 and 3 are bitmap and RGB, 2 is palette, and 1 and 8 are handled as grey. RGB needs
  // three channels because psdDecode always reads three.
  if (!known || (p.mode == 3 && p.channels < 3)) return kImgErrNotSupported;
  // The file's 32-bit sizes may not fit an int; clamping keeps them positive and large, so they
  // cannot pass for small ones.
  h.width = int(std::min<std::uint32_t>(p.width, INT32_MAX));
  h.height = int(std::min<std::uint32_t>(p.height, INT32_MAX));
  h.bitsPerPixel = p.mode == 0 ? 1 : p.mode == 3 ? 24 : 8;
  unsigned compression = 0;
  src.u16(p.image, true, compression);
  if (compression > 1) return kImgErrNotSupported;
  // Sizes past the limit are answered by the size check; the sums below
  // hold only for sizes within it.
  if (!dimensionsAllowed(p.width, p.height)) return kImgOk;
  // The file, the picture, for PackBits the table of row lengths, and for
  // a palette without colour the grey picture made of it.
  h.decodeBytes =
      src.size() + rasterBytes(p.width, p.height, p.mode == 0 ? 1 : p.mode == 3 ? 32 : 8) +
      (p.mode == 2 ? rasterBytes(p.width, p.height, 8) : 0) +
      (compression == 1 ? std::int64_t(p.height) * p.channels * std::int64_t(sizeof(std::uint32_t))
                        : 0);
  // Only the channels that make the picture are counted, since extra ones such as alpha come after
  // them.
  const unsigned used = p.mode == 3 ? 3 : 1;
  const std::int64_t rowBytes = (std::int64_t(p.width) * p.depth + 7) / 8;
  const std::int64_t data = src.size() - p.image - 2;
  // PackBits: a two-byte count per row and channel, then at least two bytes
  // for every 128 of a row.
  h.dataShort = compression == 0 ? data < rowBytes * p.height * used
                                 : data < std::int64_t(p.height) * p.channels * 2 +
                                              (rowBytes + 127) / 128 * 2 * p.height * used;
  return kImgOk;
}

int psdDecode(const Bytes& d, PixPtr& out) {
  const ByteSource src(d.data(), std::int64_t(d.size()));
  Psd p{};
  if (!psdHeader(src, p)) return kImgErrCompressedData;
  const int w = int(p.width), h = int(p.height);
  const size_t rowBytes = (size_t(p.width) * p.depth + 7) / 8;
  const unsigned used = p.mode == 3 ? 3 : 1;
  const bool packBits = be16(&d[size_t(p.image)]) == 1;
  size_t at = size_t(p.image) + 2;
  std::vector<std::uint32_t> rowLengths;
  if (packBits) {
    // The table lists the rows of every channel, including those never decoded, and all of it must
    // be skipped to reach the first row.
    const size_t rows = size_t(h) * p.channels;
    if (at + rows * 2 > d.size()) return kImgErrPrematureEof;
    for (size_t i = 0; i < rows; ++i) rowLengths.push_back(be16(&d[at + 2 * i]));
    at += rows * 2;
  }
  std::vector<l_uint32> palette;
  if (p.mode == 2 && p.palette >= 0) {
    const unsigned char* c = &d[size_t(p.palette)];
    // The palette holds 256 reds, then 256 greens, then 256 blues, not triples.
    for (int i = 0; i < 256; ++i) palette.push_back(rgbWord(c[i], c[256 + i], c[512 + i]) >> 8);
  }
  PixPtr pix(p.mode == 0 ? pixCreate(w, h, 1) : p.mode == 3 ? pixCreate(w, h, 32) : nullptr);
  if (p.mode != 0 && p.mode != 3) pix = indexedPix(w, h, palette);
  if (!pix) return kImgErrNoMemory;
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  Bytes row(rowBytes);
  // Channels are stored one after the other, each as a full picture, so colour pixels are built up
  // over three passes.
  for (unsigned channel = 0; channel < used; ++channel) {
    for (int y = 0; y < h; ++y) {
      if (packBits) {
        const size_t length = rowLengths[size_t(channel) * size_t(h) + size_t(y)];
        if (at + length > d.size()) return kImgErrPrematureEof;
        const unsigned char* in = &d[at];
        const unsigned char* end = in + length;
        size_t n = 0;
        while (n < rowBytes && in < end) {
          const int code = static_cast<signed char>(*in++);
          if (code >= 0) {
            for (int i = 0; i <= code && in < end; ++i, ++in) {
              if (n < rowBytes) row[n++] = *in;
            }
          } else if (code != -128 && in < end) {
            for (int i = 0; i <= -code && n < rowBytes; ++i) row[n++] = *in;
            ++in;
          }
        }
        // The buffer is reused, so a row that unpacks short would show the end of an earlier row.
        if (n < rowBytes) return kImgErrCompressedData;
        // Advances by the length from the table rather than by what was unpacked, so spare bytes
        // in one row do not shift the next.
        at += length;
      } else {
        if (at + rowBytes > d.size()) return kImgErrPrematureEof;
        std::memcpy(row.data(), &d[at], rowBytes);
        at += rowBytes;
      }
      l_uint32* line = data + std::int64_t(y) * wpl;
      for (int x = 0; x < w; ++x) {
        if (p.mode == 0) {
          if ((row[size_t(x) / 8] >> (7 - x % 8)) & 1) SET_DATA_BIT(line, x);  // 1 is black
        } else if (p.mode == 3) {
          // Red, green and blue go to shifts 24, 16 and 8. Combining with OR works because
          // pixCreate clears the pixels.
          line[x] |= l_uint32(row[size_t(x)]) << (24 - 8 * channel);
        } else {
          SET_DATA_BYTE(line, x, row[size_t(x)]);
        }
      }
    }
  }
  out = std::move(pix);
  return kImgOk;
}

}  // namespace

// Goes from the surest mark to the weakest: the two formats with text signatures first, then PCX,
// and Targa last because it has none. Trying Targa earlier could claim files of the others. The
// zeroed buffer lets files under 12 bytes be compared too.
ExtraFormat sniffExtraFormat(const ByteSource& src) {
  unsigned char head[12] = {};
  if (!src.read(0, head, std::min<std::int64_t>(12, src.size()))) return ExtraFormat::None;
  if (std::memcmp(head, "8BPS", 4) == 0) return ExtraFormat::Psd;
  if (std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "ILBM", 4) == 0) {
    return ExtraFormat::Ilbm;
  }
  unsigned char pcx[128];
  PcxHeader p{};
  if (src.read(0, pcx, 128) && pcxHeader(pcx, p)) return ExtraFormat::Pcx;
  TgaHeader t{};
  if (tgaHeader(src, t)) return ExtraFormat::Targa;
  return ExtraFormat::None;
}

int probeExtraFormat(const ByteSource& src, ExtraFormat format, ExtraHeader& header) {
  switch (format) {
    case ExtraFormat::Targa:
      return tgaProbe(src, header);
    case ExtraFormat::Pcx:
      return pcxProbe(src, header);
    case ExtraFormat::Ilbm:
      return ilbmProbe(src, header);
    case ExtraFormat::Psd:
      return psdProbe(src, header);
    default:
      return kImgErrFileFormat;
  }
}

// Loads the whole source before decoding, which is why the probes count the file's size in
// decodeBytes. The picture is handed to out only once it is complete, so on an error out keeps
// what it had.
int decodeExtraFormat(const ByteSource& src, ExtraFormat format, PixPtr& out) {
  Bytes d;
  if (!readAll(src, d)) return kImgErrFileRead;
  switch (format) {
    case ExtraFormat::Targa:
      return tgaDecode(d, out);
    case ExtraFormat::Pcx:
      return pcxDecode(d, out);
    case ExtraFormat::Ilbm:
      return ilbmDecode(d, out);
    case ExtraFormat::Psd:
      return psdDecode(d, out);
    default:
      return kImgErrFileFormat;
  }
}

}  // namespace imaging
