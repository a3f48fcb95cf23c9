// Files published as a batch: none takes its final name before the batch is
// on the disk, names promised to waiting files are not handed out twice, and
// a batch that ends any other way leaves no file under a final name.

#include "platform/imaging/publish_batch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/imaging/multipage_writer.h"
#include "testsupport/test_child.h"

using namespace imaging;

namespace {

constexpr char kBatchFolder[] = "SORTAVO_KILLED_BATCH_FOLDER";

class PublishBatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
  // Every file below the folder, relative to it, hidden ones included.
  QStringList files() const {
    QStringList names;
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) names << QDir(dir.path()).relativeFilePath(it.next());
    names.sort();
    return names;
  }
  QStringList hiddenFiles() const {
    QStringList hidden;
    for (const QString& name : files())
      if (name.section('/', -1).startsWith('.')) hidden << name;
    return hidden;
  }
  static QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir;
};

TEST_F(PublishBatchTest, FilesTakeTheirNamesOnlyOnceTheBatchIsPublished) {
  ASSERT_TRUE(QDir().mkpath(path("sub")));
  QFile taken(path("Letter.jpg"));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.write("someone else's");
  taken.close();

  PublishBatch batch;
  EXPECT_TRUE(batch.Empty());
  // The name on the disk and the names promised to waiting files are taken.
  const QString first = batch.FreeName(path("Letter.jpg"));
  ASSERT_EQ(first, path("Letter_001.jpg"));
  ASSERT_TRUE(batch.Add(first, "first"));
  const QString second = batch.FreeName(path("Letter.jpg"));
  ASSERT_EQ(second, path("Letter_002.jpg"));
  ASSERT_TRUE(batch.Add(second, "second"));
  ASSERT_TRUE(batch.Add(path("sub/Notes.txt"), "notes"));
  EXPECT_FALSE(batch.Empty());
  EXPECT_FALSE(batch.Full());
  // Waiting: hidden files only, beside their targets.
  EXPECT_EQ(hiddenFiles().size(), 3);
  EXPECT_FALSE(QFile::exists(first));
  EXPECT_FALSE(QFile::exists(second));
  EXPECT_FALSE(QFile::exists(path("sub/Notes.txt")));

  const std::vector<PublishBatch::Outcome> outcomes = batch.Publish();
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].published, first);
  EXPECT_EQ(outcomes[1].published, second);
  EXPECT_EQ(outcomes[2].published, path("sub/Notes.txt"));
  EXPECT_EQ(files(), (QStringList{"Letter.jpg", "Letter_001.jpg", "Letter_002.jpg", "sub/Notes.txt"}));
  EXPECT_EQ(bytesOf(path("Letter.jpg")), "someone else's");
  EXPECT_EQ(bytesOf(first), "first");
  EXPECT_EQ(bytesOf(second), "second");
  EXPECT_EQ(bytesOf(path("sub/Notes.txt")), "notes");
  // Published names are no longer promised: the disk alone decides.
  EXPECT_TRUE(batch.Empty());
  EXPECT_EQ(batch.FreeName(path("Other.jpg")), path("Other.jpg"));
}

// Files go out a group at a time: a group waits for the disk while the next
// is written and is published at the next Advance; its names stay promised
// until then.
TEST_F(PublishBatchTest, EachAdvancePublishesTheGroupBeforeIt) {
  PublishBatch batch;
  ASSERT_TRUE(batch.Add(path("a.jpg"), "a"));
  EXPECT_TRUE(batch.Advance().empty());
  EXPECT_EQ(batch.FreeName(path("a.jpg")), path("a_001.jpg"));
  ASSERT_TRUE(batch.Add(path("b.jpg"), "b"));
  EXPECT_EQ(hiddenFiles().size(), 2);
  const std::vector<PublishBatch::Outcome> first = batch.Advance();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].published, path("a.jpg"));
  EXPECT_EQ(files().filter(QRegularExpression("^[^.]")), QStringList{"a.jpg"});
  ASSERT_TRUE(batch.Add(path("c.jpg"), "c"));
  const std::vector<PublishBatch::Outcome> rest = batch.Publish();
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].published, path("b.jpg"));
  EXPECT_EQ(rest[1].published, path("c.jpg"));
  EXPECT_EQ(files(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(bytesOf(path("b.jpg")), "b");
  EXPECT_TRUE(batch.Empty());
}

// A name taken on the disk while its file waited gives way to a free one;
// nothing is replaced.
TEST_F(PublishBatchTest, ANameTakenWhileWaitingGivesWayToAFreeOne) {
  PublishBatch batch;
  ASSERT_TRUE(batch.Add(path("Scan.tif"), "ours"));
  QFile racer(path("Scan.tif"));
  ASSERT_TRUE(racer.open(QIODevice::NewOnly));
  racer.write("theirs");
  racer.close();
  const std::vector<PublishBatch::Outcome> outcomes = batch.Publish();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].target, path("Scan.tif"));
  EXPECT_EQ(outcomes[0].published, path("Scan_001.tif"));
  EXPECT_EQ(bytesOf(path("Scan.tif")), "theirs");
  EXPECT_EQ(bytesOf(path("Scan_001.tif")), "ours");
}

// Whatever way a batch ends without being published, no file is left,
// hidden or not; a file whose folder vanished is reported as not published.
TEST_F(PublishBatchTest, ABatchNotPublishedLeavesNothing) {
  {
    PublishBatch dropped;
    ASSERT_TRUE(dropped.Add(path("a.jpg"), "a"));
    ASSERT_TRUE(dropped.Add(path("b.jpg"), "b"));
  }
  EXPECT_EQ(files(), QStringList{});

  PublishBatch discarded;
  ASSERT_TRUE(discarded.Add(path("c.jpg"), "c"));
  EXPECT_TRUE(discarded.Advance().empty());
  ASSERT_TRUE(discarded.Add(path("d.jpg"), "d"));
  discarded.Discard();
  EXPECT_EQ(files(), QStringList{});
  EXPECT_TRUE(discarded.Publish().empty());

  ASSERT_TRUE(QDir().mkpath(path("gone")));
  PublishBatch batch;
  EXPECT_FALSE(batch.Add(path("missing/d.jpg"), "d"));
  ASSERT_TRUE(batch.Add(path("gone/e.jpg"), "e"));
  ASSERT_TRUE(batch.Add(path("f.jpg"), "f"));
  ASSERT_TRUE(QDir(path("gone")).removeRecursively());
  const std::vector<PublishBatch::Outcome> outcomes = batch.Publish();
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].target, path("gone/e.jpg"));
  EXPECT_TRUE(outcomes[0].published.isEmpty());
  EXPECT_EQ(outcomes[1].published, path("f.jpg"));
  EXPECT_EQ(files(), QStringList{"f.jpg"});
}

// The child: a batch of three files written and not published; says
// "written" and waits to be killed.
TEST(PublishBatchChild, DISABLED_KilledBeforePublishing) {
  const QDir folder(qEnvironmentVariable(kBatchFolder));
  PublishBatch batch;
  for (const char* name : {"one.jpg", "two.jpg", "three.txt"})
    if (!batch.Add(folder.filePath(name), QByteArray(4096, 'x'))) return;
  std::printf("\nwritten\n");
  std::fflush(stdout);
  for (;;) ::pause();
}

// A process killed before its batch was published leaves no file under a
// final name, only hidden partial files, which the sweep of dead writers'
// files removes.
TEST_F(PublishBatchTest, AKilledBatchLeavesOnlyHiddenFilesTheSweepRemoves) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kBatchFolder), dir.path());
  {
    testsupport::TestChild child(
        testsupport::TestChild::thisProgram(),
        testsupport::TestChild::testArguments("PublishBatchChild.DISABLED_KilledBeforePublishing"),
        environment);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitLine(QStringLiteral("written"), 120000))
        << child.lines().join('\n').toStdString();
    child.kill();
  }
  const QStringList left = files();
  ASSERT_EQ(left.size(), 3) << left.join(' ').toStdString();
  EXPECT_EQ(hiddenFiles(), left);
  EXPECT_EQ(RemoveDeadPartials(dir.path()).size(), 3);
  EXPECT_EQ(files(), QStringList{});
}

}  // namespace
