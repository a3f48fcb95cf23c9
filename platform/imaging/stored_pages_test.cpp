// Stored page bytes that an export may write as they are, and the G4 page
// appended to a multipage TIFF without being decoded.

#include "platform/imaging/stored_pages.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QFile>
#include <string>
#include <QTemporaryDir>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/multipage_writer.h"
#include "platform/imaging/test_pages.h"

using namespace imaging;

namespace {

QByteArray encoded(int bits, int format, int dpi = 200) {
  QByteArray out;
  EXPECT_EQ(saveMemory(testpages::page(bits, 300, 400, dpi), format, 0, 0, out), 0);
  return out;
}

// An Exif segment (an empty directory) right after the start of image.
QByteArray withExif(const QByteArray& jpeg) {
  const QByteArray exif("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20);
  QByteArray segment("\xFF\xE1", 2);
  segment.append(char(0)).append(char(exif.size() + 2)).append(exif);
  return jpeg.left(2) + segment + jpeg.mid(2);
}

// The JFIF resolution unit changed (0 none, 2 dots per centimetre).
QByteArray withJfifUnit(QByteArray jpeg, char unit) {
  const qsizetype at = jpeg.indexOf(QByteArray("JFIF\0", 5));
  if (at > 0) jpeg[at + 7] = unit;
  return jpeg;
}

QByteArray twoPageTiff(const QString& path) {
  ImageHolder page;
  page.setImage(testpages::page(1, 300, 400, 200));
  EXPECT_EQ(page.ImgSave(path, kFormatTiffG4File, 1, 0, 1), 0);
  EXPECT_EQ(page.ImgSave(path, kFormatTiffG4File, 1, 0, 1), 0);
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(StoredPages, OnlyWhatASaveWouldWriteTheSameWayIsCopied) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray grey = encoded(8, kFormatJpegStore);
  const struct {
    const char* what;
    QByteArray bytes;
    StoredPageKind kind;
    int bits;
  } cases[] = {
      {"grey JPEG", grey, StoredPageKind::Jpeg, 8},
      {"colour JPEG", encoded(24, kFormatJpegStore), StoredPageKind::Jpeg, 24},
      {"G4 page", encoded(1, kFormatTiffG4Store), StoredPageKind::G4Tiff, 1},
      {"JPEG cut short", grey.left(grey.size() - 40), StoredPageKind::Other, 0},
      {"JPEG with Exif", withExif(grey), StoredPageKind::Other, 0},
      {"JPEG without a resolution", withJfifUnit(grey, 0), StoredPageKind::Other, 0},
      {"JPEG in dots per centimetre", withJfifUnit(grey, 2), StoredPageKind::Other, 0},
      {"LZW TIFF", encoded(8, kFormatTiffFile), StoredPageKind::Other, 0},
      {"PNG", encoded(1, kFormatPngStore), StoredPageKind::Other, 0},
      {"two G4 pages", twoPageTiff(dir.filePath("two.tif")), StoredPageKind::Other, 0},
      {"G4 cut short", encoded(1, kFormatTiffG4Store).left(60), StoredPageKind::Other, 0},
      {"start of image only", QByteArray("\xFF\xD8\xFF\xD9", 4), StoredPageKind::Other, 0},
      {"nothing", QByteArray(), StoredPageKind::Other, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.bytes.isEmpty() && c.kind != StoredPageKind::Other);
    const StoredPageInfo info = InspectStoredPage(c.bytes);
    EXPECT_EQ(info.kind, c.kind);
    if (c.kind != StoredPageKind::Other) {
      EXPECT_EQ(info.bits, c.bits);
    }
  }
}

// The PNG of a held image: equal bytes, equal pixels and resolution.
QByteArray png(ImageHolder& image) {
  QByteArray out;
  EXPECT_EQ(image.ImgSaveMemory(out, kFormatPngStore, 0, 0), 0);
  return out;
}

struct TiffPageTags {
  std::uint16_t compression = 0;
  float xres = 0;
  float yres = 0;
};

std::vector<TiffPageTags> tagsOf(const QString& path) {
  std::vector<TiffPageTags> pages;
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (tif == nullptr) return pages;
  do {
    TiffPageTags t;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.compression);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &t.xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &t.yres);
    pages.push_back(t);
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return pages;
}

// A stored G4 page goes into the file as it is, after a decoded page and
// first of all; it reads back as the stored page, G4 at its resolution. A
// page that cannot be copied changes nothing of the file.
TEST(StoredPages, AG4PageIsAppendedWithoutDecoding) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray stored;
  {
    ImageHolder page;
    page.setImage(testpages::page(1, 640, 480, 300));
    ASSERT_EQ(page.ImgSaveMemory(stored, kFormatTiffG4Store, 1, 0), 0);
  }
  ImageHolder grey;
  grey.setImage(testpages::page(8, 300, 400, 150));
  ImageHolder fromStore;
  ASSERT_EQ(fromStore.ImgLoadMemory(stored), 0);

  // 'S' a stored page, 'D' a decoded one, 'x' bytes that are no page.
  for (const std::string order : {"SxS", "DSxS", "SDS"}) {
    SCOPED_TRACE(order);
    const QString target = dir.filePath(QString::fromStdString(order) + ".tif");
    MultipageTiffWriter writer(target);
    ASSERT_TRUE(writer.Open());
    for (const char step : order) {
      if (step == 'D') {
        ASSERT_EQ(writer.Append(grey, kFormatTiffFile, 8, 0), 0);
      } else if (step == 'S') {
        ASSERT_EQ(writer.AppendStored(stored), 0);
      } else {
        EXPECT_EQ(writer.AppendStored(QByteArray("II*\0garbage", 11)), kImgErrFileFormat);
      }
    }
    const int pages = int(order.size()) - (order.find('x') != std::string::npos ? 1 : 0);
    EXPECT_EQ(writer.PagesWritten(), pages);
    ASSERT_EQ(writer.Publish(), target);

    const std::vector<TiffPageTags> tags = tagsOf(target);
    ASSERT_EQ(int(tags.size()), pages);
    const std::string kept = QString::fromStdString(order).remove('x').toStdString();
    for (int k = 0; k < pages; ++k) {
      SCOPED_TRACE(k);
      if (kept[size_t(k)] == 'D') {
        ImageHolder back;
        ASSERT_EQ(back.ImgLoadFile(target, 0, k + 1, 1), 0);
        EXPECT_EQ(back.ImgWidth(), 300);
        EXPECT_EQ(back.ImgBits(), 8);
        continue;
      }
      EXPECT_EQ(tags[size_t(k)].compression, COMPRESSION_CCITTFAX4);
      EXPECT_EQ(tags[size_t(k)].xres, 300.0f);
      EXPECT_EQ(tags[size_t(k)].yres, 300.0f);
      ImageHolder back;
      ASSERT_EQ(back.ImgLoadFile(target, 0, k + 1, 1), 0);
      EXPECT_EQ(back.ImgBits(), 1);
      EXPECT_EQ(back.ImgXResolution(), 300);
      EXPECT_EQ(png(back), png(fromStore));
    }
  }
}

}  // namespace
