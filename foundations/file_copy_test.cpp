/*
 * Runs CFileCopy on real files in scratch folders, in both its block and whole-file modes, and
 * checks the copied bytes, the progress events and the message boxes. Most cases go through one
 * helper that makes a new copier, records its events and hands back the result. An answerer is put
 * in place before a copy that is expected to fail, since failures show a box. The full-disk case
 * runs in a child process, because the file size limit it sets applies to the whole process.
 */
#include "foundations/file_copy.h"
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>

#include "testsupport/child_test.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

// The term i * 7 repeats every 256 bytes and would make all 4096-byte blocks alike. Adding i /
// 4096 shifts each block by one: byte 0 is 0 and byte 4096 is 1. Blocks that are swapped, repeated
// or dropped therefore show up in the comparison.
QByteArray patternBytes(qint64 size) {
  QByteArray bytes(size, '\0');
  for (qint64 i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// The marker keeps a missing file from passing as an empty one, which matters for the copies of
// size 0.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Copies and records the progress events.
QList<qint16> copyWithEvents(const QString& from, const QString& to, bool whole, bool* result,
                             bool overwrite = false) {
  // The copier emits its signal from inside Copy on this same thread, so the list is complete when
  // Copy returns.
  CFileCopy copier;
  copier.SafeCopy(whole);
  QList<qint16> events;
  QObject::connect(&copier, &CFileCopy::ProgressChanged,
                   [&events](qint16 percent) { events.append(percent); });
  *result = copier.Copy(from, to, overwrite);
  return events;
}

class FileCopy : public testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::makeScratchDir("copy"); }
  QString dir_;
};

TEST_F(FileCopy, BlockCopyReportsEachWholePercent) {
  // 409600 bytes are exactly 100 blocks, one percent each. The events are 1 to 100, and then the
  // closing 100 that Copy emits after every success.
  QList<qint16> hundredBlocks;
  for (qint16 p = 1; p <= 100; ++p) hundredBlocks.append(p);
  hundredBlocks.append(100);
  struct Case {
    qint64 size;
    QList<qint16> events;
  };
  // For 10000 bytes a block is worth 40.96 percent: the two whole blocks reach 40.96 and 81.92,
  // reported as 41 and 82. The remaining 1808 bytes report nothing themselves, and 100 follows at
  // the end. Files under 4096 bytes have no whole block and give only that last event.
  const Case cases[] = {
      {10000, {41, 82, 100}},
      {8192, {50, 100, 100}},
      {4096, {100, 100}},
      {4095, {100}},
      {1, {100}},
      {0, {100}},
      {409600, hundredBlocks},
  };
  // Spaces, quotes, brackets and an accented letter must reach the file system unchanged.
  const QString source = dir_ + QString::fromUtf8("/s p 'q' \"d\" [1] \xC3\xA9.dat");
  for (const Case& c : cases) {
    const QByteArray bytes = patternBytes(c.size);
    writeFile(source, bytes);
    const QString target = dir_ + QStringLiteral("/copy %1.dat").arg(c.size);
    bool ok = false;
    EXPECT_EQ(copyWithEvents(source, target, false, &ok), c.events) << c.size;
    EXPECT_TRUE(ok);
    EXPECT_EQ(readFile(target), bytes) << c.size;
  }
}

TEST_F(FileCopy, WholeCopyReportsOnlyTheEnd) {
  // The whole-file mode moves at most 1 MiB at a time, so the last size takes three full chunks
  // and one of 5 bytes.
  for (qint64 size : {0LL, 10000LL, 3LL * 1024 * 1024 + 5}) {
    const QByteArray bytes = patternBytes(size);
    writeFile(dir_ + "/source.dat", bytes);
    const QString target = dir_ + QStringLiteral("/whole %1.dat").arg(size);
    bool ok = false;
    EXPECT_EQ(copyWithEvents(dir_ + "/source.dat", target, true, &ok), QList<qint16>{100});
    EXPECT_TRUE(ok);
    EXPECT_EQ(readFile(target), bytes);
  }
}

TEST_F(FileCopy, AnExistingDestinationIsReplacedOnlyWhenAsked) {
  writeFile(dir_ + "/source.dat", "new");
  for (const QString& name : {QStringLiteral("/target.dat"), QStringLiteral("/.hidden.dat")}) {
    const QString target = dir_ + name;
    // Longer than the new content, so that a file written over without being emptied would show
    // its old tail.
    writeFile(target, "older and longer content");
    {
      testsupport::MessageBoxAnswerer answerer;
      // Starts as the opposite of the expected result, so that the check proves Copy returned
      // false.
      bool ok = true;
      EXPECT_TRUE(copyWithEvents(dir_ + "/source.dat", target, false, &ok).isEmpty());
      EXPECT_FALSE(ok);
      ASSERT_EQ(answerer.boxes().size(), 1);
      EXPECT_EQ(answerer.boxes()[0].text, "File already exists!");
      EXPECT_EQ(answerer.boxes()[0].title, "Error...");
      EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
      EXPECT_EQ(readFile(target), "older and longer content");
    }
    bool ok = false;
    copyWithEvents(dir_ + "/source.dat", target, false, &ok, true);
    EXPECT_TRUE(ok);
    EXPECT_EQ(readFile(target), "new");
  }
}

TEST_F(FileCopy, FailuresShowTheErrorAndLeaveNoDestination) {
  writeFile(dir_ + "/source.dat", patternBytes(10000));
  QDir(dir_).mkdir("folder");
  struct Case {
    QString source;
    QString destination;
    bool overwrite;
    const char* box;
  };
  // Error 53 or 76 depends on which side is missing: the source gives "File not found", the
  // destination's folder "Path not found". A folder opens for reading but is not a regular file,
  // hence 75. An empty destination gets as far as creating the file and fails there with 76.
  const Case cases[] = {
      {dir_ + "/missing.dat", dir_ + "/a.dat", false, "53 (File not found)"},
      {dir_ + "/folder", dir_ + "/b.dat", false, "75 (Path/File access error)"},
      {dir_ + "/source.dat", dir_ + "/no folder/c.dat", false, "76 (Path not found)"},
      {dir_ + "/source.dat", dir_ + "/folder", true, "75 (Path/File access error)"},
      {dir_ + "/source.dat", "", false, "76 (Path not found)"},
      // Onto itself, however spelled: refused before anything is deleted.
      {dir_ + "/source.dat", dir_ + "/folder/../source.dat", true, "75 (Path/File access error)"},
  };
  for (const Case& c : cases) {
    for (bool whole : {false, true}) {
      testsupport::MessageBoxAnswerer answerer;
      bool ok = true;
      copyWithEvents(c.source, c.destination, whole, &ok, c.overwrite);
      EXPECT_FALSE(ok) << c.box;
      ASSERT_EQ(answerer.boxes().size(), 1) << c.box;
      EXPECT_EQ(answerer.boxes()[0].text, c.box);
      EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::NoIcon);
      EXPECT_EQ(answerer.boxes()[0].title, ui::ApplicationTitle());
    }
  }
  // After all the failures the source is whole, the folder still stands and nothing else is left
  // beside them.
  EXPECT_EQ(readFile(dir_ + "/source.dat"), patternBytes(10000));
  EXPECT_TRUE(QFileInfo(dir_ + "/folder").isDir());
  EXPECT_EQ(QDir(dir_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(FileCopy, AFullDestinationLeavesNoPartialCopy) {
  const auto child = testsupport::runChildTest("FileCopyChild.DISABLED_CopyOntoAFullDisk");
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST(FileCopyChild, DISABLED_CopyOntoAFullDisk) {
  const QString dir = testsupport::makeScratchDir("full");
  // Written before the limit is set, since its 20000 bytes would not fit under it.
  writeFile(dir + "/source.dat", patternBytes(20000));
  // Files of this process may not grow past 6000 bytes: the disk is "full".
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{6000, 6000};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The block copy fails in its second block, after 4096 bytes have gone through; the whole copy
  // fails inside its only chunk. The target must be gone after the first round, or the second
  // would stop at "File already exists!".
  for (bool whole : {false, true}) {
    testsupport::MessageBoxAnswerer answerer;
    bool ok = true;
    copyWithEvents(dir + "/source.dat", dir + "/target.dat", whole, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, "61 (Disk full)");
    EXPECT_FALSE(QFileInfo::exists(dir + "/target.dat"));
  }
}

}  // namespace
