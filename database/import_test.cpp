// Importing files as new documents.

#include <gtest/gtest.h>
#include <algorithm>
#include <sys/stat.h>
#include <utility>

#include <QDir>
#include <QFile>
#include <QImage>

#include "database/dao_session.h"
#include "database/import_preparation.h"
#include "database/main_store.h"
#include "database/test_archive.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/ecf_import_state.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/test_log.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_control.h"
#include "testsupport/child_test.h"
#include "testsupport/data_limit.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::MessageBoxAnswerer;

class ImportTest : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    storetest::ArchiveTest::SetUp();
    openArchive();
    files_ = testsupport::makeScratchDir("files");
    folder_id_ = addRow("Inbox", 0, true);
    database::MainStoreNeighbours n;
    n.lMain = &lMain_;
    n.getParent = [this] { return folder_id_; };
    n.resetDtFields = [this] { ++dtReset_; };
    n.invertImages = [this] { return invert_; };
    store_ = std::make_unique<database::MainStore>(n);
  }
  void TearDown() override {
    g_bEcfMode = false;
    storetest::ArchiveTest::TearDown();
  }
  qint32 import(const QString& file, const QString& name, int page) {
    return store_->DBSavePicture(file, name, "w1", "", "", "", "", "1234 AB", "", "notes", false,
                                 page, -1);
  }
  // A TIFF of one page per width, each 40 pixels high.
  QString writeTiff(const QString& name, const std::vector<int>& widths, int yDpi = 100) {
    const QString path = files_ + "/" + name;
    for (const int width : widths) {
      imaging::ImageHolder holder;
      holder.ImgCreate(width, 40, 1);
      imaging::ImageBuffer image = holder.image();
      image.setResolution(200, yDpi);
      holder.setImage(image);
      EXPECT_EQ(holder.ImgSave(path, imaging::kFormatTiffFile, 1, 0, 1), 0);
    }
    return path;
  }
  QString writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(files_ + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  QVariantMap row(qint32 id) {
    dao::Recordset rs = g_dbMain.openRecordset("SELECT * FROM FOLDERS WHERE ID = ?1", {id});
    QVariantMap out;
    if (rs.eof()) return out;
    for (const char* f :
         {"NAME", "TEMPLATE1", "PAGE", "PARENT", "DATABASEID", "WORD1", "POSTAL", "DATE"}) {
      out[f] = rs.value(f);
    }
    return out;
  }
  qint64 pictureRows() {
    // No sub database yet: nothing was ever assigned one.
    if (g_sOpenSubDatabase.isEmpty()) return 0;
    dao::Database db = dao::Database::open(g_sOpenSubDatabase, false, false, storetest::version5());
    dao::Recordset rs = db.openRecordset("SELECT ID FROM PICTURES");
    qint64 n = 0;
    for (; !rs.eof(); rs.moveNext()) ++n;
    return n;
  }

  QByteArray storedPicture(qint32 id) {
    dao::Database db = dao::Database::open(g_sOpenSubDatabase, false, false, storetest::version5());
    dao::Recordset rs = db.openRecordset("SELECT PICTURE FROM PICTURES WHERE ID = ?1", {id});
    return rs.eof() ? QByteArray() : rs.value("PICTURE").toByteArray();
  }

  imaging::ImagingControl lMain_;
  bool invert_ = false;
  QString files_;
  qint32 folder_id_ = 0;
  int dtReset_ = 0;
  std::unique_ptr<database::MainStore> store_;
};

TEST_F(ImportTest, AThreePageFileBecomesOneMultipageDocument) {
  const QString tiff = writeTiff("pages.tif", {100, 120, 140});
  const qint32 p1 = import(tiff, "Scan", 1);
  const qint32 p2 = import(tiff, "Scan", 2);
  const qint32 p3 = import(tiff, "Scan", 3);
  ASSERT_GT(p1, 0);
  ASSERT_GT(p2, 0);
  ASSERT_GT(p3, 0);
  EXPECT_EQ(row(p1)["NAME"], "Scan");
  EXPECT_EQ(row(p1)["TEMPLATE1"], "MP[Scan - 001]");
  EXPECT_EQ(row(p1)["PAGE"], 1);
  EXPECT_EQ(row(p2)["NAME"], "Scan - 002");
  EXPECT_EQ(row(p2)["TEMPLATE1"], QString("MC%1").arg(p1));
  EXPECT_EQ(row(p3)["NAME"], "Scan - 003");
  EXPECT_EQ(row(p3)["PAGE"], 3);
  EXPECT_EQ(row(p3)["PARENT"], folder_id_);
  EXPECT_EQ(row(p3)["WORD1"], "w1");
  EXPECT_EQ(row(p3)["POSTAL"], "1234 AB");
  EXPECT_TRUE(row(p3)["DATE"].isNull());
  EXPECT_GT(row(p3)["DATABASEID"].toInt(), 0);
  EXPECT_EQ(store_->MultipageHeadId(), p1);
  EXPECT_EQ(dtReset_, 3);
  // Each page's own image was stored.
  imaging::ImageHolder back;
  ASSERT_TRUE(store_->LoadPicture(p3));
  EXPECT_EQ(lMain_.ImgWidth(), 140);

  // A single page ends the multipage document: a page 2 after it stays plain.
  const qint32 single = import(tiff, "Single", 0);
  EXPECT_TRUE(row(single)["TEMPLATE1"].isNull());
  EXPECT_EQ(store_->MultipageHeadId(), 0);
  const qint32 orphan = import(tiff, "Orphan", 2);
  EXPECT_TRUE(row(orphan)["TEMPLATE1"].isNull());
  EXPECT_EQ(row(orphan)["PAGE"], 1);  // the column's default

  const QString longName(60, 'x');
  const qint32 l1 = import(tiff, longName + "A", 1);
  const qint32 l2 = import(tiff, longName + "A", 2);
  EXPECT_EQ(row(l1)["NAME"], QString(50, 'x'));
  EXPECT_EQ(row(l2)["NAME"], (longName + "A - 002").right(50));
  EXPECT_EQ(row(l1)["TEMPLATE1"].toString().size(), 50);
}

// The pages of a file the check passed take their numbers in runs: page
// by page in order, one document whatever the run's end, and numbers a
// dropped document left unused are never handed out again.
TEST_F(ImportTest, AManyPageFileTakesItsNumbersInRunsInPageOrder) {
  std::vector<int> widths(300);
  for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = 8 + int(i % 7);
  const QString tiff = writeTiff("many.tif", widths);
  const int pages = int(widths.size());
  ASSERT_TRUE(store_->PagesImportable(tiff, pages));
  store_->BeginImportDocument();
  QList<qint32> ids;
  for (int p = 1; p <= pages; ++p) ids << import(tiff, "Many", p);
  store_->EndImportDocument();
  ASSERT_EQ(ids.size(), pages);
  for (int p = 1; p <= pages; ++p) {
    SCOPED_TRACE(p);
    ASSERT_GT(ids[p - 1], p > 1 ? ids[p - 2] : 0);
    const QVariantMap r = row(ids[p - 1]);
    ASSERT_EQ(r["PAGE"], p);
    ASSERT_EQ(r["TEMPLATE1"],
              p == 1 ? QVariant("MP[Many - 001]") : QVariant(QString("MC%1").arg(ids[0])));
  }
  ASSERT_TRUE(store_->LoadPicture(ids[pages - 1]));
  EXPECT_EQ(lMain_.ImgWidth(), widths.back());

  // A document dropped after two pages of a file of three: the numbers
  // taken for it stay unused, and a single page after it takes a new one.
  const QString three = writeTiff("three.tif", {100, 120, 140});
  ASSERT_TRUE(store_->PagesImportable(three, 3));
  store_->BeginImportDocument();
  const qint32 first = import(three, "Dropped", 1);
  const qint32 second = import(three, "Dropped", 2);
  store_->DropImportDocument();
  ASSERT_GT(second, first);
  EXPECT_TRUE(row(first).isEmpty());
  EXPECT_TRUE(row(second).isEmpty());
  const qint32 single = import(three, "Single", 0);
  EXPECT_GT(single, second + 1);
  EXPECT_TRUE(row(single)["TEMPLATE1"].isNull());
}

TEST_F(ImportTest, FaxPagesAreDoubledOnlyFromTiffFiles) {
  const QString fax = writeTiff("fax.tiff", {100}, 98);
  const qint32 id = import(fax, "Fax", 0);
  ASSERT_GT(id, 0);
  EXPECT_EQ(lMain_.ImgHeight(), 80);
  imaging::ImageHolder png;
  png.ImgCreate(100, 40, 1);
  imaging::ImageBuffer image = png.image();
  image.setResolution(200, 98);
  png.setImage(image);
  ASSERT_EQ(png.ImgSave(files_ + "/fax.png", imaging::kFormatPngStore, 1, 0, 0), 0);
  ASSERT_GT(import(files_ + "/fax.png", "Fax", 0), 0);
  EXPECT_EQ(lMain_.ImgHeight(), 40);
}

// A JPEG page that is stored as it came is the file itself: no second
// loss, and the stored bytes load as the very page the import loaded. An
// inverted page is a new image and is encoded for the store.
TEST_F(ImportTest, JpegPagesAreStoredAsTheirFileUnlessChanged) {
  QImage picture(300, 200, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
  const struct {
    const char* file;
    QImage::Format format;
    int bits;
    bool invert;
  } cases[] = {{"colour.jpg", QImage::Format_RGB32, 24, false},
               {"grey.jpg", QImage::Format_Grayscale8, 8, false},
               {"inverted.jpg", QImage::Format_Grayscale8, 8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = files_ + "/" + c.file;
    {
      imaging::ImageHolder holder;
      holder.setImage(imaging::ImageBuffer::fromQImage(picture.convertToFormat(c.format)));
      ASSERT_EQ(holder.ImgSave(path, imaging::kFormatJpegFile, c.bits, 75, 0), 0);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    invert_ = c.invert;
    const qint32 id = import(path, "Photo", 0);
    ASSERT_GT(id, 0);
    const QImage imported = lMain_.image().toQImage();
    const QByteArray stored = storedPicture(id);
    EXPECT_EQ(stored == original, !c.invert);
    imaging::ImageHolder back;
    ASSERT_EQ(back.ImgLoadMemory(stored), 0);
    EXPECT_EQ(back.ImgBits(), c.bits);
    const QImage reloaded = back.image().toQImage();
    if (!c.invert) {
      EXPECT_EQ(reloaded, imported);
    } else {
      // Encoded again: the inverted page within the JPEG's loss.
      ASSERT_EQ(reloaded.size(), imported.size());
      const QImage a = reloaded.convertToFormat(QImage::Format_Grayscale8);
      const QImage b = imported.convertToFormat(QImage::Format_Grayscale8);
      long long diff = 0;
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) diff += std::abs(a.scanLine(y)[x] - b.scanLine(y)[x]);
      EXPECT_LT(double(diff) / (a.width() * a.height()), 8.0);
      EXPECT_GT(qGray(imported.pixel(0, 0)), 200);  // black corner inverted
    }
  }
}

// Exif data of one directory: an image width, then the orientation tag
// (SHORT, one value), in either byte order; the first directory at
// `firstAt` of the TIFF data.
QByteArray exifTiff(bool bigEndian, unsigned orientation, quint32 firstAt = 8) {
  QByteArray out(bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4));
  const auto put = [&](quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
      out.append(char((v >> shift) & 0xFF));
    }
  };
  put(firstAt, 4);
  put(2, 2);  // entries
  for (const auto& [tag, value] : {std::pair{0x0100u, 64u}, std::pair{0x0112u, orientation}}) {
    put(tag, 2);
    put(3, 2);  // SHORT
    put(1, 4);
    put(value, 2);
    put(0, 2);
  }
  put(0, 4);  // no next directory
  return out;
}

// An APP1 segment holding the TIFF data as Exif data.
QByteArray exifSegment(const QByteArray& tiff) {
  const int length = 2 + 6 + int(tiff.size());
  return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) +
         QByteArray("Exif\0\0", 6) + tiff;
}

// A white picture with a square mark of `colour` in its top left corner.
QImage markedPicture(int width, int height, int mark, QRgb colour, QImage::Format format) {
  QImage picture(width, height, format);
  picture.fill(Qt::white);
  for (int y = 0; y < mark; ++y)
    for (int x = 0; x < mark; ++x) picture.setPixel(x, y, colour);
  return picture;
}

// Which corner holds the mark: 0 top left, 1 top right, 2 bottom right,
// 3 bottom left; -1 none, -2 more than one, -3 a corner of another colour.
int markedCorner(const QImage& image, int mark, QRgb colour) {
  const int right = image.width() - mark / 2, bottom = image.height() - mark / 2;
  const QPoint centres[] = {
      {mark / 2, mark / 2}, {right, mark / 2}, {right, bottom}, {mark / 2, bottom}};
  const auto near = [](int a, int b) { return std::abs(a - b) < 90; };
  int found = -1;
  for (int i = 0; i < 4; ++i) {
    const QRgb c = image.pixel(centres[i]);
    const bool marked = near(qRed(c), qRed(colour)) && near(qGreen(c), qGreen(colour)) &&
                        near(qBlue(c), qBlue(colour));
    const bool white = qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
    if (marked) found = found == -1 ? i : -2;  // a second mark: wrong
    if (!marked && !white) return -3;
  }
  return found;
}

// A photograph tagged with an Exif orientation is stored upright, turned
// and mirrored as the tag says and encoded as any turned page is, so every
// later reader sees it upright without the tag. A file without a turn, or
// whose Exif data cannot be read, is stored as it came. Bytes stored before
// keep their sides when loaded, tag or not.
TEST_F(ImportTest, JpegsAreStoredUprightByTheirExifOrientation) {
  constexpr int kWidth = 64, kHeight = 48, kMark = 16;
  const QRgb red = qRgb(220, 0, 0);
  const QImage picture = markedPicture(kWidth, kHeight, kMark, red, QImage::Format_RGB32);
  QByteArray plain;
  {
    imaging::ImageHolder holder;
    holder.setImage(imaging::ImageBuffer::fromQImage(picture));
    ASSERT_EQ(holder.ImgSaveMemory(plain, imaging::kFormatJpegFile, 24, 2), 0);
  }
  const struct {
    const char* name;
    QByteArray exif;   // the APP1 segment put after the start of image
    unsigned upright;  // the orientation the stored page must show
    bool asItCame;     // stored as the file's own bytes
  } cases[] = {
      {"no Exif", {}, 1, true},
      {"orientation 1", exifSegment(exifTiff(true, 1)), 1, true},
      {"orientation 2", exifSegment(exifTiff(false, 2)), 2, false},
      {"orientation 3", exifSegment(exifTiff(true, 3)), 3, false},
      {"orientation 4", exifSegment(exifTiff(false, 4)), 4, false},
      {"orientation 5", exifSegment(exifTiff(true, 5)), 5, false},
      {"orientation 6", exifSegment(exifTiff(false, 6)), 6, false},
      {"orientation 7", exifSegment(exifTiff(true, 7)), 7, false},
      {"orientation 8", exifSegment(exifTiff(false, 8)), 8, false},
      {"directory past the segment", exifSegment(exifTiff(true, 6, 0x7FFFFFF0)), 1, true},
      {"orientation entry cut short", exifSegment(exifTiff(false, 6).chopped(8)), 1, true},
      {"orientation 9", exifSegment(exifTiff(true, 9)), 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray file = plain.left(2) + c.exif + plain.mid(2);
    const QString path = writeFile(QStringLiteral("%1.jpg").arg(c.name), file);
    const qint32 id = import(path, "Photo", 0);
    ASSERT_GT(id, 0);
    const QByteArray stored = storedPicture(id);
    EXPECT_EQ(stored == file, c.asItCame);
    if (!c.asItCame) {
      EXPECT_FALSE(stored.contains(QByteArray("Exif\0\0", 6)));
    }
    imaging::ImageHolder back;
    ASSERT_EQ(back.ImgLoadMemory(stored), 0);
    const bool swapped = c.upright >= 5;
    EXPECT_EQ(back.ImgWidth(), swapped ? kHeight : kWidth);
    EXPECT_EQ(back.ImgHeight(), swapped ? kWidth : kHeight);
    EXPECT_EQ(markedCorner(back.image().toQImage(), kMark, red), int(c.upright - 1) % 4);
    // The same bytes stored before: loaded as they are.
    imaging::ImageHolder before;
    ASSERT_EQ(before.ImgLoadMemory(file), 0);
    EXPECT_EQ(before.ImgWidth(), kWidth);
    EXPECT_EQ(markedCorner(before.image().toQImage(), kMark, red), 0);
  }
}

using testsupport::DataLimit;

// The picture a stored colour picture shows as Exif orientation `o` says,
// made pixel by pixel.
QImage shownAs(const QImage& colour, unsigned o) {
  const QImage stored = colour.convertToFormat(QImage::Format_RGB32);
  const int w = stored.width(), h = stored.height();
  QImage out(o >= 5 ? h : w, o >= 5 ? w : h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(stored.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const int flippedX = o == 2 || o == 3 ? w - 1 - x : x;
      const int flippedY = o == 3 || o == 4 ? h - 1 - y : y;
      const QPoint to = o == 5   ? QPoint(y, x)
                        : o == 6 ? QPoint(h - 1 - y, x)
                        : o == 7 ? QPoint(h - 1 - y, w - 1 - x)
                        : o == 8 ? QPoint(y, w - 1 - x)
                                 : QPoint(flippedX, flippedY);
      reinterpret_cast<QRgb*>(out.scanLine(to.y()))[to.x()] = row[x];
    }
  }
  return out;
}

// A photo turns upright in the memory its picture takes as stored. With
// room for one decoded picture and not for two, a colour photo is loaded
// and stored upright all the same; a grey one, whose quarter turn takes a
// copy, is stored as it came, with a line in the log. Neither is refused.
// Each picture is larger than the allocator serves from its heap, so a
// second one would have to be mapped; the child process (run below) has a
// heap no other test has used.
TEST_F(ImportTest, DISABLED_PhotosTurnInTheMemoryOfOnePicture) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator keeps freed blocks mapped for a while and
  // aborts where malloc would answer null: a memory limit means nothing here.
  GTEST_SKIP() << "memory limits are not kept under the address sanitizer";
#endif
  TestLog log;
  const QRgb black = qRgb(0, 0, 0);
  constexpr int kMark = 200;
  struct Photo {
    QByteArray plain;  // the JPEG file without Exif data
    QImage asStored;   // its picture
    qint64 held = 0;   // bytes its picture takes held
  };
  const auto photo = [&](int width, int height, QImage::Format format, int bits) {
    Photo p;
    imaging::ImageHolder holder;
    holder.setImage(
        imaging::ImageBuffer::fromQImage(markedPicture(width, height, kMark, black, format)));
    EXPECT_EQ(holder.ImgSaveMemory(p.plain, imaging::kFormatJpegFile, bits, 2), 0);
    EXPECT_EQ(holder.ImgLoadMemory(p.plain), 0);
    p.asStored = holder.image().toQImage();
    p.held = qint64(width) * height * (bits == 24 ? 4 : 1);
    return p;
  };
  // Sides without a common factor: the turn's hardest case.
  const Photo colour = photo(3001, 2999, QImage::Format_RGB32, 24);
  const Photo grey = photo(6000, 6000, QImage::Format_Grayscale8, 8);
  const struct {
    const char* name;
    const Photo& photo;
    unsigned orientation;
    bool turned;
  } cases[] = {
      {"colour turned clockwise", colour, 6, true},
      {"colour turned back and mirrored", colour, 7, true},
      {"grey turned clockwise", grey, 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage expected = c.turned ? shownAs(c.photo.asStored, c.orientation) : c.photo.asStored;
    const QByteArray& plain = c.photo.plain;
    const QString path =
        writeFile(QStringLiteral("%1.jpg").arg(c.name),
                  plain.left(2) + exifSegment(exifTiff(false, c.orientation)) + plain.mid(2));
    lMain_.setImgHandle(0);
    MessageBoxAnswerer answerer;
    qint32 id = 0;
    {
      DataLimit limit(c.photo.held + c.photo.held / 2);
      if (!DataLimit::refuses(2 * c.photo.held)) GTEST_SKIP() << "memory limits are not kept here";
      id = import(path, "Photo", 0);
    }
    for (const auto& b : answerer.boxes()) ADD_FAILURE() << b.text.toStdString();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(lMain_.image().toQImage().convertToFormat(expected.format()) == expected);
    EXPECT_EQ(log.text().contains("Not enough memory to turn '" + path + "' upright"), !c.turned);
    imaging::ImageHolder back;
    ASSERT_EQ(back.ImgLoadMemory(storedPicture(id)), 0);
    EXPECT_EQ(back.ImgWidth(), expected.width());
    EXPECT_EQ(back.ImgHeight(), expected.height());
    EXPECT_EQ(markedCorner(back.image().toQImage(), kMark, black),
              c.turned ? int(c.orientation - 1) % 4 : 0);
  }
}

TEST_F(ImportTest, PhotosTurnInTheMemoryOfOnePicture) {
  const testsupport::ChildResult child =
      testsupport::runChildTest("ImportTest.DISABLED_PhotosTurnInTheMemoryOfOnePicture", 120000);
  if (child.output.contains("[  SKIPPED ]")) GTEST_SKIP() << child.output.toStdString();
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

// The pages an import loads and encodes ahead on worker threads store the
// very bytes, rows, log lines and boxes the store makes on its own, file by
// file: black and white (a fax page doubled), grey and colour JPEG files
// kept as they are, other formats encoded, inverted or not; a damaged or
// missing file refused as before; a multipage file and a stored file going
// their own way in between.
TEST_F(ImportTest, PagesPreparedAheadAreStoredAsTheStoreStoresThem) {
  QImage photo(180, 120, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x, y * 2, (x * y) % 256));
  const auto jpeg = [&](const QString& name, QImage::Format format, int bits) {
    imaging::ImageHolder holder;
    holder.setImage(imaging::ImageBuffer::fromQImage(photo.convertToFormat(format)));
    EXPECT_EQ(holder.ImgSave(files_ + "/" + name, imaging::kFormatJpegFile, bits, 75, 0), 0);
    return files_ + "/" + name;
  };
  const auto saved = [&](const QString& name, QImage::Format format, const char* kind) {
    EXPECT_TRUE(photo.convertToFormat(format).save(files_ + "/" + name, kind));
    return files_ + "/" + name;
  };
  QFile cut(saved("cut.png", QImage::Format_RGB32, "png"));
  ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
  ASSERT_TRUE(cut.resize(cut.size() / 2));
  cut.close();
  struct File {
    QString path;
    int pages;  // more than one: imported page by page
  };
  const std::vector<File> files = {
      {writeTiff("g4.tif", {300}), 1},
      {jpeg("colour.jpg", QImage::Format_RGB32, 24), 1},
      {writeTiff("fax.tif", {120}, 98), 1},
      {files_ + "/cut.png", 1},
      {jpeg("grey.jpg", QImage::Format_Grayscale8, 8), 1},
      {writeTiff("three.tif", {100, 120, 140}), 3},
      {saved("page.png", QImage::Format_Grayscale8, "png"), 1},
      {files_ + "/missing.bmp", 1},
      {writeFile("notes.txt", "words\n"), 1},
      {saved("page.bmp", QImage::Format_RGB888, "bmp"), 1},
      {writeTiff("g4 again.tif", {260}), 1},
  };
  QStringList paths;
  for (const File& f : files) paths << f.path;
  struct Round {
    QList<qint32> ids;
    QList<QByteArray> pictures;
    QString log;
    QStringList boxes;
    QImage last;
  };
  const auto importAll = [&](bool ahead) {
    Round round;
    TestLog log;
    MessageBoxAnswerer answerer;
    if (ahead) store_->PrepareImport(paths);
    for (const File& f : files) {
      for (int page = f.pages > 1 ? 1 : 0; page <= (f.pages > 1 ? f.pages : 0); ++page) {
        const qint32 id = import(f.path, "Doc", page);
        round.ids << id;
        round.pictures << (id > 0 ? storedPicture(id) : QByteArray());
      }
    }
    if (ahead) store_->EndImportPreparation();
    round.last = lMain_.image().toQImage();
    // The ids differ from round to round, and the first round made the
    // sub database; every other line is the same.
    for (const QString& line : log.text().split("\r\n")) {
      if (line.startsWith("Creating new sub database")) continue;
      QString kept = line;
      for (const qint32 id : round.ids) kept.replace("[" + QString::number(id) + "]", "[#]");
      round.log += kept + "\n";
    }
    for (const auto& b : answerer.boxes()) round.boxes << b.text;
    return round;
  };
  for (const bool invert : {false, true}) {
    SCOPED_TRACE(invert);
    invert_ = invert;
    const Round itself = importAll(false);
    const Round ahead = importAll(true);
    ASSERT_EQ(ahead.ids.size(), itself.ids.size());
    for (int i = 0; i < itself.ids.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ahead.ids[i] > 0, itself.ids[i] > 0);
      EXPECT_EQ(ahead.pictures[i], itself.pictures[i]);
    }
    EXPECT_EQ(std::count_if(itself.ids.begin(), itself.ids.end(), [](qint32 id) { return id < 0; }), 2);
    EXPECT_EQ(ahead.log.toStdString(), itself.log.toStdString());
    EXPECT_EQ(ahead.boxes, itself.boxes);
    EXPECT_EQ(itself.boxes.size(), 2);
    EXPECT_EQ(ahead.last, itself.last);

    // The workers did the work: each single page came prepared, with the
    // bytes the store wrote for it; the multipage file and the refused
    // ones did not.
    database::ImportPreparation preparation(paths, invert, 2);
    int row = 0;
    for (const File& f : files) {
      SCOPED_TRACE(f.path.toStdString());
      const auto page = preparation.Take(f.path);
      const bool single = f.pages == 1 && itself.ids[row] > 0 && !f.path.endsWith(".txt");
      const bool refused = itself.ids[row] < 0;
      if (single) {
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->loaded, 0);
        EXPECT_EQ(page->stored, itself.pictures[row]);
      } else if (refused) {
        ASSERT_NE(page, nullptr);
        EXPECT_NE(page->loaded, 0);
      } else if (f.pages > 1) {
        EXPECT_EQ(page, nullptr);
      }
      row += f.pages;
    }
  }
}

TEST_F(ImportTest, UnreadableFilesLeaveNoRows) {
  const QString fifo = files_ + "/pipe.tif";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QDir().mkpath(files_ + "/folder.png");
  const QString cases[] = {writeFile("broken.jpg", "not a jpeg"), fifo, files_ + "/folder.png",
                           files_ + "/missing.bmp"};
  const qint32 before = rowCount("SELECT * FROM FOLDERS");
  for (const QString& file : cases) {
    SCOPED_TRACE(file.toStdString());
    MessageBoxAnswerer answerer;
    EXPECT_EQ(import(file, "Bad", 1), -1);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_TRUE(answerer.boxes()[0].text.contains("'" + QFileInfo(file).fileName() + "'"));
    EXPECT_FALSE(answerer.boxes()[0].text.contains(files_));
    EXPECT_EQ(rowCount("SELECT * FROM FOLDERS"), before);
    EXPECT_EQ(pictureRows(), 0);
    EXPECT_EQ(store_->MultipageHeadId(), 0);
  }
  // The next page 2 has no head to refer to.
  MessageBoxAnswerer answerer;
  const qint32 page = import(writeTiff("ok.tif", {50, 60}), "After", 2);
  for (const auto& b : answerer.boxes()) ADD_FAILURE() << b.text.toStdString();
  EXPECT_TRUE(row(page)["TEMPLATE1"].isNull());
}

TEST_F(ImportTest, StoredFilesAndTheCommandServersFirstId) {
  g_bEcfMode = true;
  g_lEcfFirstImportedId = 0;
  const QByteArray pdfBytes = "%PDF-1.4 a small document";
  const qint32 pdf = import(writeFile("letter.pdf", pdfBytes), "Letter", 0);
  ASSERT_GT(pdf, 0);
  EXPECT_EQ(row(pdf)["TEMPLATE1"], "FFSTR_PDF");
  EXPECT_EQ(readPicture(g_sOpenSubDatabase, pdf).toByteArray(), pdfBytes);
  EXPECT_EQ(g_lEcfFirstImportedId, pdf);

  const qint32 before = rowCount("SELECT * FROM FOLDERS");
  const qint64 pictures = pictureRows();
  EXPECT_EQ(import(writeFile("empty.pdf", ""), "Empty", 0), -1);
  EXPECT_EQ(rowCount("SELECT * FROM FOLDERS"), before);
  EXPECT_EQ(pictureRows(), pictures);
  EXPECT_EQ(g_lEcfFirstImportedId, pdf);  // only the first one is recorded

  // Neither a failed store nor an unreadable image counts: only a stored
  // document is the first one.
  g_lEcfFirstImportedId = 0;
  {
    MessageBoxAnswerer answerer;
    EXPECT_EQ(import(writeFile("broken.png", "no image"), "Broken", 0), -1);
  }
  EXPECT_EQ(g_lEcfFirstImportedId, 0);
  EXPECT_EQ(import(writeFile("empty2.pdf", ""), "Empty", 0), -1);
  EXPECT_EQ(g_lEcfFirstImportedId, 0);
  const qint32 next = import(writeFile("next.pdf", pdfBytes), "Next", 0);
  ASSERT_GT(next, pdf);
  EXPECT_EQ(g_lEcfFirstImportedId, next);
  // The numbers the failed stores took (the two empty files) are never
  // handed out again; an unreadable picture is refused before it takes one.
  EXPECT_EQ(next, pdf + 3);
}

}  // namespace
