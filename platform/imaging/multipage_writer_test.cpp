// Exported files appear whole or not at all: pages go to a hidden file
// beside the target, which is published without replacing anything.

#include "platform/imaging/multipage_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/killed_writer_testing.h"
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

TEST(PartialFiles, DISABLED_WriterKilledMidFile) { killedwriter::WriteUntilKilled(); }

// A writer killed before it published leaves its hidden file; the sweep of
// the folder removes exactly that, and nothing that merely looks like it.
TEST_F(MultipageWriterTest, PartialFilesOfKilledWritersAreRemovedAndNothingElse) {
  const QString dead = killedwriter::PartialLeftByKilledWriter(path("Contract.tif"),
                                                          "PartialFiles.DISABLED_WriterKilledMidFile");
  ASSERT_FALSE(dead.isEmpty());
  ASSERT_GT(QFileInfo(dead).size(), 0);
  const QString deadName = QFileInfo(dead).fileName();
  const QRegularExpressionMatch parts =
      QRegularExpression("^(.*-)([0-9a-z]{6})-([0-9a-z]+)\\.part$").match(deadName);
  ASSERT_TRUE(parts.hasMatch()) << deadName.toStdString();
  const QString stem = parts.captured(1);  // ".Contract.tif.sortavo-<pid>-"
  const QString host = parts.captured(2);

  // What stays: a running writer's file (this process's own), the same name
  // as a link (its target untouched) and as a folder, a dead writer of
  // another machine, the old unmarked names, and the user's own files.
  MultipageTiffWriter running(path("Running.tif"));
  ASSERT_TRUE(running.Open());
  const QString outside = QDir(dir.path()).filePath("keep/outside.tif");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(outside).path()));
  auto write = [](const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  write(outside, "the user's file");
  ASSERT_TRUE(QFile::link(outside, path(stem + host + "-link.part")));
  ASSERT_TRUE(QDir().mkdir(path(stem + host + "-dir.part")));
  const QString otherHost = host == "zzzzzz" ? "000000" : "zzzzzz";
  const QStringList kept{stem + otherHost + "-abc.part", ".Contract.tif.c0wyyeu1",
                         stem + host + "-abc.part.tif", stem + host + "-ABC.part", ".notes.part",
                         "Contract.tif"};
  for (const QString& name : kept) write(path(name), "bytes");
  const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                        QDir::NoDotAndDotDot);

  EXPECT_EQ(RemoveDeadPartials(dir.path()), QStringList{dead});
  QStringList after = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                 QDir::NoDotAndDotDot);
  QStringList expected = before;
  expected.removeAll(deadName);
  EXPECT_EQ(after, expected);
  QFile target(outside);
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_EQ(target.readAll(), QByteArray("the user's file"));
  // The running writer goes on and publishes as ever.
  ASSERT_EQ(running.Append(onePage, kFormatTiffG4File, 1, 0), 0);
  EXPECT_EQ(running.Publish(), path("Running.tif"));
  EXPECT_EQ(RemoveDeadPartials(dir.path()), QStringList{});
  EXPECT_EQ(RemoveDeadPartials(path("missing")), QStringList{});
}

// The longest names a file can have still get a hidden file of the same
// pattern, the name shortened inside it; the file is published under the
// name asked for.
TEST_F(MultipageWriterTest, TheLongestNamesStillGetTheirHiddenFile) {
  for (const QString& name : {QString(250, 'n') + ".tif", QString(125, QChar(0x00E9)) + ".tif"}) {
    ASSERT_EQ(QFile::encodeName(name).size(), 254);
    const QString temp = HiddenTempBeside(path(name));
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_LE(QFile::encodeName(QFileInfo(temp).fileName()).size(), 255);
    EXPECT_TRUE(QFileInfo(temp).fileName().endsWith(".part"));
    EXPECT_EQ(PublishWithoutReplacing(temp, path(name)), path(name));
  }
}

}  // namespace
