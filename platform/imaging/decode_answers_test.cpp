// What a user's files meet: 16-bit grey pages load as 8-bit grey, and files
// cut short, damaged or too large are answered by the error number that
// says which, while only a file the control cannot read at all is
// "unsupported" (kImgErrFileFormat).

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <tiffio.h>

#include <QFile>
#include <QtEndian>
#include <functional>
#include <vector>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"
#include "testsupport/test_environment.h"

using namespace imaging;

namespace {

using testpages::fromLept;

// A 16-bit grey page whose every sample differs in both bytes.
using Sample = std::function<quint16(int, int)>;
// The caller owns the returned Pix and has to destroy it.
PIX* sixteenBitPage(int w, int h, const Sample& sample) {
  PIX* pix = pixCreate(w, h, 16);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pixSetPixel(pix, x, y, sample(x, y));
  }
  return pix;
}

// Count of pixels whose grey value is not the sample's most significant byte.
int wrongPixels(const ImageBuffer& image, const Sample& sample) {
  // The picture is brought to one byte a pixel first, so that a scan line can be indexed by x
  // whatever format toQImage gives.
  const QImage picture = image.toQImage().convertToFormat(QImage::Format_Grayscale8);
  int wrong = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const uchar* line = picture.constScanLine(y);
    // The shift binds tighter than the comparison, so the top byte of the sample is what the pixel
    // is held against.
    for (int x = 0; x < picture.width(); ++x) wrong += line[x] != sample(x, y) >> 8;
  }
  return wrong;
}

TEST(SixteenBitGrey, MultipageLzwTiffAndPngLoadAsTheMostSignificantByte) {
  const QString dir = testsupport::makeScratchDir();
  constexpr int W = 64, H = 40;
  // The values tell taking the top byte from scaling: at (1, 0) the sample is 997, whose top byte
  // is 3, where 997 / 257 would round to 4.
  const Sample first = [](int x, int y) { return quint16((x * 997 + y * 1311) & 0xffff); };
  // A different formula, so that a reader returning the wrong page fails the pixel count.
  const Sample second = [](int x, int y) {
    return quint16(0xffff - ((x * 523 + y * 2711) & 0xffff));
  };
  PIX* one = sixteenBitPage(W, H, first);
  PIX* two = sixteenBitPage(W, H, second);
  // Two LZW pages of 16-bit grey, as ImageMagick writes grey pages.
  const QString tiff = dir + "/grey16.tif";
  const QByteArray name = QFile::encodeName(tiff);
  // "w" starts the file and "a" adds a second directory to it, so the order of these two calls
  // makes `one` page 1 and `two` page 2.
  ASSERT_EQ(pixWriteTiff(name.constData(), one, IFF_TIFF_LZW, "w"), 0);
  ASSERT_EQ(pixWriteTiff(name.constData(), two, IFF_TIFF_LZW, "a"), 0);
  l_uint8* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(pixWriteMemPng(&data, &size, one, 0.0f), 0);
  const QByteArray png = fromLept(data, size);
  pixDestroy(&one);
  pixDestroy(&two);
  QFile file(tiff);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray tiffBytes = file.readAll();
  // The bit depth and colour type follow the width and height in a PNG's first chunk. Had the
  // writer reduced the page to 8 bits, the PNG part below would prove nothing.
  ASSERT_EQ(png.mid(24, 2), QByteArray("\x10\x00", 2));  // 16 bits, grey

  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    const Sample& sample = page == 1 ? first : second;
    FileInfo info;
    ASSERT_EQ(readFileInfo(tiff, page, info), kImgOk);
    EXPECT_EQ(info.pageCount, 2);
    EXPECT_EQ(info.bitsPerPixel, 8);
    EXPECT_EQ(QSize(info.width, info.height), QSize(W, H));
    ImageBuffer fromFile, fromMemory;
    ASSERT_EQ(loadFile(tiff, page, fromFile), kImgOk);
    ASSERT_EQ(loadMemory(tiffBytes, page, fromMemory), kImgOk);
    EXPECT_EQ(fromFile.bitsPerPixel(), 8);
    EXPECT_TRUE(fromFile.isGreyscale());
    EXPECT_EQ(wrongPixels(fromFile, sample), 0);
    EXPECT_TRUE(fromFile.samePixels(fromMemory));
  }
  ImageBuffer fromPng;
  ASSERT_EQ(loadMemory(png, 0, fromPng), kImgOk);
  EXPECT_EQ(fromPng.bitsPerPixel(), 8);
  EXPECT_TRUE(fromPng.isGreyscale());
  EXPECT_EQ(wrongPixels(fromPng, first), 0);
}

// Pages of 16-bit grey with an alpha sample, as ImageMagick writes grey
// pages: LZW with the horizontal predictor, contiguous or separate planes;
// or without alpha, stored white-is-zero.
struct GreyPage {
  // The tests fill this by position, so the order of the fields matters.
  int samples = 2;
  int planar = PLANARCONFIG_CONTIG;
  int photometric = PHOTOMETRIC_MINISBLACK;
  Sample grey;
  Sample alpha;  // unused for one sample
};

bool writeGrey16Tiff(const QString& path, int w, int h, const std::vector<GreyPage>& pages) {
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tif) return false;
  bool ok = true;
  for (const GreyPage& page : pages) {
    // The tags belong to the directory being built, and TIFFWriteDirectory begins a new one, so
    // each page sets them again, ahead of its first scanline.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, page.planar);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // libtiff knows the predictor tag only once a compression that uses it is chosen, so this has
    // to follow the line above.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // A strip height that does not divide the page: 30 rows make four strips of 7 and a last one
    // of 2.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 7);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 150.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 150.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (page.samples == 2) {
      const std::uint16_t kind[] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kind);
    }
    // Separate planes take a pass each, all grey rows and then all alpha rows. Otherwise one pass
    // writes the samples side by side: a row 50 wide holds 100 values, against 50 in each separate
    // row.
    const bool separate = page.samples == 2 && page.planar == PLANARCONFIG_SEPARATE;
    for (int plane = 0; plane < (separate ? 2 : 1); ++plane) {
      for (int y = 0; y < h; ++y) {
        std::vector<std::uint16_t> row;
        for (int x = 0; x < w; ++x) {
          if (!separate || plane == 0) row.push_back(page.grey(x, y));
          if (page.samples == 2 && (!separate || plane == 1)) row.push_back(page.alpha(x, y));
        }
        // Once a write fails, ok stops the later ones, but the loops still run out so that the
        // file gets closed.
        ok = ok && TIFFWriteScanline(tif, row.data(), std::uint32_t(y), std::uint16_t(plane)) >= 0;
      }
    }
    ok = ok && TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return ok;
}

// A grey sample's most significant byte laid on white by its alpha's.
int onWhite(int grey, int alpha) { return (grey * alpha + 255 * (255 - alpha) + 127) / 255; }

TEST(SixteenBitGrey, PagesWithAlphaOrWhiteIsZeroReadAsGrey) {
  const QString dir = testsupport::makeScratchDir();
  constexpr int W = 50, H = 30;
  const Sample grey = [](int x, int y) { return quint16((x * 1283 + y * 2087) & 0xffff); };
  // Opaque but for a half-transparent band and a clear corner.
  const Sample alpha = [](int x, int y) {
    return quint16(y >= 10 && y < 20 ? 0x80ff : x < 5 && y < 5 ? 0x00ff : 0xffff);
  };
  const Sample second = [](int x, int y) {
    return quint16(0xffff - ((x * 331 + y * 4001) & 0xffff));
  };
  const QString path = dir + "/grey-alpha.tif";
  ASSERT_TRUE(writeGrey16Tiff(path, W, H,
                              {{2, PLANARCONFIG_CONTIG, PHOTOMETRIC_MINISBLACK, grey, alpha},
                               {2, PLANARCONFIG_SEPARATE, PHOTOMETRIC_MINISBLACK, second, alpha},
                               {1, PLANARCONFIG_CONTIG, PHOTOMETRIC_MINISWHITE, grey, {}}}));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // One rule for each page, in the order written. On white, a grey of 100 under an alpha of 128
  // gives (12800 + 32385 + 127) / 255 = 177. On the white-is-zero page, 0x0503 at (1, 0) has the
  // top byte 5 and so reads as 250.
  const std::function<int(int, int)> expected[] = {
      [&](int x, int y) { return onWhite(grey(x, y) >> 8, alpha(x, y) >> 8); },
      [&](int x, int y) { return onWhite(second(x, y) >> 8, alpha(x, y) >> 8); },
      [&](int x, int y) { return 255 - (grey(x, y) >> 8); },
  };
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    FileInfo info;
    ASSERT_EQ(readFileInfo(path, page, info), kImgOk);
    EXPECT_EQ(info.pageCount, 3);
    EXPECT_EQ(info.bitsPerPixel, 8);
    EXPECT_EQ(info.xResolution, 150);
    ImageBuffer fromFile, fromMemory;
    ASSERT_EQ(loadFile(path, page, fromFile), kImgOk);
    ASSERT_EQ(loadMemory(bytes, page, fromMemory), kImgOk);
    EXPECT_TRUE(fromFile.samePixels(fromMemory));
    EXPECT_EQ(fromFile.bitsPerPixel(), 8);
    EXPECT_TRUE(fromFile.isGreyscale());
    EXPECT_EQ(fromFile.xResolution(), 150);
    const QImage picture = fromFile.toQImage().convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(picture.size(), QSize(W, H));
    int wrong = 0;
    for (int y = 0; y < H; ++y) {
      // Pages count from 1, the rules from 0.
      for (int x = 0; x < W; ++x) wrong += picture.constScanLine(y)[x] != expected[page - 1](x, y);
    }
    EXPECT_EQ(wrong, 0);
  }
  // Cut in its last page's strips: that page is cut short, the first loads.
  QByteArray cut = bytes;
  ImageBuffer loaded;
  // Both loads get the same cut bytes, so the answer has to depend on the page asked for and not
  // on the file as a whole.
  EXPECT_EQ(loadMemory(cut.left(cut.size() * 2 / 3), 1, loaded), kImgOk);
  EXPECT_EQ(loadMemory(cut.left(cut.size() * 2 / 3), 3, loaded), kImgErrPrematureEof);
}

// The pages read through libtiff, cut at every length and changed byte by
// byte: an image or an error number, never a crash (run under the
// sanitizers too).
TEST(SixteenBitGrey, DamagedPagesAnswerAnImageOrAnError) {
  // The pages are tiny because the loops below load the file eight times for each of its bytes:
  // four values, two pages.
  const QString path = testsupport::makeScratchDir() + "/damaged.tif";
  // The largest sample, at (8, 4), is 33200, so nothing wraps here.
  const Sample grey = [](int x, int y) { return quint16(x * 4000 + y * 300); };
  const Sample alpha = [](int x, int) { return quint16(x < 3 ? 0x4000 : 0xffff); };
  ASSERT_TRUE(writeGrey16Tiff(path, 9, 5,
                              {{2, PLANARCONFIG_CONTIG, PHOTOMETRIC_MINISBLACK, grey, alpha},
                               {2, PLANARCONFIG_SEPARATE, PHOTOMETRIC_MINISBLACK, grey, alpha}}));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  int images = 0, errors = 0;
  // Counts the outcome for both pages. The buffer is new for each load, so a null one after an
  // error shows that no part of a picture was handed out.
  auto tally = [&](const QByteArray& changed) {
    for (int page : {1, 2}) {
      ImageBuffer loaded;
      const int rc = loadMemory(changed, page, loaded);
      EXPECT_TRUE(rc == kImgOk || rc >= kImgErrFailure);
      EXPECT_EQ(rc == kImgOk, !loaded.isNull());
      (rc == kImgOk ? images : errors) += 1;
    }
  };
  // The cuts go in steps of three bytes, starting from an empty array.
  for (qsizetype n = 0; n < bytes.size(); n += 3) tally(bytes.left(n));
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    for (const char value : {'\x00', '\x01', '\x80', '\xff'}) {
      // Starts from the whole file again, so that only one byte differs at a time.
      QByteArray changed = bytes;
      changed[i] = value;
      tally(changed);
    }
  }
  // Both outcomes have to turn up; if the undamaged parts were refused as well, the checks in
  // tally would still pass.
  EXPECT_GT(images, 0);
  EXPECT_GT(errors, 0);
}

// Writes in place, so the array must already reach at + 2 bytes.
void putU16(QByteArray& b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }

// A one-page little-endian TIFF of 16-bit grey whose single uncompressed
// strip holds `stripBytes`.
QByteArray sixteenBitTiff(quint32 w, quint32 h, quint32 stripBytes) {
  // The length is given because the header contains zero bytes, at which a plain C string would
  // end. Its last four bytes place the directory at offset 8.
  QByteArray t("II*\0\x08\0\0\0", 8);
  // Each entry is tag, type and value, in ascending order of tag as TIFF asks. The strip's offset
  // of 200 has to match the padding below.
  const quint32 entries[][3] = {{256, 4, w}, {257, 4, h}, {258, 3, 16},
                                {259, 3, 1}, {262, 3, 1}, {273, 4, 200},
                                {277, 3, 1}, {278, 4, h}, {279, 4, stripBytes}};
  QByteArray ifd(2, '\0');
  putU16(ifd, 0, quint16(std::size(entries)));
  for (const auto& e : entries) {
    QByteArray entry(12, '\0');
    putU16(entry, 0, quint16(e[0]));
    putU16(entry, 2, quint16(e[1]));
    qToLittleEndian<quint32>(1, entry.data() + 4);
    // Written as 32 bits for the 16-bit type too: in little-endian order the value then sits in
    // the first two bytes, where a reader looks for it.
    qToLittleEndian<quint32>(e[2], entry.data() + 8);
    ifd += entry;
  }
  t += ifd + QByteArray(4, '\0');
  // Header, count, nine entries and the end mark take 8 + 2 + 108 + 4 = 122 bytes, so 78 are
  // added. There is room for 15 entries before the size here would turn negative.
  t += QByteArray(200 - t.size(), '\0');
  return t + QByteArray(qsizetype(stripBytes), '\x40');
}

TEST(SixteenBitGrey, SameLimitsAndChecksAsOtherDepths) {
  ImageBuffer loaded;
  // This picture stays in `loaded` through the failing loads that follow, and the last check
  // relies on it.
  EXPECT_EQ(loadMemory(sixteenBitTiff(30, 20, 30 * 20 * 2), 0, loaded), kImgOk);
  // The strip is filled with 0x40, so each sample is 0x4040 and its top byte 0x40.
  EXPECT_EQ(testpages::greyAt(loaded, 3, 3), 0x40);
  // Half its rows: cut short.
  EXPECT_EQ(loadMemory(sixteenBitTiff(3000, 2000, 3000 * 1000 * 2), 0, loaded),
            kImgErrPrematureEof);
  // Past the pixel limit, whatever the data.
  EXPECT_EQ(loadMemory(sixteenBitTiff(100'000, 2000, 16), 0, loaded), kImgErrNoMemory);
  EXPECT_EQ(loaded.size(), QSize(30, 20));  // untouched by the failures
}

// A text page's bytes in a format, by the control's own writer.
QByteArray saved(int bits, int format) {
  QByteArray bytes;
  // An EXPECT, since gtest's ASSERT macros return without a value and do not compile in a function
  // that returns one.
  EXPECT_EQ(saveMemory(testpages::page(bits), format, bits, -2, bytes), kImgOk);
  return bytes;
}

TEST(DecodeAnswers, CutDamagedAndOversizedFilesSayWhatHappened) {
  const QString dir = testsupport::makeScratchDir();
  const QByteArray jpeg = saved(24, kFormatJpegFile);
  const QByteArray tiff = saved(8, kFormatTiffFile);
  const QByteArray png = saved(8, kFormatPngStore);
  // left() gives back the whole array when asked for more than it holds, so the cuts to 5000 and
  // 60000 bytes below need files longer than that.
  ASSERT_GT(jpeg.size(), 5000);
  ASSERT_GT(tiff.size(), 60000);
  QByteArray hugePng = png;
  // Width and height lie at bytes 16 and 20 of a PNG. The chunk's checksum is not redone, so the
  // expected kImgErrNoMemory holds only while the size is judged ahead of it.
  qToBigEndian<quint32>(100'000, hugePng.data() + 16);
  qToBigEndian<quint32>(100'000, hugePng.data() + 20);
  QByteArray tiffDataCut = sixteenBitTiff(300, 200, 300 * 200 * 2);
  // The directory stands in front of the strip and survives; only the strip's last 1000 of 120000
  // bytes are gone.
  tiffDataCut.chop(1000);
  QByteArray jpegBroken = jpeg;
  jpegBroken[2] = 0x00;  // the first marker is no marker
  const struct {
    const char* name;
    QByteArray bytes;
    int error;
  } cases[] = {
      {"jpeg cut to 5000 bytes", jpeg.left(5000), kImgErrPrematureEof},
      {"jpeg without its end marker", jpeg.left(jpeg.size() - 2), kImgErrPrematureEof},
      {"tiff cut to 60000 bytes, its directory lost", tiff.left(60000), kImgErrPrematureEof},
      {"tiff whose strip runs past the end", tiffDataCut, kImgErrPrematureEof},
      {"png cut in its image data", png.left(png.size() / 2), kImgErrPrematureEof},
      {"png claiming 100000 x 100000", hugePng, kImgErrNoMemory},
      {"pbm of 30000 x 30000", QByteArray("P4\n30000 30000\n") + QByteArray(4096, '\0'),
       kImgErrNoMemory},
      {"pgm cut in its header", QByteArray("P5\n# a grey page\n300 2"), kImgErrPrematureEof},
      {"jpeg whose markers are broken", jpegBroken, kImgErrCompressedData},
      {"no image at all", QByteArray(300, '\x01'), kImgErrFileFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = testpages::writeFile(dir + "/case", c.bytes);
    FileInfo info;
    // Reading the information must already give the error that the two loads give, so a caller
    // learns of the damage before decoding.
    EXPECT_EQ(readFileInfo(path, 0, info), c.error);
    ImageBuffer loaded;
    EXPECT_EQ(loadFile(path, 0, loaded), c.error);
    EXPECT_EQ(loadMemory(c.bytes, 0, loaded), c.error);
    // Neither failed load may have left a picture behind.
    EXPECT_TRUE(loaded.isNull());
  }
  // The whole files load.
  for (const QByteArray& whole : {jpeg, tiff, png}) {
    // Shows that the errors above come from the damage and not from the files it was done to.
    ImageBuffer loaded;
    EXPECT_EQ(loadMemory(whole, 0, loaded), kImgOk);
  }
}

}  // namespace
