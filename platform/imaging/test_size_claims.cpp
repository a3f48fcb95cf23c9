#include "platform/imaging/test_size_claims.h"

#include <QtEndian>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/test_bmp_files.h"
#include "platform/imaging/test_pages.h"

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
    } entries[] = {{256, 4, p.width},        {257, 4, p.height},
                   {258, 3, 8},              {259, 3, 1},
                   {262, 3, p.samples >= 3 ? 2u : 1u}, {273, 4, stripAt},
                   {277, 3, p.samples},      {278, 4, p.height},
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

std::vector<Claim> longSidedPages() {
  return {
      {"RLE8 BMP of 64 bytes", testbmp::runLengthClaim(kLong, kShort), 1, false},
      {"24-bit BMP, a Windows 3 header", bmpHeader(40, kLong, kShort, 24, 0), 1, false},
      {"8-bit BMP, a palette of 2 colours", bmpHeader(40, kShort, kLong, 8, 2), 1, false},
      {"24-bit BMP, an OS/2 2.x header", bmpHeader(64, kLong, kShort, 24, 0), 1, false},
      {"grey PNG", pngClaiming(kLong, kShort), 1, false},
      {"colour TIFF", tiffOf({{kLong, kShort, 3, 4}}), 1, false},
      {"second page of a grey TIFF", tiffOf({{20, 10, 1, 200}, {kShort, kLong, 1, 4}}), 2,
       false},
      {"GIF frame", gifClaiming(65535, 10), 1, false},
      {"JPEG", jpegClaiming(65535, 10), 1, true},
      {"PGM", QByteArray("P5\n100000 1500\n255\n") + QByteArray(16, '\x7f'), 1, false},
      {"PPM", QByteArray("P6 1500 100000 255\n") + QByteArray(48, '\x7f'), 1, false},
      {"Photoshop", photoshopClaiming(kLong, kShort), 1, false},
      {"Targa", targaClaiming(65535, 10), 1, false},
  };
}

}  // namespace testclaims
