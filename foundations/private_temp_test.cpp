// The process's private temporary folder on real files and real processes.

#include "foundations/private_temp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "foundations/file_operations.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace {

// A file that cannot be opened reads as empty, so comparing with non-empty bytes also fails when
// the file is missing.
QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// lstat reports on a link itself, not its target. The mask drops the file-type bits, and 0 for a
// missing path matches none of the modes expected below.
mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The ASSERT leaves only this helper: the test is marked failed, but its caller carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// The number of a process that ran and ended.
long endedPid() {
  // The child leaves by _exit, so it runs none of the exit handlers it copied from the test
  // process. waitpid then reaps it, since an unreaped child would still hold its number.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid ? long(pid) : 0;
}

QString ownStartTime() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return {};
  const QByteArray line = stat.readAll();
  // The program name stands in parentheses and may itself hold spaces or ')', so the split starts
  // after the last ')'. What remains begins with field 3, the state, so index 19 is field 22, the
  // start time.
  return QString::fromLatin1(line.mid(line.lastIndexOf(')') + 2).split(' ').value(19));
}

TEST(PrivateTemp, AFolderOfItsOwnThatOnlyThisUserMayEnter) {
  const QString folder = PrivateTemp::Folder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_EQ(QFileInfo(folder).absolutePath(), FileOperations::GetTempDir());
  EXPECT_EQ(modeOf(folder), mode_t(0700));
  EXPECT_FALSE(QFileInfo(folder).isSymLink());
  EXPECT_EQ(PrivateTemp::Folder(), folder);
  // Gone: made again, in a new place.
  PrivateTemp::Remove();
  EXPECT_FALSE(QFileInfo::exists(folder));
  const QString again = PrivateTemp::Folder();
  EXPECT_TRUE(QFileInfo(again).isDir());
  EXPECT_NE(again, folder);
}

TEST(PrivateTemp, FilesAreMadeNewAndNeverThroughALink) {
  const QString outside = testsupport::makeScratchDir("outside") + "/victim";
  writeFile(outside, "victim");
  const QString link = PrivateTemp::Folder() + "/raw.cmp";
  ASSERT_TRUE(QFile::link(outside, link));

  const QString path = PrivateTemp::WriteNewFile("raw.cmp", "new bytes");
  // The file stands at the very path where the link was, so the checks below tell a replaced link
  // from one written through.
  ASSERT_EQ(path, link);
  EXPECT_FALSE(QFileInfo(path).isSymLink());
  EXPECT_EQ(bytesOf(path), QByteArray("new bytes"));
  EXPECT_EQ(modeOf(path), mode_t(0600));
  EXPECT_EQ(bytesOf(outside), QByteArray("victim"));
  // Written again: the earlier one replaced.
  EXPECT_EQ(PrivateTemp::WriteNewFile("raw.cmp", "second"), path);
  EXPECT_EQ(bytesOf(path), QByteArray("second"));

  // A fresh path has nothing at it, whatever was left there.
  QDir().mkpath(PrivateTemp::Folder() + "/PICBCK.$$$/inside");
  // The name is held by a folder with a subfolder, so freeing it takes the removal of a tree, not
  // of a single file.
  const QString fresh = PrivateTemp::FreshPath("PICBCK.$$$");
  EXPECT_FALSE(fresh.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(fresh));

  for (const char* bad : {"", "..", ".", "../escape", "a/b"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(PrivateTemp::WriteNewFile(bad, "x"), QString());
  }
  // The folder lies directly in the temporary folder, so "../escape" would have landed here.
  EXPECT_FALSE(QFileInfo::exists(FileOperations::GetTempDir() + "/escape"));
}

// Files named by prefix: each one new and empty, inside the folder whatever
// the prefix holds.
TEST(PrivateTemp, NewFilesAreMadeInsideTheFolderUnderNamesOfTheirOwn) {
  const QString folder = PrivateTemp::Folder();
  const QString first = PrivateTemp::NewFile("srch");
  const QString second = PrivateTemp::NewFile("srch");
  for (const QString& path : {first, second}) {
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
    // Only the first three characters of "srch" are required in the name.
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("src"));
    EXPECT_TRUE(path.endsWith(".tmp"));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(modeOf(path), mode_t(0600));
  }
  EXPECT_NE(first, second);
  // A slash in the prefix must not lead out of the folder.
  const QString hostile = PrivateTemp::NewFile("../x");
  ASSERT_FALSE(hostile.isEmpty());
  EXPECT_EQ(QFileInfo(hostile).absolutePath(), folder);
}

TEST(PrivateTemp, FoldersOfEndedProcessesGoAtTheNextStart) {
  const QString root = testsupport::makeScratchDir("temp-root");
  const QString start = ownStartTime();
  ASSERT_FALSE(start.isEmpty());
  const QString self = QString::number(::getpid());
  const long ended = endedPid();
  ASSERT_GT(ended, 0);
  const QString keptTarget = testsupport::makeScratchDir("link-target");
  writeFile(keptTarget + "/precious", "keep");

  struct Entry {
    QString name;
    bool link;
    bool stays;
  };
  // Names read sortavo-process number-start time-suffix. The second entry has a running number but
  // start time 1, which is not this process's, so it counts as left behind; the third matches in
  // both and stays.
  const QList<Entry> entries = {
      {"sortavo-" + QString::number(ended) + "-" + start + "-aB3xYz", false, false},  // ended
      {"sortavo-" + self + "-1-Qw9pLm", false, false},           // the number taken again
      {"sortavo-" + self + "-" + start + "-Zx8kPo", false, true},  // this process runs
      {"sortavo-" + QString::number(ended) + "-1-Lk4jHg", true, true},  // a link is no folder of ours
      {"other-" + QString::number(ended) + "-1-abcdef", false, true},   // not ours by name
  };
  for (const Entry& e : entries) {
    const QString path = root + "/" + e.name;
    if (e.link) {
      ASSERT_TRUE(QFile::link(keptTarget, path));
    } else {
      ASSERT_TRUE(QDir().mkpath(path + "/sub"));
      writeFile(path + "/sub/file", "x");
      // Each real folder also holds a link to the precious file, so a removal that followed links
      // would destroy it.
      ASSERT_TRUE(QFile::link(keptTarget + "/precious", path + "/sub/link"));
    }
  }
  // The first two entries go: the ended process's folder and the one whose number was taken again.
  EXPECT_EQ(PrivateTemp::RemoveStale(root), 2);
  for (const Entry& e : entries) {
    const QFileInfo info(root + "/" + e.name);
    // exists() follows a link, so isSymLink() is asked too: a link whose target had vanished would
    // still count as present.
    EXPECT_EQ(info.exists() || info.isSymLink(), e.stays) << e.name.toStdString();
  }
  EXPECT_EQ(bytesOf(keptTarget + "/precious"), QByteArray("keep"));
}

// The DISABLED_ prefix keeps this out of an ordinary run; the next test starts it by name as a
// child.
TEST(PrivateTempChild, DISABLED_MakeAndEnd) {
  const QString folder = PrivateTemp::Folder();
  ASSERT_FALSE(PrivateTemp::WriteNewFile("PICBCK.$$$", "x").isEmpty());
  ASSERT_FALSE(PrivateTemp::NewFile("srch").isEmpty());
  std::printf("FOLDER=%s\n", qPrintable(folder));
}

TEST(PrivateTemp, TheFolderGoesWhenTheProcessEnds) {
  const testsupport::ChildResult child = testsupport::runChildTest("PrivateTempChild.DISABLED_MakeAndEnd");
  ASSERT_TRUE(child.passed()) << child.output.toStdString();
  const qsizetype at = child.output.indexOf("FOLDER=");
  ASSERT_GE(at, 0);
  // The 7 skips "FOLDER=", and the path runs to the end of that line, leaving out the test output
  // that follows.
  const QString folder = child.output.mid(at + 7).section('\n', 0, 0).trimmed();
  // Without this check an empty or garbled path would pass the next one, as nothing exists there
  // either.
  ASSERT_TRUE(folder.contains("/sortavo-")) << folder.toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder));
}

}  // namespace
