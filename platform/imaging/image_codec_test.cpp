// Files and byte arrays: every format code and depth loads back, multipage
// files append and read by page, and damaged or hostile input answers an
// error number.

#include "platform/imaging/image_codec.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>

#include "platform/imaging/image_edits.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"
#include "platform/imaging/test_size_claims.h"
#include "testsupport/test_environment.h"

using namespace imaging;

namespace {

// Checks the image codec from outside: generated pages are saved in the supported formats, loaded
// back from memory and from disk, and compared in depth, resolution and pixels. A table of format
// and depth pairs drives the two round-trip tests through one shared comparison. The later tests
// feed in byte arrays that are cut short or announce enormous pictures, paths that are no regular
// files, and a folder of broken images if it is installed. For these, the error number counts, and
// often also that the caller's buffer or file is left as it was. Files are written to scratch
// directories, and the tests share only constant tables and helpers.
QByteArray readAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as empty, so a comparison of two results cannot tell an
  // unreadable file from an empty one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The length is passed because the TIFF openings contain a zero byte, at which a plain C string
// would end. Input shorter than n gives a shorter left part and so compares unequal.
bool startsWith(const QByteArray& bytes, const char* magic, int n) {
  return bytes.left(n) == QByteArray(magic, n);
}

// Accepts both byte orders, since the order is the writer's choice: II is little-endian, MM
// big-endian.
bool isTiff(const QByteArray& b) { return startsWith(b, "II*\0", 4) || startsWith(b, "MM\0*", 4); }
bool isJpeg(const QByteArray& b) { return startsWith(b, "\xFF\xD8\xFF", 3); }
bool isPng(const QByteArray& b) { return startsWith(b, "\x89PNG", 4); }

// One row: a page of sourceBits is saved with format and bits, and must load back with loadedBits
// and pass the magic check on its encoded bytes.
struct RoundTrip {
  int sourceBits;
  int format;
  // The depth asked for when saving. 0 keeps the page's own depth: the 1-bit page saved as PNG
  // with 0 loads back with 1 bit.
  int bits;
  // Can differ from bits: the 1-bit page saved as JPEG at 1 bit loads back with 8.
  int loadedBits;
  // Covers the whole trip, not only the compression: a 24-bit page saved as G4 is marked false
  // because going down to 1 bit loses its colours.
  bool lossless;
  bool (*magic)(const QByteArray&);
};

// The store's codes (26, 84, 5) and the export codes (10, 29, 87) at each
// depth they are used with.
const RoundTrip kRoundTrips[] = {
    {1, kFormatTiffG4Store, 1, 1, true, isTiff}, {4, kFormatPngStore, 4, 4, true, isPng},
    {8, kFormatJpegStore, 8, 8, false, isJpeg},  {24, kFormatJpegStore, 24, 24, false, isJpeg},
    {1, kFormatTiffG4File, 1, 1, true, isTiff},  {4, kFormatTiffFile, 4, 4, true, isTiff},
    {8, kFormatTiffFile, 8, 8, true, isTiff},    {24, kFormatTiffFile, 24, 24, true, isTiff},
    {8, kFormatJpegFile, 8, 8, false, isJpeg},   {24, kFormatJpegFile, 24, 24, false, isJpeg},
    {1, kFormatJpegFile, 1, 8, false, isJpeg},   {24, kFormatTiffG4Store, 1, 1, false, isTiff},
    {24, kFormatJpegStore, 8, 8, false, isJpeg}, {1, kFormatPngStore, 0, 1, true, isPng},
    {1, kFormatTiffFile, 1, 1, true, isTiff},    {8, kFormatPngStore, 8, 8, true, isPng},
    {24, kFormatPngStore, 24, 24, true, isPng},
};

// Shared by the memory and file tests. A failed ASSERT here leaves only this helper, so the
// calling loop goes on with the next row.
void expectLoadsBack(const RoundTrip& c, const ImageBuffer& source, const ImageBuffer& loaded,
                     const QByteArray& bytes) {
  EXPECT_TRUE(c.magic(bytes));
  // Has to stop here on a null image, as the checks below read its size and pixels.
  ASSERT_FALSE(loaded.isNull());
  EXPECT_EQ(loaded.width(), source.width());
  EXPECT_EQ(loaded.height(), source.height());
  EXPECT_EQ(loaded.bitsPerPixel(), c.loadedBits);
  EXPECT_EQ(loaded.xResolution(), 100);
  if (c.lossless) {
    EXPECT_TRUE(loaded.samePixels(source));
  } else {
    // Lossy rows cannot be compared pixel by pixel, so the mean grey difference over the page has
    // to stay below 12.
    EXPECT_LT(testpages::meanGreyDifference(loaded.toQImage(), source.toQImage()), 12.0);
  }
  // The black box stays black whatever the encoding.
  EXPECT_GT(testpages::darkPixels(loaded, testpages::kBlackBox),
            testpages::kBlackBox.width() * testpages::kBlackBox.height() * 9 / 10);
}

TEST(ImageCodec, EveryFormatCodeLoadsBackFromMemory) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(testing::Message()
                 << "format " << c.format << " bits " << c.bits << " from " << c.sourceBits);
    const ImageBuffer source = testpages::page(c.sourceBits);
    QByteArray bytes;
    // Quality -2 is a preset that means JPEG quality 90; the file test below passes factor 2,
    // which means 95.
    ASSERT_EQ(saveMemory(source, c.format, c.bits, -2, bytes), kImgOk);
    ImageBuffer loaded;
    ASSERT_EQ(loadMemory(bytes, 0, loaded), kImgOk);
    expectLoadsBack(c, source, loaded, bytes);
  }
}

TEST(ImageCodec, EveryFormatCodeLoadsBackFromFiles) {
  const QString dir = testsupport::makeScratchDir();
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " bits " << c.bits);
    const ImageBuffer source = testpages::page(c.sourceBits);
    // The name has no extension, so loading must recognise the format by content. The 24-bit page
    // saved as kFormatJpegStore at 24 and at 8 bits gets the same path twice; the append flag is
    // false, so the second save replaces the first.
    const QString path = dir + QStringLiteral("/page_%1_%2").arg(c.format).arg(c.sourceBits);
    ASSERT_EQ(saveFile(source, path, c.format, c.bits, 2, false), kImgOk);
    ImageBuffer loaded;
    ASSERT_EQ(loadFile(path, 0, loaded), kImgOk);
    expectLoadsBack(c, source, loaded, readAll(path));
  }
}

TEST(ImageCodec, PaletteColourAndGreyKeepTheirKind) {
  // An 8-bit palette page with colour stays a colour palette image; a
  // palette of greys becomes plain grey.
  QImage indexed = testpages::textPage().convertToFormat(QImage::Format_Indexed8);
  const ImageBuffer colour = ImageBuffer::fromQImage(indexed);
  EXPECT_EQ(colour.bitsPerPixel(), 8);
  EXPECT_FALSE(colour.isGreyscale());
  QByteArray bytes;
  ASSERT_EQ(saveMemory(colour, kFormatTiffFile, 0, 0, bytes), kImgOk);
  ImageBuffer loaded;
  ASSERT_EQ(loadMemory(bytes, 0, loaded), kImgOk);
  EXPECT_TRUE(loaded.samePixels(colour));

  // Going through Grayscale8 first leaves only greys in the palette, which is what lets fromQImage
  // drop it.
  const ImageBuffer grey = ImageBuffer::fromQImage(testpages::textPage()
                                                       .convertToFormat(QImage::Format_Grayscale8)
                                                       .convertToFormat(QImage::Format_Indexed8));
  EXPECT_EQ(grey.bitsPerPixel(), 8);
  EXPECT_TRUE(grey.isGreyscale());
  EXPECT_FALSE(grey.hasPalette());
}

TEST(ImageCodec, RefusesCodesAndDepthsItCannotWrite) {
  const ImageBuffer page = testpages::page(8);
  // Filled beforehand so that the check after the refused saves can show that none of them wrote
  // to the output.
  QByteArray bytes = "untouched";
  EXPECT_EQ(saveMemory(page, 4711, 8, 0, bytes), kImgErrNotSupported);
  EXPECT_EQ(saveMemory(page, kFormatTiffG4Store, 8, 0, bytes), kImgErrBitsPerPixel);
  EXPECT_EQ(saveMemory(page, kFormatPngStore, 12, 0, bytes), kImgErrBitsPerPixel);
  EXPECT_EQ(saveMemory(ImageBuffer(), kFormatPngStore, 0, 0, bytes), kImgErrNoBitmap);
  EXPECT_EQ(bytes, "untouched");
  const QString path = testsupport::makeScratchDir() + QStringLiteral("/x.tif");
  EXPECT_EQ(saveFile(page, path, 4711, 8, 0, false), kImgErrNotSupported);
  // The last argument asks to append a page, which is refused for a JPEG file format.
  EXPECT_EQ(saveFile(page, path, kFormatJpegFile, 8, 2, true), kImgErrNotSupported);
  EXPECT_EQ(saveFile(page, QString(), kFormatTiffFile, 8, 0, false), kImgErrInvFilename);
  EXPECT_EQ(saveFile(page, QDir::tempPath(), kFormatTiffFile, 8, 0, false), kImgErrFileOpen);
  EXPECT_EQ(saveFile(page, QStringLiteral("/no/such/folder/x.tif"), kFormatTiffFile, 8, 0, false),
            kImgErrFileOpen);
  // Both refused saves to this path must fail before a file is created.
  EXPECT_FALSE(QFile::exists(path));
}

TEST(ImageCodec, JpegQualityFollowsTheFactorAndPresets) {
  // Negative values are presets: -1 gives 95, -3 gives 80, and -40 ends at the same 20 as -9.
  // Positive factors run the other way, from 95 at 2 down to 5 at 255. Zero acts like -2.
  const struct {
    int quality;
    int jpeg;
  } cases[] = {{0, 90},   {-2, 90}, {-1, 95}, {-3, 80}, {-9, 20},
               {-40, 20}, {2, 95},  {50, 47}, {255, 5}};
  for (const auto& c : cases) EXPECT_EQ(jpegQualityFor(c.quality), c.jpeg) << c.quality;
  // A higher factor gives a smaller file.
  const ImageBuffer page = testpages::page(24);
  QByteArray best, small;
  ASSERT_EQ(saveMemory(page, kFormatJpegFile, 24, 2, best), kImgOk);
  ASSERT_EQ(saveMemory(page, kFormatJpegFile, 24, 200, small), kImgOk);
  EXPECT_LT(small.size(), best.size());
}

// Peak signal-to-noise ratio in decibels over the three colour channels; higher means closer. Both
// images must have the same size, as the loops follow only the first. A mean squared error of 1
// gives 10 * log10(65025), about 48.1.
double psnr(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d[3] = {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)};
      sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
  }
  const double mse = sum / (3.0 * a.width() * a.height());
  // Equal images have no error to divide by, so they get a fixed high value.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The store re-encodes a JPEG page after each edit: a colour A4 page turned a
// quarter four times stays close to the original (42 dB here; quality 80
// with halved chroma kept 36.6).
TEST(ImageCodec, JpegPagesStayReadableAfterRepeatedEdits) {
  const ImageBuffer original = testpages::page(24, 2481, 3507, 300);
  ImageBuffer page = original;
  // Four quarter turns bring the page back to 2481 x 3507 and upright, which psnr needs. Each
  // round encodes what the last one decoded, so the losses of four encodings add up.
  for (int turn = 0; turn < 4; ++turn) {
    QByteArray stored;
    ASSERT_EQ(saveMemory(page, kFormatJpegStore, 24, -2, stored), kImgOk);
    ASSERT_EQ(loadMemory(stored, 0, page), kImgOk);
    ASSERT_EQ(rotateImage(page, 90), kImgOk);
  }
  // 40 dB allows a mean squared error of about 6.5, or roughly 2.5 levels per channel.
  EXPECT_GT(psnr(original.toQImage(), page.toQImage()), 40.0);
}

TEST(ImageCodec, MultipageAppendAndReadByPage) {
  const QString path = testsupport::makeScratchDir() + QStringLiteral("/export.tif");
  // Page n of the file has depth depths[n - 1], so page 3 is the 24-bit one checked below.
  const int depths[] = {1, 8, 24, 4};
  for (int bits : depths) {
    // G4 takes 1-bit pages only, so the finished file mixes two format codes.
    const int format = bits == 1 ? kFormatTiffG4File : kFormatTiffFile;
    // The append flag is set from the first save on, when the file does not exist yet: appending
    // must also create it.
    ASSERT_EQ(saveFile(testpages::page(bits), path, format, bits, 2, true), kImgOk) << bits;
  }
  FileInfo info;
  ASSERT_EQ(readFileInfo(path, 3, info), kImgOk);
  EXPECT_EQ(info.pageCount, 4);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(info.width, 850);
  for (int page = 1; page <= 4; ++page) {
    ImageBuffer loaded;
    ASSERT_EQ(loadFile(path, page, loaded), kImgOk) << page;
    EXPECT_TRUE(loaded.samePixels(testpages::page(depths[page - 1]))) << page;
  }
  ImageBuffer first;
  // Page 0 means the first page, just as page 1 does.
  ASSERT_EQ(loadFile(path, 0, first), kImgOk);
  EXPECT_EQ(first.bitsPerPixel(), 1);

  ImageBuffer untouched = testpages::page(8);
  // One past the last page is refused, and the image passed in must keep its pixels.
  EXPECT_EQ(loadFile(path, 5, untouched), kImgErrPageNotFound);
  EXPECT_EQ(readFileInfo(path, 5, info), kImgErrPageNotFound);
  EXPECT_TRUE(untouched.samePixels(testpages::page(8)));

  // Writing without the flag replaces the file by one page.
  ASSERT_EQ(saveFile(testpages::page(1), path, kFormatTiffG4File, 1, 0, false), kImgOk);
  ASSERT_EQ(readFileInfo(path, 0, info), kImgOk);
  EXPECT_EQ(info.pageCount, 1);
}

TEST(ImageCodec, AppendingToAFileThatIsNoTiffLeavesItAlone) {
  const QString dir = testsupport::makeScratchDir();
  const QString jpeg = dir + QStringLiteral("/photo.jpg");
  ASSERT_EQ(saveFile(testpages::page(24), jpeg, kFormatJpegFile, 24, 2, false), kImgOk);
  const QByteArray before = readAll(jpeg);
  EXPECT_EQ(saveFile(testpages::page(1), jpeg, kFormatTiffG4File, 1, 2, true), kImgErrFileFormat);
  EXPECT_EQ(readAll(jpeg), before);
  // Hidden files are counted too, so a temporary copy with a leading dot would show up.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no copy left behind
}

TEST(ImageCodec, LowResolutionFaxPagesRead) {
  // A CCITT G3 page at 204 x 98 dpi, as fax machines write them.
  const QString dir = testsupport::makeScratchDir();
  const QString path = dir + QStringLiteral("/fax.tif");
  const ImageBuffer page = testpages::page(1, 1728, 1100, 100);
  {
    QByteArray g4;
    ASSERT_EQ(saveMemory(page, kFormatTiffG4Store, 1, 0, g4), kImgOk);
    // The page reaches Leptonica as a G4 TIFF in memory. That is lossless, so the pixels can be
    // compared exactly at the end.
    PIX* pix =
        pixReadMemTiff(reinterpret_cast<const l_uint8*>(g4.constData()), size_t(g4.size()), 0);
    ASSERT_NE(pix, nullptr);
    // Different values for the two axes show whether loading mixes them up or keeps only one.
    pixSetResolution(pix, 204, 98);
    ASSERT_EQ(pixWriteTiff(QFile::encodeName(path).constData(), pix, IFF_TIFF_G3, "w"), 0);
    // Adds the same picture as a second page, which is the one loaded below.
    pixWriteTiff(QFile::encodeName(path).constData(), pix, IFF_TIFF_G3, "a");
    pixDestroy(&pix);
  }
  FileInfo info;
  ASSERT_EQ(readFileInfo(path, 0, info), kImgOk);
  EXPECT_EQ(info.pageCount, 2);
  EXPECT_EQ(info.bitsPerPixel, 1);
  ImageBuffer loaded;
  ASSERT_EQ(loadFile(path, 2, loaded), kImgOk);
  EXPECT_EQ(loaded.xResolution(), 204);
  EXPECT_EQ(loaded.yResolution(), 98);
  EXPECT_TRUE(loaded.samePixels(page));
}

// --- Damaged and hostile input ---

QByteArray hugePng() {
  // Announces 10^10 pixels in a file of 65 bytes. The data is far too short as well, but the size
  // is judged first, so the answer is kImgErrNoMemory and not kImgErrPrematureEof.
  QByteArray ihdr(13, '\0');
  qToBigEndian<quint32>(100000, ihdr.data());
  qToBigEndian<quint32>(100000, ihdr.data() + 4);
  ihdr[8] = 8;  // 8 bits, grey
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + testclaims::pngChunk("IHDR", ihdr) +
         testclaims::pngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
         testclaims::pngChunk("IEND", QByteArray());
}

QByteArray hugeTiff() {
  // Little-endian TIFF, one IFD: 60000 x 60000, 1 bit, uncompressed, one
  // strip of 4 bytes.
  QByteArray t("II*\0\x08\0\0\0", 8);
  // Directory entries in ascending tag order, as TIFF requires. The entry count written below must
  // match their number. 60000 x 60000 is 3.6 billion pixels, more than a signed 32-bit integer
  // holds.
  const struct {
    quint16 tag, type;
    quint32 count, value;
  } entries[] = {{256, 4, 1, 60000}, {257, 4, 1, 60000}, {258, 3, 1, 1},     {259, 3, 1, 1},
                 {262, 3, 1, 0},     {273, 4, 1, 200},   {278, 4, 1, 60000}, {279, 4, 1, 4}};
  QByteArray ifd(2, '\0');
  qToLittleEndian<quint16>(8, ifd.data());
  for (const auto& e : entries) {
    QByteArray entry(12, '\0');
    qToLittleEndian<quint16>(e.tag, entry.data());
    qToLittleEndian<quint16>(e.type, entry.data() + 2);
    qToLittleEndian<quint32>(e.count, entry.data() + 4);
    // A type 3 value is 16 bits wide and fills only the first half of the four-byte field; the
    // rest stays zero.
    if (e.type == 3)
      qToLittleEndian<quint16>(quint16(e.value), entry.data() + 8);
    else
      qToLittleEndian<quint32>(e.value, entry.data() + 8);
    ifd += entry;
  }
  // A next-directory offset of zero ends the chain after this page.
  ifd += QByteArray(4, '\0');
  t += ifd;
  // Pads up to the strip at offset 200 plus its 4 bytes: header and directory take 8 + 102 = 110
  // bytes, so 94 are added to reach 204.
  t += QByteArray(200 - t.size() + 4, '\0');
  return t;
}

QByteArray hugeGif() {
  QByteArray gif("GIF89a", 6);
  gif += QByteArray("\xff\xff\xff\xff\x00\x00\x00", 7);  // 65535 x 65535, no colour table
  // The frame repeats the huge size because the check takes width and height from the frame, not
  // from the screen.
  gif += QByteArray("\x2c\0\0\0\0\xff\xff\xff\xff\x00\x02\x02\x44\x01\x00\x3b", 17);
  return gif;
}

QByteArray hugeBmp() {
  // 14 bytes of file header and 40 of picture header; fields not set below stay zero. Only 16
  // bytes of pixels follow for 90000 x 90000.
  QByteArray bmp(54, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  qToLittleEndian<quint32>(54 + 16, bmp.data() + 2);
  qToLittleEndian<quint32>(54, bmp.data() + 10);
  qToLittleEndian<quint32>(40, bmp.data() + 14);
  qToLittleEndian<qint32>(90000, bmp.data() + 18);
  qToLittleEndian<qint32>(90000, bmp.data() + 22);
  qToLittleEndian<quint16>(1, bmp.data() + 26);
  qToLittleEndian<quint16>(24, bmp.data() + 28);
  return bmp + QByteArray(16, '\x7f');
}

struct BadInput {
  // Also used as the file's name when the bytes are written to disk.
  const char* name;
  QByteArray bytes;
  int error;
};

std::vector<BadInput> ownBadInputs() {
  // Real encoded pages, cut below so that the format is still recognised but the data ends too
  // early.
  QByteArray png, jpeg, tiff;
  saveMemory(testpages::page(8), kFormatPngStore, 8, 0, png);
  saveMemory(testpages::page(24), kFormatJpegStore, 24, 0, jpeg);
  saveMemory(testpages::page(1), kFormatTiffG4Store, 1, 0, tiff);
  QByteArray garbage(4096, '\0');
  // A fixed pattern, so a failure can be repeated. It begins 0, 138, 25, which opens no known
  // format.
  for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919) % 251);
  return {
      {"empty", QByteArray(), kImgErrFileFormat},
      {"garbage", garbage, kImgErrFileFormat},
      {"png magic only", QByteArray("\x89PNG\r\n\x1a\n", 8), kImgErrPrematureEof},
      {"truncated png", png.left(png.size() / 2), kImgErrPrematureEof},
      {"truncated jpeg header", jpeg.left(40), kImgErrPrematureEof},
      {"truncated tiff", tiff.left(64), kImgErrPrematureEof},
      {"png claiming 100000 x 100000", hugePng(), kImgErrNoMemory},
      {"tiff claiming 60000 x 60000", hugeTiff(), kImgErrNoMemory},
      {"gif claiming 65535 x 65535", hugeGif(), kImgErrNoMemory},
      {"bmp claiming 90000 x 90000", hugeBmp(), kImgErrNoMemory},
  };
}

TEST(ImageCodec, DamagedOrHostileBytesAnswerAnErrorNumber) {
  const QString dir = testsupport::makeScratchDir();
  for (const BadInput& c : ownBadInputs()) {
    SCOPED_TRACE(c.name);
    // Starts as a valid page so that the checks after each failed load can show it was not
    // touched.
    ImageBuffer kept = testpages::page(1);
    EXPECT_EQ(loadMemory(c.bytes, 0, kept), c.error);
    EXPECT_TRUE(kept.samePixels(testpages::page(1)));
    const QString path = testpages::writeFile(dir + "/" + c.name, c.bytes);
    EXPECT_EQ(loadFile(path, 0, kept), c.error);
    EXPECT_TRUE(kept.samePixels(testpages::page(1)));
  }
}

TEST(ImageCodec, FilesThatAreNotThereOrNotFiles) {
  ImageBuffer out;
  FileInfo info;
  EXPECT_EQ(loadFile(QString(), 0, out), kImgErrInvFilename);
  EXPECT_EQ(loadFile(QStringLiteral("/no/such/file.tif"), 0, out), kImgErrFileNotFound);
  EXPECT_EQ(readFileInfo(QStringLiteral("/no/such/file.tif"), 0, info), kImgErrFileNotFound);
  EXPECT_EQ(loadFile(QDir::tempPath(), 0, out), kImgErrFileOpen);
  // A pipe nobody writes to would block a reader: refused unopened.
  const QString fifo = testsupport::makeScratchDir() + QStringLiteral("/pipe.tif");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(loadFile(fifo, 0, out), kImgErrFileNotFound);
  EXPECT_EQ(readFileInfo(fifo, 0, info), kImgErrFileNotFound);
  EXPECT_EQ(loadFile(QStringLiteral("/dev/zero"), 0, out), kImgErrFileNotFound);
  // The page number is judged before the path, so a missing file still answers
  // kImgErrInvParameter.
  EXPECT_EQ(loadFile(QStringLiteral("/no/such/file.tif"), -1, out), kImgErrInvParameter);
  EXPECT_TRUE(out.isNull());
}

// A public corpus of broken images, shipped by Debian's gdk-pixbuf-tests.
const char kCorpus[] = "/usr/libexec/installed-tests/gdk-pixbuf/test-images";

TEST(ImageCodec, PublicCorpusOfBrokenImages) {
  const QDir fail(QString::fromLatin1(kCorpus) + "/fail");
  const QDir modified(QString::fromLatin1(kCorpus) + "/randomly-modified");
  // Both folders are needed, since the loop and the final count below use them together.
  if (!fail.exists() || !modified.exists()) {
    GTEST_SKIP() << "gdk-pixbuf-tests is not installed (scripts/install-deps.sh)";
  }
  // Headers that claim sizes past the limit, or give a TIFF tag twice, are
  // refused before decoding.
  const struct {
    const char* file;
    int error;
  } known[] = {
      {"bug784903-overflow-dimensions.tiff", kImgErrBadTag},
      {"bug780269.tif", kImgErrBadTag},
      {"bug793470-crasher.png", kImgErrNoMemory},
      {"invalid.4.png", kImgErrNoMemory},
      {"invalid.1.png", kImgErrCompressedData},
      {"empty-file.tga", kImgErrFileFormat},
      {"CVE-2017-2862.jpg", kImgErrCompressedData},
  };
  for (const auto& k : known) {
    ImageBuffer out;
    EXPECT_EQ(loadFile(fail.filePath(QString::fromLatin1(k.file)), 0, out), k.error) << k.file;
    EXPECT_TRUE(out.isNull());
  }
  // Every file of both folders: an image or an error number, never a crash;
  // the file and its bytes agree.
  int refused = 0;
  for (const QDir& dir : {fail, modified}) {
    for (const QString& name : dir.entryList(QDir::Files)) {
      SCOPED_TRACE(name.toStdString());
      // Declared anew for each file, so a picture from the file before cannot hide a failed load.
      ImageBuffer fromFile, fromMemory;
      const int rcFile = loadFile(dir.filePath(name), 0, fromFile);
      const int rcMemory = loadMemory(readAll(dir.filePath(name)), 0, fromMemory);
      EXPECT_TRUE(rcFile == kImgOk || rcFile >= kImgErrFailure);
      EXPECT_EQ(rcFile == kImgOk, !fromFile.isNull());
      if (rcFile == kImgOk) {
        EXPECT_TRUE(fromFile.samePixels(fromMemory));
        EXPECT_TRUE(dimensionsAllowed(fromFile.width(), fromFile.height()));
      }
      // Only success has to agree between the two ways of loading; the error numbers themselves
      // are not compared.
      EXPECT_EQ(rcMemory == kImgOk, rcFile == kImgOk);
      refused += rcFile != kImgOk ? 1 : 0;
    }
  }
  // Refusals are counted over both folders, so a file in fail that loads can be balanced by a
  // refused one in randomly-modified.
  EXPECT_GE(refused, fail.entryList(QDir::Files).size());
}

}  // namespace
