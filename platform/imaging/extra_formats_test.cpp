// Targa, PCX, IFF-ILBM and Photoshop files made here by small writers of the
// test's own load with their pixels; variants the readers do not take and
// headers their data cannot fill answer an error number.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtEndian>
#include <functional>
#include <vector>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"
#include "testsupport/test_environment.h"

using namespace imaging;

namespace {

// W is no multiple of 8, so one-bit rows carry unused padding bits. It has to stay at 16 or below:
// the planar writers give a plane row two bytes, and a wider picture would index past them.
constexpr int W = 6;
constexpr int H = 4;
// The four colours are distinct, so a wrong index shows up as a wrong pixel. Indices 0 to 3 need
// just two bits, which is why two ILBM planes are enough.
const QRgb kPalette[4] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 128, 255), qRgb(255, 255, 255)};

// Pixels come in pairs, so that run-length forms have runs to code.
QRgb colourAt(int x, int y) { return qRgb(40 * (x / 2), 60 * y, 200 - 30 * (x / 2)); }
// Row 0 gives 0 0 1 1 2 2 and row 1 gives 1 1 2 2 3 3. The shift from row to row makes swapped or
// flipped rows visible.
int indexAt(int x, int y) { return (x / 2 + y) % 4; }
QRgb paletteAt(int x, int y) { return kPalette[indexAt(x, y)]; }
// The largest value is 50 * 2 + 20 * 3 = 160, so a grey always fits one byte.
QRgb greyAt(int x, int y) {
  const int v = 50 * (x / 2) + 20 * y;
  return qRgb(v, v, v);
}

void le16(QByteArray& b, int v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); }
void be16(QByteArray& b, int v) { b.append(char((v >> 8) & 0xff)).append(char(v & 0xff)); }
void be32(QByteArray& b, quint32 v) {
  be16(b, int(v >> 16));
  be16(b, int(v & 0xffff));
}

// PackBits and ByteRun1: a repeat for two or more equal bytes, else one literal.
QByteArray packBits(const QByteArray& row) {
  QByteArray out;
  for (qsizetype i = 0; i < row.size();) {
    qsizetype n = 1;
    while (i + n < row.size() && row[i + n] == row[i] && n < 128) ++n;
    if (n >= 2) {
      // A run of n is coded as the signed byte 1 - n: 2 gives 0xFF and 128 gives 0x81. The limit
      // of 128 keeps the header off 0x80, which PackBits does not use for a run.
      out.append(char(1 - n)).append(row[i]);
    } else {
      out.append(char(0)).append(row[i]);
    }
    i += n;
  }
  return out;
}

// --- Targa ---

QByteArray tga(int type, int bits, int descriptor, bool mapped = false) {
  QByteArray b;
  b.append(char(0)).append(char(mapped ? 1 : 0)).append(char(type));
  // From here the fields fall at fixed offsets, with width at byte 12 and height at byte 14 of an
  // 18-byte header. The short-data test overwrites those two places, so the order and sizes must
  // hold.
  le16(b, 0);
  le16(b, mapped ? 4 : 0);
  b.append(char(mapped ? 24 : 0));
  le16(b, 0);
  le16(b, 0);
  le16(b, W);
  le16(b, H);
  b.append(char(bits)).append(char(descriptor));
  if (mapped) {
    for (QRgb c : kPalette) b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
  }
  // Bit 0x20 of the descriptor means the top row comes first. Without it the file starts with the
  // bottom row, so row 0 of the loop writes y = 3.
  const bool topDown = descriptor & 0x20;
  std::vector<QByteArray> pixels;
  for (int row = 0; row < H; ++row) {
    const int y = topDown ? row : H - 1 - row;
    for (int x = 0; x < W; ++x) {
      QByteArray p;
      if (bits == 8) {
        p.append(char(mapped ? indexAt(x, y) : qRed(greyAt(x, y))));
      } else {
        const QRgb c = colourAt(x, y);
        p.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        if (bits == 32) p.append(char(255));
      }
      pixels.push_back(p);
    }
  }
  // Bit 8 of the type marks the run-length forms: 9, 10 and 11 are 1, 2 and 3 with that bit added.
  if (!(type & 8)) {
    for (const QByteArray& p : pixels) b += p;
    return b;
  }
  // Runs are counted in whole pixels, not bytes, so a 32-bit pair becomes 0x81 followed by four
  // bytes.
  for (size_t i = 0; i < pixels.size();) {
    size_t n = 1;
    while (i + n < pixels.size() && pixels[i + n] == pixels[i] && n < 128) ++n;
    b.append(char(0x80 | (n - 1))).append(pixels[i]);  // one packet a run, lengths 1 too
    i += n;
  }
  return b;
}

// --- PCX ---

QByteArray pcx(int planes) {
  QByteArray b(128, '\0');
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = char(planes == 4 ? 1 : 8);
  // The header holds the last column and row, not the size. With the minimum left at 0, a reader
  // gets the width back as 5 - 0 + 1 = 6.
  qToLittleEndian<quint16>(W - 1, b.data() + 8);
  qToLittleEndian<quint16>(H - 1, b.data() + 10);
  qToLittleEndian<quint16>(150, b.data() + 12);
  // Six one-bit pixels would fit one byte, but PCX lines take an even number of bytes per plane.
  const int bytesPerLine = planes == 4 ? 2 : W;
  b[65] = char(planes);
  qToLittleEndian<quint16>(quint16(bytesPerLine), b.data() + 66);
  if (planes == 4) {
    for (int i = 0; i < 4; ++i) {
      b[16 + 3 * i] = char(qRed(kPalette[i]));
      b[17 + 3 * i] = char(qGreen(kPalette[i]));
      b[18 + 3 * i] = char(qBlue(kPalette[i]));
    }
  }
  for (int y = 0; y < H; ++y) {
    QByteArray line;
    for (int plane = 0; plane < planes; ++plane) {
      QByteArray part(bytesPerLine, '\0');
      for (int x = 0; x < W; ++x) {
        if (planes == 4) {
          // Each plane takes one bit of the index, leftmost pixel in the high bit. Index 2 at x =
          // 4 sets 0x08 in plane 1 and nothing in the others.
          if ((indexAt(x, y) >> plane) & 1) part[x / 8] = char(part[x / 8] | (0x80 >> (x % 8)));
        } else if (planes == 3) {
          const QRgb c = colourAt(x, y);
          part[x] = char(plane == 0 ? qRed(c) : plane == 1 ? qGreen(c) : qBlue(c));
        } else {
          part[x] = char(indexAt(x, y));
        }
      }
      line += part;
    }
    // Runs may cross from one plane to the next but not from one line to the next. Row 0 in four
    // planes is 30 00 0C 00 00 00 00 00 and is coded 30 00 0C C5 00, the last run covering the end
    // of plane 1 and all of planes 2 and 3.
    for (qsizetype i = 0; i < line.size();) {
      qsizetype n = 1;
      while (i + n < line.size() && line[i + n] == line[i] && n < 63) ++n;
      // The top two bits mark a count and leave six for its value, hence the limit of 63. A single
      // byte of 0xC0 or more would itself read as a count, so it gets a count of 1 before it.
      if (n > 1 || quint8(line[i]) >= 0xC0) b.append(char(0xC0 | n));
      b.append(line[i]);
      i += n;
    }
  }
  // The 256-colour palette follows the pixels: a marker byte of 12, then 768 bytes, so a reader
  // can find it 769 bytes before the end.
  if (planes == 1) {
    b.append(char(12));
    for (int i = 0; i < 256; ++i) {
      const QRgb c = i < 4 ? kPalette[i] : qRgb(0, 0, 0);
      b.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
  }
  return b;
}

// --- IFF-ILBM ---

QByteArray chunk(const char* id, const QByteArray& data) {
  QByteArray c(id, 4);
  be32(c, quint32(data.size()));
  c += data;
  // The pad byte keeps chunks on even offsets and is left out of the chunk's own size. It does
  // count in the size of an enclosing FORM, which is measured over the finished inner chunks.
  if (data.size() % 2) c.append('\0');
  return c;
}

// Builds the file from the inside out: the header, colour map and body are made first, wrapped by
// chunk(), and the whole is wrapped again as FORM. A viewMode of 0 leaves out the CAMG chunk.
QByteArray ilbm(int planes, bool byteRun, quint32 viewMode = 0) {
  QByteArray bmhd;
  be16(bmhd, W);
  be16(bmhd, H);
  be32(bmhd, 0);
  bmhd.append(char(planes)).append(char(0)).append(char(byteRun ? 1 : 0)).append(char(0));
  be16(bmhd, 0);
  bmhd.append(char(1)).append(char(1));
  be16(bmhd, W);
  be16(bmhd, H);
  QByteArray cmap;
  for (QRgb c : kPalette) cmap.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
  QByteArray body;
  for (int y = 0; y < H; ++y) {
    for (int plane = 0; plane < planes; ++plane) {
      QByteArray row(2, '\0');  // (6 + 15) / 16 words
      for (int x = 0; x < W; ++x) {
        // With 24 planes the colour is spread low bit first: planes 0-7 hold red, 8-15 green and
        // 16-23 blue.
        const quint32 value = planes == 24 ? quint32(qRed(colourAt(x, y))) |
                                                 (quint32(qGreen(colourAt(x, y))) << 8) |
                                                 (quint32(qBlue(colourAt(x, y))) << 16)
                                           : quint32(indexAt(x, y));
        if ((value >> plane) & 1) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
      }
      // Every plane row is packed on its own, so no run crosses a row. Plane 0 of row 0, 30 00,
      // becomes two literals: 00 30 00 00.
      body += byteRun ? packBits(row) : row;
    }
  }
  QByteArray form("ILBM");
  form += chunk("BMHD", bmhd);
  if (planes != 24) form += chunk("CMAP", cmap);
  if (viewMode != 0) {
    QByteArray camg;
    be32(camg, viewMode);
    form += chunk("CAMG", camg);
  }
  form += chunk("BODY", body);
  return chunk("FORM", form);
}

// --- Photoshop ---

QByteArray psd(int mode, int depth, bool packed) {
  const int channels = mode == 3 ? 3 : mode == 4 ? 4 : 1;
  QByteArray b("8BPS");
  be16(b, 1);
  b += QByteArray(6, '\0');
  be16(b, channels);
  // Height comes before width here, unlike in the other formats.
  be32(b, H);
  be32(b, W);
  be16(b, depth);
  be16(b, mode);
  QByteArray colours;
  if (mode == 2) {
    // The colour table is planar: 256 reds, then 256 greens, then 256 blues. Entry i is therefore
    // spread over i, 256 + i and 512 + i.
    colours = QByteArray(768, '\0');
    for (int i = 0; i < 4; ++i) {
      colours[i] = char(qRed(kPalette[i]));
      colours[256 + i] = char(qGreen(kPalette[i]));
      colours[512 + i] = char(qBlue(kPalette[i]));
    }
  }
  be32(b, quint32(colours.size()));
  b += colours;
  be32(b, 0);  // image resources
  be32(b, 0);  // layers
  be16(b, packed ? 1 : 0);
  std::vector<QByteArray> rows;
  // A channel is written for all rows before the next one starts, so the rows list ends up in file
  // order.
  for (int c = 0; c < channels; ++c) {
    for (int y = 0; y < H; ++y) {
      QByteArray row;
      for (int x = 0; x < W; ++x) {
        const QRgb colour = colourAt(x, y);
        const int v = mode == 2   ? indexAt(x, y)
                      : mode == 1 ? qRed(greyAt(x, y))
                      : c == 0    ? qRed(colour)
                      : c == 1    ? qGreen(colour)
                                  : qBlue(colour);
        row.append(char(v));
        // Samples are big-endian, so the value is the high byte and the low byte is 0.
        if (depth == 16) row.append(char(0));
      }
      rows.push_back(packed ? packBits(row) : row);
    }
  }
  // The packed lengths of all rows in all channels stand together before the first row's data. For
  // RGB that is 3 * 4 = 12 counts, or 24 bytes.
  if (packed) {
    for (const QByteArray& row : rows) be16(b, int(row.size()));
  }
  for (const QByteArray& row : rows) b += row;
  return b;
}

TEST(ExtraFormats, FilesOfEachKindLoadWithTheirPixels) {
  const QString dir = testsupport::makeScratchDir();
  const struct {
    const char* name;
    QByteArray bytes;
    QRgb (*expected)(int, int);
    // Depth as held after loading, not as stored: 32-bit Targa is expected as 24, and four one-bit
    // PCX planes as 8.
    int bits;
  } cases[] = {
      {"targa true colour, bottom-up", tga(2, 24, 0), colourAt, 24},
      {"targa true colour with alpha, run-length, top-down", tga(10, 32, 0x28), colourAt, 24},
      {"targa colour-mapped", tga(1, 8, 0, true), paletteAt, 8},
      {"targa colour-mapped, run-length", tga(9, 8, 0x20, true), paletteAt, 8},
      {"targa grey, run-length", tga(11, 8, 0), greyAt, 8},
      {"pcx 256 colours", pcx(1), paletteAt, 8},
      {"pcx 16 colours in four planes", pcx(4), paletteAt, 8},
      {"pcx 24-bit", pcx(3), colourAt, 24},
      {"ilbm two planes, ByteRun1", ilbm(2, true), paletteAt, 8},
      {"ilbm 24 planes, plain", ilbm(24, false), colourAt, 24},
      {"photoshop rgb, raw", psd(3, 8, false), colourAt, 24},
      {"photoshop rgb, PackBits", psd(3, 8, true), colourAt, 24},
      {"photoshop indexed, PackBits", psd(2, 8, true), paletteAt, 8},
      {"photoshop grey, raw", psd(1, 8, false), greyAt, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name has no extension, so it gives the loader no hint of the format.
    const QString path = testpages::writeFile(dir + "/image", c.bytes);
    FileInfo info;
    // A failed ASSERT ends the whole test, so the cases after it do not run; the trace names the
    // one that failed.
    ASSERT_EQ(readFileInfo(path, 0, info), kImgOk);
    EXPECT_EQ(info.width, W);
    EXPECT_EQ(info.height, H);
    EXPECT_EQ(info.bitsPerPixel, c.bits);
    ImageBuffer fromFile, fromMemory;
    ASSERT_EQ(loadFile(path, 0, fromFile), kImgOk);
    ASSERT_EQ(loadMemory(c.bytes, 0, fromMemory), kImgOk);
    EXPECT_TRUE(fromFile.samePixels(fromMemory));
    const QImage picture = fromFile.toQImage();
    // Mismatches are counted and checked once, so a bad case reports one number rather than up to
    // 24 failures. The mask leaves alpha out of the comparison.
    int wrong = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x)
        wrong += (picture.pixel(x, y) & 0xffffff) != (c.expected(x, y) & 0xffffff);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(loadMemory(c.bytes, 2, fromMemory), kImgErrPageNotFound);
  }
}

TEST(ExtraFormats, VariantsNotTakenAndShortDataAnswerAnError) {
  QByteArray shortTarga = tga(2, 24, 0);
  // 5000 x 5000 at three bytes a pixel asks for 75,000,000 bytes, while 6 * 4 * 3 = 72 follow the
  // header.
  qToLittleEndian<quint16>(5000, shortTarga.data() + 12);
  qToLittleEndian<quint16>(5000, shortTarga.data() + 14);
  QByteArray shortPsd = psd(3, 8, false);
  shortPsd.chop(10);
  QByteArray brokenRun = ilbm(2, true);
  // Each packed plane row takes four bytes here, so this removes the last one while the chunk
  // sizes still announce it.
  brokenRun.chop(4);
  const struct {
    const char* name;
    QByteArray bytes;
    int error;
  } cases[] = {
      {"ilbm hold-and-modify", ilbm(6, true, 0x800), kImgErrNotSupported},
      {"photoshop 16-bit channels", psd(3, 16, false), kImgErrNotSupported},
      {"photoshop cmyk", psd(4, 8, false), kImgErrNotSupported},
      {"targa 16-bit grey", tga(3, 16, 0), kImgErrNotSupported},
      {"targa announcing 5000 x 5000 over 72 bytes", shortTarga, kImgErrPrematureEof},
      {"photoshop cut short", shortPsd, kImgErrPrematureEof},
      {"ilbm body cut inside a run", brokenRun, kImgErrPrematureEof},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageBuffer loaded;
    EXPECT_EQ(loadMemory(c.bytes, 0, loaded), c.error);
    EXPECT_TRUE(loaded.isNull());
  }
}

// Every file above cut at every length and with every byte changed in turn:
// an image or an error number, never a crash (run under the sanitizers too).
TEST(ExtraFormats, DamagedFilesAnswerAnImageOrAnError) {
  const QByteArray files[] = {tga(10, 32, 0x28), tga(9, 8, 0x20, true), pcx(1),         pcx(4),
                              ilbm(2, true),     ilbm(24, false),       psd(2, 8, true)};
  int images = 0, errors = 0;
  auto tally = [&](const QByteArray& bytes) {
    ImageBuffer loaded;
    const int rc = loadMemory(bytes, 0, loaded);
    EXPECT_TRUE(rc == kImgOk || rc >= kImgErrFailure);
    // The result and the buffer must agree: success comes with an image, and an error leaves the
    // buffer null.
    EXPECT_EQ(rc == kImgOk, !loaded.isNull());
    (rc == kImgOk ? images : errors) += 1;
  };
  for (const QByteArray& file : files) {
    // Starts with the empty file and stops one byte short of the full length.
    for (qsizetype n = 0; n < file.size(); ++n) tally(file.left(n));
    for (qsizetype i = 0; i < file.size(); ++i) {
      // These are the extremes of a byte read as signed or unsigned, which push sizes, counts and
      // run headers to their limits.
      for (const char value : {'\x00', '\x7f', '\x80', '\xff'}) {
        QByteArray changed = file;
        changed[i] = value;
        tally(changed);
      }
    }
  }
  // Both outcomes must occur; otherwise the loop could pass with a loader that refuses everything
  // or accepts everything.
  EXPECT_GT(images, 0);
  EXPECT_GT(errors, 0);
}

}  // namespace
