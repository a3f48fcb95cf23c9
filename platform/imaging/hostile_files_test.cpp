// Hostile files, each made here as small as it can be: headers that would
// lead a reader past its buffer, allocations past the memory limit that the
// size check did not see, a directory that tells the check one thing and the
// decoder another, formats the control does not list, and headers whose
// arithmetic or empty tables once ran into undefined behaviour (the
// sanitizer build runs these as well). Each answers an error number before
// any decoder allocates.

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <QFile>
#include <QtEndian>
#include <vector>

#include "platform/imaging/decode_check.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"
#include "platform/imaging/test_size_claims.h"
#include "platform/imaging/tiff_chains.h"
#include "testsupport/test_environment.h"

using namespace imaging;

namespace {

void le16(QByteArray& b, int v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); }
void be16(QByteArray& b, int v) { b.append(char((v >> 8) & 0xff)).append(char(v & 0xff)); }
void be32(QByteArray& b, quint32 v) {
  be16(b, int(v >> 16));
  be16(b, int(v & 0xffff));
}

// Every way in: file information, a file and a byte array answer alike,
// and nothing is loaded.
void expectAnswer(const QByteArray& bytes, int error) {
  const QString path = testpages::writeFile(testsupport::makeScratchDir() + "/hostile", bytes);
  FileInfo info;
  ASSERT_EQ(readFileInfo(path, 0, info), error);  // stops before any decoding
  ImageBuffer loaded;
  EXPECT_EQ(loadFile(path, 0, loaded), error);
  EXPECT_EQ(loadMemory(bytes, 0, loaded), error);
  EXPECT_TRUE(loaded.isNull());
}

// The read system calls this process has made so far.
qint64 readCalls() {
  QFile io("/proc/self/io");
  if (!io.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "no /proc/self/io";
    return 0;
  }
  for (const QByteArray& line : io.readAll().split('\n')) {
    if (line.startsWith("syscr:")) return line.mid(6).trimmed().toLongLong();
  }
  ADD_FAILURE() << "no syscr in /proc/self/io";
  return 0;
}

// --- Headers read apart, decoders costing more than their pixels ---

// Each answers from its header alone (the file information decodes
// nothing); what loads from memory has the size its header told, and is
// counted within the 64 MB the memory test decodes it under
// (decode_memory_test.cpp). Checking and loading a file reads it a block at
// a time, however its header is laid out.
TEST(HostileFiles, SizeAndCostAsTheDecoderTakesThem) {
  const QString dir = testsupport::makeScratchDir();
  for (const testclaims::HostileClaim& c : testclaims::hostileClaims()) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.isEmpty());
    ASSERT_LT(c.bytes.size(), 1 << 20);
    const QString path = testpages::writeFile(dir + "/claim", c.bytes);
    const qint64 callsBefore = readCalls();
    FileInfo info;
    ASSERT_EQ(readFileInfo(path, 0, info), c.fromFile);
    ImageBuffer loaded;
    EXPECT_EQ(loadFile(path, 0, loaded), c.fromFile);
    // Three times the file in blocks of 4 KB at most (the two checks and
    // the decoder), and a few more for the headers.
    EXPECT_LE(readCalls() - callsBefore, 3 * (c.bytes.size() / 4096) + 64);
    EXPECT_EQ(loadMemory(c.bytes, 0, loaded), c.fromMemory);
    if (c.fromMemory == kImgOk) {
      EXPECT_EQ(loaded.size(), c.loads);
      long long counted = 0;
      EXPECT_EQ(checkDecode(c.bytes, 0, false, counted), kImgOk);
      EXPECT_LT(counted, 64 << 20);
    }
    EXPECT_EQ(loaded.isNull(), c.fromMemory != kImgOk);
  }
}

// A progressive JPEG loads, whole or fitted; the same file with its last
// scan a thousand times over is refused from its header on either way, long
// before the decoder would have made its passes (the file information above
// decodes nothing).
TEST(HostileFiles, ProgressiveJpegScansWithinTheirBound) {
  const QByteArray sound = testclaims::progressiveRepeatingItsLastScan(600, 400, 0);
  ImageBuffer loaded, fitted;
  ASSERT_EQ(loadMemory(sound, 0, loaded), kImgOk);
  EXPECT_EQ(loaded.size(), QSize(600, 400));
  EXPECT_EQ(testpages::greyAt(loaded, 300, 200), 0x80);
  ASSERT_EQ(loadMemory(sound, 0, fitted, QSize(150, 100)), kImgOk);
  EXPECT_EQ(fitted.size(), QSize(600, 400));
  EXPECT_EQ(testpages::greyAt(fitted, 300, 200), 0x80);
  const QByteArray repeated = testclaims::progressiveRepeatingItsLastScan(2000, 2000, 1000);
  EXPECT_EQ(loadMemory(repeated, 0, fitted, QSize(200, 200)), kImgErrCompressedData);
  EXPECT_EQ(fitted.size(), QSize(600, 400));  // untouched
}

// --- A TIFF of many pages ---

// Checking and then loading every page of a file of 2,000 pages, as an
// import does, walks its chain of directories once, and reads each page's
// directory and data, not all those before it again. A file changed since
// is walked again.
TEST(HostileFiles, EveryPageOfAManyPageTiffWalksItsChainOnce) {
  constexpr int kPages = 2000;
  std::vector<testclaims::TiffPage> pages;
  for (int i = 0; i < kPages; ++i) {
    const quint32 w = 8 + quint32(i % 50);  // which page loaded shows in its size
    pages.push_back({w, 8, 1, w * 8});
  }
  const QString path =
      testpages::writeFile(testsupport::makeScratchDir() + "/pages.tif", testclaims::tiffOf(pages));
  const std::int64_t walksBefore = tiffChainWalks();
  const qint64 callsBefore = readCalls();
  FileInfo info;
  ASSERT_EQ(readFileInfo(path, 0, info), kImgOk);
  EXPECT_EQ(info.pageCount, kPages);
  for (int page = 1; page <= kPages; ++page) {
    ASSERT_EQ(readFileInfo(path, page, info), kImgOk) << page;
    ASSERT_EQ(info.width, int(pages[size_t(page - 1)].width)) << page;
  }
  for (int page = 1; page <= kPages; ++page) {
    ImageBuffer loaded;
    ASSERT_EQ(loadFile(path, page, loaded), kImgOk) << page;
    ASSERT_EQ(loaded.size(), QSize(int(pages[size_t(page - 1)].width), 8)) << page;
  }
  EXPECT_EQ(tiffChainWalks() - walksBefore, 1);
  // A few blocks for each check and each load (its directory, its strip,
  // the decoder's seeks); walking the pages before each would read about
  // a thousand on average.
  EXPECT_LE(readCalls() - callsBefore, 32 * kPages);
  pages.push_back({20, 10, 1, 200});
  testpages::writeFile(path, testclaims::tiffOf(pages));
  ASSERT_EQ(readFileInfo(path, kPages + 1, info), kImgOk);
  EXPECT_EQ(info.pageCount, kPages + 1);
  EXPECT_EQ(info.width, 20);
  EXPECT_EQ(tiffChainWalks() - walksBefore, 2);
}

// --- Targa ---

// A 6 x 4 Targa of `type` claiming `bits` a pixel, one byte of data a pixel.
QByteArray targa(int type, int bits) {
  QByteArray b;
  b.append(char(0)).append(char(0)).append(char(type));
  b += QByteArray(9, '\0');
  le16(b, 6);
  le16(b, 4);
  b.append(char(bits)).append(char(0x20));
  if (type & 8) {
    for (int i = 0; i < 24; ++i) b.append(char(0x00)).append(char(0x7f));  // literal packets
  } else {
    b += QByteArray(24, '\x7f');
  }
  return b;
}

TEST(HostileFiles, TargaDepthsOnlyAsTheImageTypeHasThem) {
  for (int type : {2, 10}) {
    SCOPED_TRACE(type);
    // True colour at 8 bits a pixel: its reader would take three bytes for each.
    expectAnswer(targa(type, 8), kImgErrFileFormat);
  }
  // The same bytes as grey, whose pixels are one byte, load.
  ImageBuffer loaded;
  EXPECT_EQ(loadMemory(targa(3, 8), 0, loaded), kImgOk);
  EXPECT_EQ(loaded.size(), QSize(6, 4));
  EXPECT_EQ(testpages::greyAt(loaded, 5, 3), 0x7f);
}

// --- PCX ---

QByteArray pcxHeader(int w, int h, int planes, int bytesPerLine) {
  QByteArray b(128, '\0');
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = 8;
  qToLittleEndian<quint16>(quint16(w - 1), b.data() + 8);
  qToLittleEndian<quint16>(quint16(h - 1), b.data() + 10);
  b[65] = char(planes);
  qToLittleEndian<quint16>(quint16(bytesPerLine), b.data() + 66);
  return b;
}

// Run-length data enough to fill `bytes` decoded bytes: runs of 63 zeros.
QByteArray pcxRuns(qint64 bytes) {
  QByteArray run("\xff\x00", 2);
  return run.repeated(qsizetype((bytes + 62) / 63));
}

TEST(HostileFiles, PcxAllocationCountedAgainstTheLimit) {
  // 1 x 32768 pixels whose lines claim 65535 bytes each: 2 GB of lines.
  expectAnswer(pcxHeader(1, 32768, 1, 65535) + pcxRuns(65535LL * 32768), kImgErrCompressedData);
  // 24-bit 10000 x 10000: within the pixel limit, but the lines and the
  // image together are past the memory limit.
  expectAnswer(pcxHeader(10000, 10000, 3, 10000) + pcxRuns(3LL * 10000 * 10000), kImgErrNoMemory);
  // Lines padded to an even count, as writers do, load.
  ImageBuffer loaded;
  EXPECT_EQ(loadMemory(pcxHeader(5, 3, 1, 6) + pcxRuns(18), 0, loaded), kImgOk);
  EXPECT_EQ(loaded.size(), QSize(5, 3));
}

// --- TIFF ---

struct TiffEntry {
  quint16 tag, type;
  quint32 count, value;
};

// A little-endian TIFF: the directory at 8, then `data` at 256, where the
// entries' strip offsets point.
QByteArray tiffWith(const std::vector<TiffEntry>& entries, const QByteArray& data) {
  QByteArray t("II*\0\x08\0\0\0", 8);
  QByteArray ifd(2, '\0');
  qToLittleEndian<quint16>(quint16(entries.size()), ifd.data());
  for (const TiffEntry& e : entries) {
    QByteArray entry(12, '\0');
    qToLittleEndian<quint16>(e.tag, entry.data());
    qToLittleEndian<quint16>(e.type, entry.data() + 2);
    qToLittleEndian<quint32>(e.count, entry.data() + 4);
    if (e.type == 3 && e.count == 1) {
      qToLittleEndian<quint16>(quint16(e.value), entry.data() + 8);
    } else {
      qToLittleEndian<quint32>(e.value, entry.data() + 8);
    }
    ifd += entry;
  }
  t += ifd + QByteArray(4, '\0');
  t += QByteArray(256 - t.size(), '\0');
  return t + data;
}

// 12000 x 12000 in one LZW strip of a few bytes.
std::vector<TiffEntry> bigLzwPage(quint32 samples) {
  return {{256, 4, 1, 12000},   {257, 4, 1, 12000}, {258, 3, 1, 8},
          {259, 3, 1, 5},       {262, 3, 1, 2},     {273, 4, 1, 256},
          {277, 3, 1, samples}, {278, 4, 1, 12000}, {279, 4, 1, 16}};
}

TEST(HostileFiles, TiffCheckReadsWhatTheDecoderReads) {
  const QByteArray strip(16, '\x80');
  // Bits per sample given twice: the decoder takes 16 (the first), a check
  // taking the last saw 1.
  std::vector<TiffEntry> twice = bigLzwPage(4);
  twice[2].value = 16;
  twice.insert(twice.begin() + 3, TiffEntry{258, 3, 1, 1});
  const QByteArray duplicate = tiffWith(twice, strip);
  EXPECT_LT(duplicate.size(), 300);
  expectAnswer(duplicate, kImgErrBadTag);
  // Red, green, blue and alpha at 8 bits: 576 MB as held, but the decoder
  // holds a decoded strip, libtiff's copy of the page and its own raster.
  expectAnswer(tiffWith(bigLzwPage(4), strip), kImgErrNoMemory);
  expectAnswer(tiffWith(bigLzwPage(3), strip), kImgErrNoMemory);
  // The same page in grey is decoded row by row: its data answers.
  std::vector<TiffEntry> grey = bigLzwPage(1);
  grey[4].value = 1;
  FileInfo info;
  EXPECT_EQ(readFileInfo(testpages::writeFile(testsupport::makeScratchDir() + "/grey.tif",
                                              tiffWith(grey, strip)),
                         0, info),
            kImgOk);
  EXPECT_EQ(info.width, 12000);
}

// --- Formats the control does not list ---

TEST(HostileFiles, UnlistedFormatsRefusedBeforeAnyReader) {
  const QByteArray jp2 = testpages::flatLeptFile(
      64, 64, 32, 0x40608000, 3,
      [](l_uint8** d, size_t* n, PIX* p) { return pixWriteMemJp2k(d, n, p, 34, 4, 0, 0); });
  const QByteArray spix = testpages::flatLeptFile(64, 64, 32, 0x40608000, 3, pixWriteMemSpix);
  ASSERT_FALSE(jp2.isEmpty());
  ASSERT_FALSE(spix.isEmpty());
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"jpeg 2000", jp2},
      {"leptonica's serialised image", spix},
      {"portable arbitrary map",
       QByteArray("P7\nWIDTH 4\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n") +
           QByteArray(8, '\x10')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.isEmpty());
    expectAnswer(c.bytes, kImgErrFileFormat);
  }
}

// --- Undefined behaviour in header checks ---

QByteArray ilbmWithEmptyColourMap() {
  QByteArray bmhd;
  be16(bmhd, 4);
  be16(bmhd, 2);
  be32(bmhd, 0);
  bmhd.append(char(1)).append(char(0)).append(char(0)).append(char(0));
  be16(bmhd, 0);
  bmhd.append(char(1)).append(char(1));
  be16(bmhd, 4);
  be16(bmhd, 2);
  QByteArray form("ILBM");
  form += "BMHD";
  be32(form, quint32(bmhd.size()));
  form += bmhd;
  form += "CMAP";
  be32(form, 0);
  form += "BODY";
  be32(form, 4);
  form += QByteArray("\xf0\x00\x0f\x00", 4);  // two rows of one plane
  QByteArray file("FORM");
  be32(file, quint32(form.size()));
  return file + form;
}

TEST(HostileFiles, HeaderArithmeticAndEmptyTablesStayDefined) {
  // Width and height near 2^32: their product overflows 64 bits.
  expectAnswer(testclaims::photoshopClaiming(0xfffffff0u, 0xfffffff0u), kImgErrNoMemory);
  // An uncompressed TIFF whose strip tables hold no entry.
  std::vector<TiffEntry> empty = {{256, 4, 1, 4}, {257, 4, 1, 2}, {258, 3, 1, 8},
                                  {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 0, 0},
                                  {277, 3, 1, 1}, {278, 4, 1, 2}, {279, 4, 0, 0}};
  expectAnswer(tiffWith(empty, QByteArray(8, '\x20')), kImgErrPrematureEof);
  // An empty colour map: the planes' levels are grey.
  ImageBuffer loaded;
  ASSERT_EQ(loadMemory(ilbmWithEmptyColourMap(), 0, loaded), kImgOk);
  EXPECT_EQ(loaded.size(), QSize(4, 2));
  EXPECT_EQ(testpages::greyAt(loaded, 0, 0), 255);
  EXPECT_EQ(testpages::greyAt(loaded, 0, 1), 0);
}

}  // namespace
