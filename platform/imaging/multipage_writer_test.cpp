// Exported files appear whole or not at all: pages go to a hidden file
// beside the target, which is published without replacing anything.

#include "platform/imaging/multipage_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"

using namespace imaging;

namespace {

class MultipageWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    onePage.setImage(testpages::page(1, 400, 500));
    colour.setImage(testpages::page(24, 400, 500));
  }
  int pagesIn(const QString& path) {
    ImageHolder probe;
    if (probe.ImgGetFileInfo(path) != 0) return -1;
    return probe.ImgFilePageCount();
  }
  // Every entry of the folder, hidden ones included.
  QStringList entries() const {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
  QString path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  ImageHolder onePage;
  ImageHolder colour;
};

TEST_F(MultipageWriterTest, PagesArePublishedAsOneFileAndNothingIsLeftBeside) {
  MultipageTiffWriter writer(path("Contract.tif"));
  ASSERT_TRUE(writer.Open());
  EXPECT_EQ(writer.Append(onePage, kFormatTiffG4File, 1, 0), 0);
  // Until published, only the hidden file exists.
  ASSERT_EQ(entries().size(), 1);
  EXPECT_TRUE(entries()[0].startsWith(".Contract.tif."));
  EXPECT_EQ(writer.Append(colour, kFormatTiffFile, 24, 0), 0);
  EXPECT_EQ(writer.Append(onePage, kFormatTiffG4File, 1, 0), 0);
  EXPECT_EQ(writer.Publish(), path("Contract.tif"));
  EXPECT_EQ(entries(), QStringList{"Contract.tif"});
  // The modes of any new file under the umask, not those of a private one.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(QFileInfo(path("Contract.tif")).permissions() & QFile::ReadGroup,
            (mask & S_IRGRP) ? QFile::Permissions() : QFile::ReadGroup);
  EXPECT_EQ(pagesIn(path("Contract.tif")), 3);
}

TEST_F(MultipageWriterTest, ATakenNameIsNeverReplaced) {
  QFile taken(path("Scan.tif"));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.write("someone else's");
  taken.close();
  MultipageTiffWriter writer(path("Scan.tif"));
  ASSERT_TRUE(writer.Open());
  ASSERT_EQ(writer.Append(onePage, kFormatTiffG4File, 1, 0), 0);
  EXPECT_EQ(writer.Publish(), path("Scan_001.tif"));
  ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
  EXPECT_EQ(taken.readAll(), QByteArray("someone else's"));
  EXPECT_EQ(pagesIn(path("Scan_001.tif")), 1);
}

TEST_F(MultipageWriterTest, AFailedPageKeepsTheEarlierOnesAndDiscardLeavesNothing) {
  {
    MultipageTiffWriter writer(path("Short.tif"));
    ASSERT_TRUE(writer.Open());
    ASSERT_EQ(writer.Append(onePage, kFormatTiffG4File, 1, 0), 0);
    ImageHolder empty;
    EXPECT_GT(writer.Append(empty, kFormatTiffFile, 24, 0), 0);
    EXPECT_EQ(writer.PagesWritten(), 1);
    EXPECT_EQ(writer.Publish(), path("Short.tif"));
    EXPECT_EQ(pagesIn(path("Short.tif")), 1);
  }
  {
    MultipageTiffWriter writer(path("Gone.tif"));
    ASSERT_TRUE(writer.Open());
    ASSERT_EQ(writer.Append(onePage, kFormatTiffG4File, 1, 0), 0);
  }  // never published
  {
    MultipageTiffWriter writer(path("Empty.tif"));
    ASSERT_TRUE(writer.Open());
    EXPECT_TRUE(writer.Publish().isEmpty());  // no page: no file
  }
  EXPECT_EQ(entries(), QStringList{"Short.tif"});
}

TEST_F(MultipageWriterTest, AnExtendedFileIsReplacedOnlyWhenPublished) {
  {
    MultipageTiffWriter first(path("Book.tif"));
    ASSERT_TRUE(first.Open());
    ASSERT_EQ(first.Append(onePage, kFormatTiffG4File, 1, 0), 0);
    ASSERT_FALSE(first.Publish().isEmpty());
  }
  {
    MultipageTiffWriter more(path("Book.tif"));
    ASSERT_TRUE(more.Open(true));
    ASSERT_EQ(more.Append(colour, kFormatTiffFile, 24, 2), 0);
    EXPECT_EQ(pagesIn(path("Book.tif")), 1);  // the old file as it was meanwhile
  }                                           // abandoned: nothing changes
  EXPECT_EQ(pagesIn(path("Book.tif")), 1);
  MultipageTiffWriter more(path("Book.tif"));
  ASSERT_TRUE(more.Open(true));
  ASSERT_EQ(more.Append(colour, kFormatTiffFile, 24, 2), 0);
  ASSERT_EQ(more.Append(onePage, kFormatTiffG4File, 1, 2), 0);
  EXPECT_EQ(more.PublishReplacing(), path("Book.tif"));
  EXPECT_EQ(pagesIn(path("Book.tif")), 3);
  EXPECT_EQ(entries(), QStringList{"Book.tif"});
}

TEST_F(MultipageWriterTest, AMissingFolderMakesNoFile) {
  MultipageTiffWriter writer(path("nowhere/X.tif"));
  EXPECT_FALSE(writer.Open());
  EXPECT_GT(writer.Append(onePage, kFormatTiffG4File, 1, 0), 0);
  int rc = 0;
  EXPECT_TRUE(SaveNewImage(onePage, path("nowhere/Y.tif"), kFormatTiffG4File, 1, 0, rc).isEmpty());
  EXPECT_GT(rc, 0);
  EXPECT_TRUE(WriteNewFile(path("nowhere/Z.txt"), "x").isEmpty());
}

TEST_F(MultipageWriterTest, SingleFilesArePublishedUnderAFreeName) {
  EXPECT_EQ(WriteNewFile(path("Invoice.txt"), "one"), path("Invoice.txt"));
  EXPECT_EQ(WriteNewFile(path("Invoice.txt"), "two"), path("Invoice_001.txt"));
  int rc = -1;
  EXPECT_EQ(SaveNewImage(colour, path("Invoice.jpg"), kFormatJpegFile, 24, 2, rc),
            path("Invoice.jpg"));
  EXPECT_LE(rc, 0);
  QFile first(path("Invoice.txt"));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_EQ(first.readAll(), QByteArray("one"));
  EXPECT_EQ(entries(), (QStringList{"Invoice.jpg", "Invoice.txt", "Invoice_001.txt"}));
}

}  // namespace
