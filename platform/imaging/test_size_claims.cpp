#include "platform/imaging/test_size_claims.h"

#include <leptonica/allheaders.h>

#include <QtEndian>
#include <algorithm>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_bmp_files.h"
#include "platform/imaging/test_gif_files.h"
#include "platform/imaging/test_pages.h"
#include "platform/imaging/test_tiff_files.h"

namespace testclaims {

namespace {

constexpr quint32 kLong = 100'000;
constexpr quint32 kShort = 1'500;

void le16(QByteArray& b, unsigned v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); }
void le32(QByteArray& b, quint32 v) {
  le16(b, v & 0xffff);
  le16(b, v >> 16);
}
void be16(QByteArray& b, unsigned v) { b.append(char((v >> 8) & 0xff)).append(char(v & 0xff)); }
void be32(QByteArray& b, quint32 v) {
  be16(b, v >> 16);
  be16(b, v & 0xffff);
}

// A BMP header of the given size and depth, uncompressed, with `entries`
// palette entries of mid grey and no pixels.
QByteArray bmpHeader(quint32 headerSize, quint32 w, quint32 h, unsigned bits, quint32 entries) {
  QByteArray header;
  le32(header, headerSize);
  le32(header, w);
  le32(header, h);
  le16(header, 1);
  le16(header, bits);
  le32(header, 0);
  le32(header, 0);
  le32(header, 2835);
  le32(header, 2835);
  le32(header, entries);
  le32(header, 0);
  header += QByteArray(qsizetype(headerSize) - header.size(), '\0');
  const QByteArray palette = QByteArray("\x80\x80\x80\x00", 4).repeated(qsizetype(entries));
  QByteArray file("BM");
  const quint32 dataAt = 14 + quint32(header.size() + palette.size());
  le32(file, dataAt + 8);
  le32(file, 0);
  le32(file, dataAt);
  return file + header + palette + QByteArray(8, '\x01');
}

QByteArray pngClaiming(quint32 w, quint32 h) {
  QByteArray png;
  imaging::saveMemory(testpages::page(8, 20, 10), imaging::kFormatPngStore, 8, 0, png);
  qToBigEndian<quint32>(w, png.data() + 16);
  qToBigEndian<quint32>(h, png.data() + 20);
  return png;  // the header's check sum is left stale: the reader never gets that far
}

QByteArray jpegClaiming(quint16 w, quint16 h) {
  QByteArray jpeg;
  imaging::saveMemory(testpages::page(24, 40, 30), imaging::kFormatJpegStore, 24, -2, jpeg);
  for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
    if (quint8(jpeg[i]) == 0xFF && quint8(jpeg[i + 1]) == 0xC0) {
      qToBigEndian<quint16>(h, jpeg.data() + i + 5);
      qToBigEndian<quint16>(w, jpeg.data() + i + 7);
      break;
    }
  }
  return jpeg;
}

// One frame of w x h whose data is a clear code and an end code.
QByteArray gifClaiming(quint16 w, quint16 h) {
  QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
  gif += QByteArray("\0\0\0\xff\xff\xff", 6);
  QByteArray d("\x2c\0\0\0\0\0\0\0\0\0", 10);
  qToLittleEndian<quint16>(w, d.data() + 5);
  qToLittleEndian<quint16>(h, d.data() + 7);
  return gif + d + QByteArray("\x02\x02\x44\x01\x00\x3b", 6);
}

QByteArray targaClaiming(quint16 w, quint16 h) {
  QByteArray b;
  b.append(char(0)).append(char(0)).append(char(3));  // grey, uncompressed
  b += QByteArray(9, '\0');
  le16(b, w);
  le16(b, h);
  b.append(char(8)).append(char(0x20));
  return b + QByteArray(64, '\x7f');
}

}  // namespace

QByteArray flatJpeg(int depth, int w, int h, bool progressive) {
  return testpages::flatLeptFile(w, h, depth, depth == 8 ? 0x80 : 0x40806000, 3,
                                 [&](l_uint8** d, size_t* n, PIX* p) {
                                   if (depth == 32) pixSetChromaSampling(p, 0);
                                   return pixWriteMemJpeg(d, n, p, 75, progressive ? 1 : 0);
                                 });
}

namespace {

// Offsets of the scan headers (their FF DA) of a JPEG, found by walking the
// segments before each scan and the coded data after it.
std::vector<qsizetype> scanHeaders(const QByteArray& jpeg) {
  std::vector<qsizetype> scans;
  qsizetype at = 2;
  while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
    const uchar marker = uchar(jpeg[at + 1]);
    if (marker == 0xD9) break;
    const qsizetype length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
    at += 2 + length;
    if (marker != 0xDA) continue;
    scans.push_back(at - 2 - length);
    while (at + 1 < jpeg.size() && !(uchar(jpeg[at]) == 0xFF && uchar(jpeg[at + 1]) != 0 &&
                                     (uchar(jpeg[at + 1]) < 0xD0 || uchar(jpeg[at + 1]) > 0xD7))) {
      ++at;
    }
  }
  return scans;
}

}  // namespace

QByteArray withFrameSize(QByteArray jpeg, quint16 w, quint16 h) {
  for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
    const uchar m = uchar(jpeg[i + 1]);
    if (uchar(jpeg[i]) == 0xFF && (m == 0xC0 || m == 0xC2)) {
      qToBigEndian<quint16>(h, jpeg.data() + i + 5);
      qToBigEndian<quint16>(w, jpeg.data() + i + 7);
      break;
    }
  }
  return jpeg;
}

namespace {

// A grey PNG of side x side with `chunks` compressed comments, each
// expanding to nearly the library's limit for one chunk.
QByteArray pngOfCompressedText(int chunks, int side) {
  QByteArray png;
  imaging::saveMemory(testpages::page(8, side, side), imaging::kFormatPngStore, 8, 0, png);
  // qCompress puts the expanded size before the zlib stream.
  const QByteArray text = qCompress(QByteArray(7'900'000, 'a'), 9).mid(4);
  const QByteArray comment = QByteArray("Comment\0\0", 9) + text;
  QByteArray chunksBytes;
  for (int i = 0; i < chunks; ++i) chunksBytes += pngChunk("zTXt", comment);
  return png.left(33) + chunksBytes + png.mid(33);
}

QByteArray pngClaimingGreyAlpha(quint32 w, quint32 h) {
  QByteArray png = testpages::flatLeptFile(
      20, 10, 32, 0x80808040, 4,
      [](l_uint8** d, size_t* n, PIX* p) { return pixWriteMemPng(d, n, p, 0.0f); });
  if (png.size() < 26) return {};
  qToBigEndian<quint32>(w, png.data() + 16);
  qToBigEndian<quint32>(h, png.data() + 20);
  png[24] = 8;
  png[25] = 4;  // grey with alpha
  return png;
}

// A GIF of `frames` frames of one pixel each.
QByteArray gifOfFrames(int frames) {
  QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
  gif += QByteArray("\0\0\0\xff\xff\xff", 6);
  // A clear code, the pixel, an end code.
  const QByteArray frame("\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\x00", 15);
  return gif + frame.repeated(frames) + QByteArray("\x3b", 1);
}

// An 8 x 8 GIF as Leptonica writes it, with `before` put before its frame
// and `after` in place of its trailer.
QByteArray gif8x8(const QByteArray& before, const QByteArray& after = QByteArray(";")) {
  QByteArray gif = testpages::flatLeptFile(8, 8, 8, 0x80, 1, pixWriteMemGif);
  if (gif.size() < 14 || !gif.endsWith(';')) return {};
  const qsizetype frame = 13 + ((uchar(gif[10]) & 0x80) ? 3 * (2 << (uchar(gif[10]) & 7)) : 0);
  gif.chop(1);
  return gif.left(frame) + before + gif.mid(frame) + after;
}

// A frame of w x h whose data is a clear code and an end code.
QByteArray gifFrame(quint16 w, quint16 h) {
  QByteArray d("\x2c\0\0\0\0\0\0\0\0\0", 10);
  qToLittleEndian<quint16>(w, d.data() + 5);
  qToLittleEndian<quint16>(h, d.data() + 7);
  return d + QByteArray("\x02\x02\x44\x01\x00", 5);
}

// A 64 x 48 colour page in twelve LZW tiles of 16 x 16, as libtiff writes it.
QByteArray lzwTiles() {
  testtiff::Page p;
  p.width = 64;
  p.height = 48;
  p.samples = 3;
  p.tileWidth = 16;
  p.tileLength = 16;
  p.sample = [](int x, int y, int s) { return testtiff::pattern(x, y, s, 8); };
  return testtiff::tiffOf({p});
}

// A 10 x 10 PGM whose header has `filler` before its width.
QByteArray pgmAfter(const QByteArray& filler) {
  return QByteArray("P5\n") + filler + QByteArray("10 10\n255\n") + QByteArray(100, '\x7f');
}

// A BigTIFF page of 8 x 8 whose strip table claims 2^24 eight-byte offsets
// in a file of a few bytes.
QByteArray bigTiffClaimingItsStrips() {
  QByteArray t("II+\0\x08\0\0\0", 8);
  const auto le64 = [&t](quint64 v) {
    le32(t, quint32(v));
    le32(t, quint32(v >> 32));
  };
  le64(16);  // the directory
  const struct {
    quint16 tag, type;
    quint64 count, value;
  } entries[] = {{256, 3, 1, 8}, {257, 3, 1, 8}, {273, 16, 1u << 24, 0}, {279, 3, 1, 8}};
  le64(std::size(entries));
  for (const auto& e : entries) {
    le16(t, e.tag);
    le16(t, e.type);
    le64(e.count);
    le64(e.value);
  }
  le64(0);
  return t;
}

// A lossless WebP whose header says w x h.
QByteArray losslessWebpClaiming(quint32 w, quint32 h) {
  QByteArray webp = testpages::flatLeptFile(
      16, 16, 32, 0x20406000, 3,
      [](l_uint8** d, size_t* n, PIX* p) { return pixWriteMemWebP(d, n, p, 100, 1); });
  const qsizetype at = webp.indexOf("VP8L");
  if (at < 0) return {};
  // After the chunk's header and signature: 14 bits each of width and
  // height less one.
  const quint32 bits = qFromLittleEndian<quint32>(webp.constData() + at + 9);
  qToLittleEndian<quint32>((bits & 0xf0000000u) | (w - 1) | ((h - 1) << 14), webp.data() + at + 9);
  return webp;
}

}  // namespace

QByteArray pngChunk(const char* kind, const QByteArray& data) {
  const QByteArray typed = QByteArray(kind, 4) + data;
  quint32 crc = 0xffffffffu;  // CRC-32, as PNG sums its chunks
  for (const char c : typed) {
    crc ^= quint8(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  QByteArray chunk;
  be32(chunk, quint32(data.size()));
  chunk += typed;
  be32(chunk, ~crc);
  return chunk;
}

QByteArray progressiveRepeatingItsLastScan(int w, int h, int repeats) {
  const QByteArray jpeg = flatJpeg(8, w, h, true);
  const std::vector<qsizetype> scans = scanHeaders(jpeg);
  const qsizetype end = jpeg.lastIndexOf("\xff\xd9");
  if (scans.empty() || end < scans.back()) return {};
  const QByteArray last = jpeg.mid(scans.back(), end - scans.back());
  return jpeg.left(end) + last.repeated(repeats) + jpeg.mid(end);
}

std::vector<HostileClaim> hostileClaims() {
  using namespace imaging;
  const QByteArray grey(140'002, '\x7f');
  return {
      {"PGM whose width has 16 digits: 90,001 x 20,000 in 94 bytes",
       QByteArray("P5\n0000000000090001 20000 255\n") + QByteArray(64, '\x7f'), kImgErrNoMemory,
       kImgErrNoMemory},
      // A check that stopped at 12 digits took it for 7 x 1 of maximum 2.
      {"PGM of 70,001 x 2, its width of 16 digits",
       QByteArray("P5\n0000000000070001 2 255\n") + grey, kImgErrInvRange, kImgOk,
       QSize(70'001, 2)},
      // The decoder's conversion wraps it round to 7.
      {"PGM whose width is past the int range", QByteArray("P5\n4294967303 1 255\n") + grey,
       kImgErrCompressedData, kImgErrCompressedData},
      {"PGM whose width has a sign", QByteArray("P5\n+7 1 255\n") + grey, kImgErrCompressedData,
       kImgErrCompressedData},
      {"PGM whose maximum has eight digits", QByteArray("P5\n7 1 00000255\n") + grey,
       kImgErrCompressedData, kImgErrCompressedData},
      {"grey progressive JPEG of 8000 x 8000 repeating its last scan 1,000 times",
       progressiveRepeatingItsLastScan(8000, 8000, 1000), kImgErrCompressedData,
       kImgErrCompressedData},
      {"grey progressive JPEG repeating its last scan 40 times",
       progressiveRepeatingItsLastScan(600, 400, 40), kImgErrCompressedData, kImgErrCompressedData},
      // Every coefficient held: six bytes a pixel beside the four of the picture.
      {"progressive colour JPEG claiming 12,247 x 12,247",
       withFrameSize(flatJpeg(32, 400, 300, true), 12247, 12247), kImgErrNoMemory, kImgErrNoMemory},
      // Decoded to 32 bits after its rows of 16.
      {"grey PNG with alpha claiming 10,000 x 10,000", pngClaimingGreyAlpha(10000, 10000),
       kImgErrNoMemory, kImgErrNoMemory},
      // Text nothing keeps is never inflated: the picture loads at once.
      {"100 x 100 PNG whose 60 compressed comments would expand to 474 MB",
       pngOfCompressedText(60, 100), kImgOk, kImgOk, QSize(100, 100), true},
      // The decoder holds every coefficient of a progressive strip.
      {"TIFF whose strip is a progressive colour JPEG claiming 7,350 x 7,350",
       tiffOfJpegStrip(withFrameSize(flatJpeg(32, 400, 300, true), 7350, 7350), 7350, 7350, 3),
       kImgErrNoMemory, kImgErrNoMemory},
      {"TIFF whose strip is a progressive grey JPEG of 12,240 x 12,240 in a few hundred bytes",
       tiffOfJpegStrip(withFrameSize(flatJpeg(8, 400, 300, true), 12240, 12240), 12240, 12240, 1),
       kImgErrPrematureEof, kImgErrPrematureEof},
      {"TIFF whose JPEG strip repeats its last scan 40 times",
       tiffOfJpegStrip(progressiveRepeatingItsLastScan(600, 400, 40), 600, 400, 1),
       kImgErrCompressedData, kImgErrCompressedData},
      // Read by no decoder here: refused before libtiff's reader of them.
      {"TIFF of an old-style JPEG page",
       tiffOfJpegStrip(flatJpeg(8, 600, 400, false), 600, 400, 1, 6), kImgErrCompressedData,
       kImgErrCompressedData},
      {"BigTIFF whose strip table claims 2^24 offsets", bigTiffClaimingItsStrips(),
       kImgErrPrematureEof, kImgErrPrematureEof},
      // Read a block at a time, not a byte at a time.
      {"PGM after 900 KB of comment lines",
       pgmAfter(QByteArray("# a comment line of thirty bytes\n").repeated(900'000 / 33)), kImgOk,
       kImgOk, QSize(10, 10), true},
      {"PGM after 900 KB of spaces", pgmAfter(QByteArray(900'000, ' ')), kImgOk, kImgOk,
       QSize(10, 10), true},
      {"GIF of 60,000 frames", gifOfFrames(60'000), kImgOk, kImgOk, QSize(1, 1), true},
      {"GIF after a comment of 300,000 one-byte blocks",
       gif8x8(testgif::commentOfBlocks(300'000)), kImgOk, kImgOk, QSize(8, 8), true},
      // The decoder is given the first frame alone: giflib misreads an empty
      // extension, and what follows the frame is never read.
      {"GIF whose comment extension is empty", gif8x8(QByteArray("\x21\xfe\x00", 3)), kImgOk,
       kImgOk, QSize(8, 8)},
      {"GIF whose second frame claims 65,535 x 65,535", gif8x8({}, gifFrame(65535, 65535) + ";"),
       kImgOk, kImgOk, QSize(8, 8)},
      {"GIF whose second frame is cut short", gif8x8({}, gifFrame(8, 8).left(12)), kImgOk, kImgOk,
       QSize(8, 8)},
      // libtiff takes a table under the tile tags for the strips where no
      // tile side is given, and stops a JPEG strip (or tile) at its 100th
      // scan; a JPEG file may have 100.
      {"TIFF whose strip table is under the tile tags: a progressive colour JPEG claiming "
       "7,350 x 7,350",
       tiffOfJpegStrip(withFrameSize(flatJpeg(32, 400, 300, true), 7350, 7350), 7350, 7350, 3, 7,
                       true),
       kImgErrNoMemory, kImgErrNoMemory},
      {"TIFF whose JPEG strip under the tile tags repeats its last scan 395 times",
       tiffOfJpegStrip(progressiveRepeatingItsLastScan(600, 400, 395), 600, 400, 1, 7, true),
       kImgErrCompressedData, kImgErrCompressedData},
      {"TIFF whose colour JPEG strip has 99 scans",
       tiffOfJpegStrip(testtiff::colourJpegOfScans(99, 64, 48), 64, 48, 3), kImgOk, kImgOk,
       QSize(64, 48)},
      {"TIFF whose colour JPEG strip has 100 scans",
       tiffOfJpegStrip(testtiff::colourJpegOfScans(100, 64, 48), 64, 48, 3), kImgErrCompressedData,
       kImgErrCompressedData},
      {"colour JPEG of 100 scans", testtiff::colourJpegOfScans(100, 64, 48), kImgOk, kImgOk,
       QSize(64, 48)},
      {"colour JPEG of 101 scans", testtiff::colourJpegOfScans(101, 64, 48), kImgErrCompressedData,
       kImgErrCompressedData},
      // Tiles as libtiff reads them: each walked and counted as a strip is.
      {"TIFF of one progressive colour JPEG tile claiming 7,360 x 7,360",
       tiffOfJpegTile(withFrameSize(flatJpeg(32, 400, 300, true), 7360, 7360), 7350, 7350, 3, 7360,
                      7360),
       kImgErrNoMemory, kImgErrNoMemory},
      {"TIFF of one JPEG tile repeating its last scan 40 times",
       tiffOfJpegTile(progressiveRepeatingItsLastScan(608, 400, 40), 600, 400, 1, 608, 400),
       kImgErrCompressedData, kImgErrCompressedData},
      {"TIFF of one grey JPEG tile",
       tiffOfJpegTile(flatJpeg(8, 608, 400, true), 600, 400, 1, 608, 400), kImgOk, kImgOk,
       QSize(600, 400)},
      {"tiled TIFF whose tiles claim 65,520 x 65,520",
       withTiffField(withTiffField(lzwTiles(), 322, 65520), 323, 65520), kImgErrNoMemory,
       kImgErrNoMemory},
      {"tiled TIFF whose tile table lacks a tile", withTiffField(lzwTiles(), 324, 0, 11),
       kImgErrPrematureEof, kImgErrPrematureEof},
      {"tiled TIFF whose tile width is 0", withTiffField(lzwTiles(), 322, 0), kImgErrCompressedData,
       kImgErrCompressedData},
      {"tiled TIFF of LZW colour tiles", lzwTiles(), kImgOk, kImgOk, QSize(64, 48)},
      // Decoded into a 32-bit picture of its own before the output.
      {"lossless WebP claiming 9,000 x 9,000", losslessWebpClaiming(9000, 9000), kImgErrNoMemory,
       kImgErrNoMemory},
  };
}

QByteArray photoshopClaiming(quint32 w, quint32 h) {
  QByteArray b("8BPS");
  be16(b, 1);
  b += QByteArray(6, '\0');
  be16(b, 3);  // channels
  be32(b, h);
  be32(b, w);
  be16(b, 8);
  be16(b, 3);  // RGB
  be32(b, 0);
  be32(b, 0);
  be32(b, 0);
  be16(b, 0);  // raw
  return b + QByteArray(64, '\0');
}

QByteArray tiffOf(const std::vector<TiffPage>& pages) {
  QByteArray t("II*\0\0\0\0\0", 8);
  qsizetype link = 4;  // where the offset of the next directory goes
  for (const TiffPage& p : pages) {
    const quint32 stripAt = quint32(t.size());
    t += QByteArray(qsizetype(p.stripBytes), '\x80');
    if (t.size() % 2 != 0) t += '\0';
    qToLittleEndian<quint32>(quint32(t.size()), t.data() + link);
    const struct {
      quint16 tag, type;
      quint32 value;
    } entries[] = {{256, 4, p.width},
                   {257, 4, p.height},
                   {258, 3, 8},
                   {259, 3, 1},
                   {262, 3, p.samples >= 3 ? 2u : 1u},
                   {273, 4, stripAt},
                   {277, 3, p.samples},
                   {278, 4, p.height},
                   {279, 4, p.stripBytes}};
    le16(t, 9);
    for (const auto& e : entries) {
      le16(t, e.tag);
      le16(t, e.type);
      le32(t, 1);
      if (e.type == 3) {
        le16(t, e.value);
        le16(t, 0);
      } else {
        le32(t, e.value);
      }
    }
    link = t.size();
    le32(t, 0);
  }
  return t;
}

namespace {

// A field of a TIFF directory: its tag, type (3 SHORT, 4 LONG) and values.
struct Field {
  quint16 tag;
  quint16 type;
  std::vector<quint32> values;
};

// A little-endian TIFF of one page: `strip` at offset 8, then the
// directory, then the values that do not fit in their entries.
QByteArray tiffPage(const QByteArray& strip, const std::vector<Field>& fields) {
  QByteArray t("II*\0\x08\0\0\0", 8);
  t += strip;
  if (t.size() % 2 != 0) t += '\0';
  qToLittleEndian<quint32>(quint32(t.size()), t.data() + 4);
  const qsizetype extraAt = t.size() + 2 + 12 * qsizetype(fields.size()) + 4;
  QByteArray extra;
  le16(t, unsigned(fields.size()));
  for (const Field& f : fields) {
    QByteArray values;
    for (const quint32 v : f.values) f.type == 3 ? le16(values, v) : le32(values, v);
    le16(t, f.tag);
    le16(t, f.type);
    le32(t, quint32(f.values.size()));
    if (values.size() <= 4) {
      t += values + QByteArray(4 - values.size(), '\0');
    } else {
      le32(t, quint32(extraAt + extra.size()));
      extra += values;
    }
  }
  le32(t, 0);
  return t + extra;
}

// The sampling factors of a JPEG's first component (the luminance), as
// its frame header gives them.
std::vector<quint32> lumaSampling(const QByteArray& jpeg) {
  for (qsizetype i = 2; i + 11 < jpeg.size(); ++i) {
    const uchar m = uchar(jpeg[i + 1]);
    if (uchar(jpeg[i]) == 0xFF && (m == 0xC0 || m == 0xC2)) {
      const uchar factors = uchar(jpeg[i + 11]);
      return {quint32(factors >> 4), quint32(factors & 15)};
    }
  }
  return {1, 1};
}

}  // namespace

QByteArray tiffOfJpegStrip(const QByteArray& jpeg, quint32 w, quint32 h, int samples,
                           unsigned compression, bool underTileTags) {
  const bool colour = samples == 3;
  const quint16 offsets = underTileTags ? 324 : 273, counts = underTileTags ? 325 : 279;
  std::vector<Field> fields = {
      {256, 4, {w}},
      {257, 4, {h}},
      {258, 3, std::vector<quint32>(size_t(samples), 8)},
      {259, 3, {compression}},
      {262, 3, {colour ? 6u : 1u}},
      {offsets, 4, {8}},
      {277, 3, {quint32(samples)}},
      {278, 4, {h}},
      {counts, 4, {quint32(jpeg.size())}},
      {284, 3, {1}},
  };
  if (colour) fields.push_back({530, 3, lumaSampling(jpeg)});
  std::sort(fields.begin(), fields.end(),
            [](const Field& a, const Field& b) { return a.tag < b.tag; });
  return tiffPage(jpeg, fields);
}

QByteArray tiffOfJpegTile(const QByteArray& jpeg, quint32 w, quint32 h, int samples, quint32 tileW,
                          quint32 tileH) {
  std::vector<Field> fields = {
      {256, 4, {w}},
      {257, 4, {h}},
      {258, 3, std::vector<quint32>(size_t(samples), 8)},
      {259, 3, {7}},
      {262, 3, {samples == 3 ? 6u : 1u}},
      {277, 3, {quint32(samples)}},
      {284, 3, {1}},
      {322, 4, {tileW}},
      {323, 4, {tileH}},
      {324, 4, {8}},
      {325, 4, {quint32(jpeg.size())}},
  };
  if (samples == 3) fields.push_back({530, 3, lumaSampling(jpeg)});
  return tiffPage(jpeg, fields);
}

QByteArray withTiffField(QByteArray tiff, quint16 tag, quint32 value, qint64 count) {
  if (!tiff.startsWith("II*") || tiff.size() < 8) return tiff;
  const qsizetype dir = qFromLittleEndian<quint32>(tiff.constData() + 4);
  if (dir + 2 > tiff.size()) return tiff;
  const int entries = qFromLittleEndian<quint16>(tiff.constData() + dir);
  for (int i = 0; i < entries && dir + 2 + 12 * (i + 1) <= tiff.size(); ++i) {
    char* e = tiff.data() + dir + 2 + 12 * i;
    if (qFromLittleEndian<quint16>(e) != tag) continue;
    if (count >= 0) qToLittleEndian<quint32>(quint32(count), e + 4);
    const bool shorts = qFromLittleEndian<quint16>(e + 2) == 3;
    if (qFromLittleEndian<quint32>(e + 4) * (shorts ? 2 : 4) > 4) continue;  // values elsewhere
    if (shorts) {
      qToLittleEndian<quint16>(quint16(value), e + 8);
    } else {
      qToLittleEndian<quint32>(value, e + 8);
    }
  }
  return tiff;
}

std::vector<Claim> longSidedPages() {
  return {
      {"RLE8 BMP of 64 bytes", testbmp::runLengthClaim(kLong, kShort), 1, false},
      {"24-bit BMP, a Windows 3 header", bmpHeader(40, kLong, kShort, 24, 0), 1, false},
      {"8-bit BMP, a palette of 2 colours", bmpHeader(40, kShort, kLong, 8, 2), 1, false},
      {"24-bit BMP, an OS/2 2.x header", bmpHeader(64, kLong, kShort, 24, 0), 1, false},
      {"grey PNG", pngClaiming(kLong, kShort), 1, false},
      {"colour TIFF", tiffOf({{kLong, kShort, 3, 4}}), 1, false},
      {"second page of a grey TIFF", tiffOf({{20, 10, 1, 200}, {kShort, kLong, 1, 4}}), 2, false},
      {"GIF frame", gifClaiming(65535, 10), 1, false},
      {"JPEG", jpegClaiming(65535, 10), 1, true},
      {"PGM", QByteArray("P5\n100000 1500\n255\n") + QByteArray(16, '\x7f'), 1, false},
      {"PPM", QByteArray("P6 1500 100000 255\n") + QByteArray(48, '\x7f'), 1, false},
      {"Photoshop", photoshopClaiming(kLong, kShort), 1, false},
      {"Targa", targaClaiming(65535, 10), 1, false},
  };
}

}  // namespace testclaims
