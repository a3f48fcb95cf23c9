// A TIFF page's JPEG strips are refused from the header at the scan where
// libtiff's JPEG codec stops them (its 100th, or the number the
// environment's LIBTIFF_JPEG_MAX_ALLOWED_SCAN_NUMBER sets), exactly where
// libtiff itself, reading the same file, fails; a JPEG file keeps its own
// limit of 100 scans.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QByteArray>
#include <optional>
#include <vector>

#include "platform/imaging/byte_source.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"
#include "platform/imaging/test_size_claims.h"
#include "platform/imaging/test_tiff_files.h"
#include "platform/imaging/tiff_stream.h"
#include "testsupport/test_environment.h"

using namespace imaging;

namespace {

constexpr char kLimit[] = "LIBTIFF_JPEG_MAX_ALLOWED_SCAN_NUMBER";

// The environment's limit for the length of a scope, as it was afterwards.
class ScanLimit {
 public:
  explicit ScanLimit(const std::optional<QByteArray>& value) {
    if (qEnvironmentVariableIsSet(kLimit)) before_ = qgetenv(kLimit);
    if (value) {
      qputenv(kLimit, *value);
    } else {
      qunsetenv(kLimit);
    }
  }
  ~ScanLimit() {
    if (before_) {
      qputenv(kLimit, *before_);
    } else {
      qunsetenv(kLimit);
    }
  }
  ScanLimit(const ScanLimit&) = delete;
  ScanLimit& operator=(const ScanLimit&) = delete;

 private:
  std::optional<QByteArray> before_;
};

QByteArray stripOfScans(int scans) {
  return testclaims::tiffOfJpegStrip(testtiff::colourJpegOfScans(scans, 64, 48), 64, 48, 3);
}

// libtiff alone reading the page, as the strip decoder does with colour.
bool libtiffReads(const QByteArray& tiff) {
  const ByteSource source(reinterpret_cast<const unsigned char*>(tiff.constData()), tiff.size());
  TiffStream stream{&source};
  const TiffPtr tif = openTiffStream(stream);
  std::vector<std::uint32_t> raster(64 * 48);
  return tif && TIFFReadRGBAImageOriented(tif.get(), 64, 48, raster.data(), ORIENTATION_TOPLEFT, 1);
}

TEST(TiffJpegStrips, RefusedFromTheHeaderWhereLibtiffStopsThem) {
  const QString dir = testsupport::makeScratchDir();
  const struct {
    const char* name;
    std::optional<QByteArray> set;
    std::vector<int> reads, stops;  // scans a strip may have, and may not
  } cases[] = {
      {"unset", std::nullopt, {3, 99}, {100, 128}},  {"12", QByteArray("12"), {3, 11}, {12, 100}},
      {"120", QByteArray("120"), {100, 119}, {120}}, {"1", QByteArray("1"), {}, {3}},
      {"not a number", QByteArray("many"), {}, {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScanLimit limit(c.set);
    for (const bool reads : {true, false}) {
      for (const int scans : reads ? c.reads : c.stops) {
        SCOPED_TRACE(scans);
        const QByteArray tiff = stripOfScans(scans);
        ASSERT_FALSE(tiff.isEmpty());
        EXPECT_EQ(libtiffReads(tiff), reads);
        FileInfo info;
        EXPECT_EQ(readFileInfo(testpages::writeFile(dir + "/strip.tif", tiff), 0, info),
                  reads ? kImgOk : kImgErrCompressedData);
        ImageBuffer loaded;
        EXPECT_EQ(loadMemory(tiff, 0, loaded), reads ? kImgOk : kImgErrCompressedData);
      }
    }
    // A JPEG file's own decoder has no such limit: its check keeps 100.
    ImageBuffer loaded;
    EXPECT_EQ(loadMemory(testtiff::colourJpegOfScans(100, 64, 48), 0, loaded), kImgOk);
    EXPECT_EQ(loadMemory(testtiff::colourJpegOfScans(101, 64, 48), 0, loaded),
              kImgErrCompressedData);
  }
}

}  // namespace
