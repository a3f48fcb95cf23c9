/*
 * Runs the path functions on real files, links, pipes and folders in a scratch folder, mostly as
 * tables of inputs with the expected result. The fixture notes the current folder before a test
 * and restores it afterwards, because DirExists, MakePath and the system-folder lookups move it or
 * work through it. Helpers build the entries with Qt calls, so the expected values do not come
 * from the functions under test. The temporary-folder check changes TMPDIR and depends on a result
 * kept by the process, so it is a separate disabled test that a fixture test starts through
 * runChildTest.
 */
#include "foundations/file_operations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace {

using namespace FileOperations;

// A failed ASSERT leaves this helper but not the calling test, which goes on without the file. An
// existing file is emptied, and the file is closed on return, so its content is there for the next
// call.
void touch(const QString& path, const QByteArray& content = {}) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(content);
}

// A scratch folder per test; the current folder is put back afterwards.
class Files : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = QDir::currentPath();
    dir_ = testsupport::makeScratchDir("files");
  }
  // Runs after a failed ASSERT in the test body too, so a moved current folder does not reach the
  // next test.
  void TearDown() override { QDir::setCurrent(previous_); }
  QString previous_;
  QString dir_;
};

TEST_F(Files, FileExistsFindsNormalFilesOnly) {
  touch(dir_ + "/a.txt");
  // Read as a wildcard class, "b [1].*" would match "b 1.TIF" and miss this file, so the name
  // tells the two readings apart.
  touch(dir_ + "/b [1].TIF");
  touch(dir_ + "/s p 'q' \"d\".dat");
  touch(dir_ + QString::fromUtf8("/\xC3\xA9t\xC3\xA9.pdf"));
  touch(dir_ + "/.hidden");
  QDir(dir_).mkdir("sub");
  // A link counts as what it points to: the first leads to a normal file and is found, the second
  // leads nowhere and is not.
  QFile::link(dir_ + "/a.txt", dir_ + "/link.txt");
  QFile::link(dir_ + "/gone", dir_ + "/dangling");
  // A pipe has a directory entry but is no normal file. A check that opened it for reading would
  // block here, as nothing writes to it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir_ + "/pipe").constData(), 0600), 0);

  struct Case {
    QString path;
    bool exists;
  };
  // The patterns "*.hid*", "su?" and "pip*" match just the hidden file, the folder and the pipe,
  // so they turn true if wildcard matches skip the filter on the kind of entry.
  const Case cases[] = {
      {"", false},
      {dir_ + "/a.txt", true},
      {dir_ + "/s p 'q' \"d\".dat", true},
      {dir_ + QString::fromUtf8("/\xC3\xA9t\xC3\xA9.pdf"), true},
      {dir_ + "/b [1].TIF", true},
      {dir_ + "/sub/../a.txt", true},
      {dir_ + "/link.txt", true},
      {dir_ + "/missing.txt", false},
      {dir_ + "/sub", false},
      {dir_ + "/", false},
      {dir_ + "/.hidden", false},
      {dir_ + "/pipe", false},
      {dir_ + "/dangling", false},
      // Wildcards: "*" and "?" only; "[" stands for itself.
      {dir_ + "/*.txt", true},
      {dir_ + "/?.txt", true},
      {dir_ + "/*.pdf", true},
      {dir_ + "/b [1].*", true},
      {dir_ + "/b 1.*", false},
      {dir_ + "/[ab].txt", false},
      {dir_ + "/*.hid*", false},
      {dir_ + "/su?", false},
      {dir_ + "/pip*", false},
      {dir_ + "/missing/*", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.path), c.exists) << c.path.toStdString();
}

TEST_F(Files, DirExistsLeavesTheFolderCurrent) {
  touch(dir_ + "/a.txt");
  QDir(dir_).mkdir("sub dir [x]");
  struct Case {
    QString path;
    bool exists;
  };
  const Case cases[] = {
      {"", false},
      {dir_ + "/a.txt", false},
      {dir_ + "/missing", false},
      {dir_ + "/sub dir [x]", true},
      {dir_ + "/sub dir [x]/..", true},
  };
  for (const Case& c : cases) {
    // Without this reset a failing row after a successful one would start in that row's folder,
    // and the "unchanged" check against previous_ would not hold.
    QDir::setCurrent(previous_);
    EXPECT_EQ(DirExists(c.path), c.exists) << c.path.toStdString();
    // The current folder is reported with links and ".." resolved, so the expected path is made
    // canonical as well: "sub dir [x]/.." has to come out as the scratch folder itself.
    const QString expected = c.exists ? QFileInfo(c.path).canonicalFilePath() : previous_;
    EXPECT_EQ(QDir::currentPath(), expected) << c.path.toStdString();
  }
}

TEST_F(Files, IsReadOnly) {
  touch(dir_ + "/rw.dat");
  touch(dir_ + "/ro.dat");
  // Root may write a file without write bits, so testing access alone would call this file
  // writable there. The owner's bit has to count by itself.
  QFile::setPermissions(dir_ + "/ro.dat", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  EXPECT_FALSE(IsReadOnly(dir_ + "/rw.dat"));
  EXPECT_TRUE(IsReadOnly(dir_ + "/ro.dat"));
  EXPECT_TRUE(IsReadOnly(dir_ + "/missing.dat"));
  EXPECT_TRUE(IsReadOnly(""));
}

TEST(SafeFileName, ReplacesTheNineUnsafeCharacters) {
  EXPECT_EQ(SafeFileName("x:y/z?w"), "x#y#z#w");
  // After the escapes the text holds nine characters, one of each kind, and so gives nine "#":
  // runs are not merged.
  EXPECT_EQ(SafeFileName("\\/*?<>|:\""), "#########");
  const QString kept = QString::fromUtf8("a\tb \xC3\xA9[1]'.");
  EXPECT_EQ(SafeFileName(kept), kept);
}

TEST(PathParts, ExtensionNameAndParent) {
  struct Case {
    const char* path;
    const char* extension;
    const char* name;
    const char* parent;
  };
  // The split is purely textual. "/a/../b.Txt" keeps "/a/.." as its parent, "/dir/sub/" has an
  // empty name and the parent "/dir/sub", and the dot in "/old.dir/readme" belongs to a folder and
  // gives no extension.
  const Case cases[] = {
      {"/data/a.dat", ".dat", "a.dat", "/data"},
      {"a.dat", ".dat", "a.dat", ""},
      {"/x.dat", ".dat", "x.dat", "/"},
      {"/old.dir/readme", "", "readme", "/old.dir"},
      {"a.TAR.GZ", ".gz", "a.TAR.GZ", ""},
      {"/dir/.profile", ".profile", ".profile", "/dir"},
      {"/dir/sub/", "", "", "/dir/sub"},
      {"rel/\xC3\xA9 [1].PDF", ".pdf", "\xC3\xA9 [1].PDF", "rel"},
      {"/a/../b.Txt", ".txt", "b.Txt", "/a/.."},
      {"", "", "", ""},
      {"/", "", "", "/"},
  };
  for (const Case& c : cases) {
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(GetExtension(path), QString::fromUtf8(c.extension)) << c.path;
    EXPECT_EQ(GetFileName(path), QString::fromUtf8(c.name)) << c.path;
    EXPECT_EQ(GetParentDir(path), QString::fromUtf8(c.parent)) << c.path;
  }
}

// The drive of a path is the file system holding it: /proc is one of its
// own on every Linux, the scratch folder's lies wherever TMPDIR is.
TEST_F(Files, RootIsTheMountPointHoldingThePath) {
  // rootPath() has no trailing "/" except for the root itself, so "/proc" becomes "/proc/" while
  // "/" stays as it is, the form GetRootPath returns.
  const auto mountOf = [](const QString& place) {
    QString root = QStorageInfo(place).rootPath();
    return root.endsWith('/') ? root : root + '/';
  };
  struct Case {
    QString path;
    QString root;
  };
  const Case cases[] = {
      {"/proc/self/status", mountOf("/proc")},
      {"/proc", mountOf("/proc")},
      {dir_, mountOf(dir_)},
      {dir_ + "/not/yet/there.dat", mountOf(dir_)},
      {dir_ + "/../" + QFileInfo(dir_).fileName() + "/x.dat", mountOf(dir_)},
      {"/", "/"},
      {"/no such folder/a.dat", "/"},
      {"a.dat", ""},
      {"rel/x.dat", ""},
      {"", ""},
  };
  // If /proc were not a mount of its own, the first two rows would expect "/" and could not tell a
  // real lookup from a constant answer.
  ASSERT_NE(mountOf("/proc"), "/");
  for (const Case& c : cases) EXPECT_EQ(GetRootPath(c.path), c.root) << c.path.toStdString();
}

TEST_F(Files, UniqueFileNameNeverNamesAnExistingEntry) {
  // The extension is lowered before the numbered names are tried: "Scan.TIF" leads to
  // "Scan_001.tif", which the next file takes, and so to "Scan_002.tif".
  touch(dir_ + "/Scan.TIF");
  touch(dir_ + "/Scan_001.tif");
  touch(dir_ + "/report");
  touch(dir_ + "/.profile");
  QDir(dir_).mkdir("folder.d");
  // Fills the three-digit numbers, so the next name has to widen to "_1000". Three is the least
  // number of digits, not the most.
  for (int n = 1; n <= 999; ++n)
    touch(dir_ + QStringLiteral("/many_%1.pdf").arg(n, 3, 10, QChar('0')));
  touch(dir_ + "/many.pdf");

  struct Case {
    QString path;
    QString expected;
  };
  // FileExists is false for ".profile" and "folder.d", so their rows hold only if hidden files and
  // folders count as taken names too. ".profile" is all extension, which puts the number in front
  // of the dot.
  const Case cases[] = {
      {dir_ + "/free [1] 'x'.tif", dir_ + "/free [1] 'x'.tif"},
      {dir_ + "/Scan*.tif", dir_ + "/Scan*.tif"},  // no wildcard meaning here
      {dir_ + "/Scan.TIF", dir_ + "/Scan_002.tif"},
      {dir_ + "/report", dir_ + "/report_001"},
      {dir_ + "/.profile", dir_ + "/_001.profile"},
      {dir_ + "/folder.d", dir_ + "/folder_001.d"},
      {dir_ + "/many.pdf", dir_ + "/many_1000.pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(UniqueFileName(c.path), c.expected);
}

TEST_F(Files, UniqueFileNameFailsWhenTheCounterRunsOut) {
  touch(dir_ + "/full.txt");
  // The files are opened here and not through touch(), so a failed open ends the test itself. One
  // gap in the numbers would be returned as a free name.
  for (int n = 1; n <= 32767; ++n) {
    QFile f(dir_ + QStringLiteral("/full_%1.txt").arg(n, 3, 10, QChar('0')));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(UniqueFileName(dir_ + "/full.txt"), "");
  // With the last number free again the search must reach it, which shows that 32767 itself is
  // still tried.
  QFile::remove(dir_ + "/full_32767.txt");
  EXPECT_EQ(UniqueFileName(dir_ + "/full.txt"), dir_ + "/full_32767.txt");
}

TEST_F(Files, GetTempFileCreatesAFreshEmptyFileInTheFolder) {
  const QString first = GetTempFile(dir_, "scan");
  const QString second = GetTempFile(dir_, "scan");
  EXPECT_NE(first, second);
  for (const QString& made : {first, second}) {
    const QFileInfo info(made);
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(info.size(), 0);
    EXPECT_EQ(GetParentDir(made), dir_);
    EXPECT_TRUE(GetFileName(made).startsWith("sca"));
    EXPECT_EQ(GetExtension(made), ".tmp");
  }
  // A prefix cannot lead out of the folder.
  const QString escaped = GetTempFile(dir_ + "/", "../evil");
  // The first three characters of the prefix are "../", and the "/" becomes "#", so the name
  // starts with "..#" and stays a plain name inside the folder.
  EXPECT_EQ(GetParentDir(escaped), dir_);
  EXPECT_TRUE(QFileInfo(escaped).isFile());
  // No folder: a free name in it, not created.
  const QString fallback = GetTempFile(dir_ + "/missing", "x");
  EXPECT_EQ(fallback, dir_ + "/missing/vmtrovtmp.tmp");
  EXPECT_FALSE(QFileInfo::exists(dir_ + "/missing"));
}

TEST_F(Files, SystemFolders) {
  EXPECT_EQ(GetTempDir(), testsupport::tempDir());
  // Has to stand between the two lookups: GetTempDir leaves its folder current, and GetWindowsDir
  // below may move it again.
  EXPECT_EQ(QDir::currentPath(), QFileInfo(testsupport::tempDir()).canonicalFilePath());
  EXPECT_EQ(GetWindowsDir(), testsupport::settingsDir());
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  EXPECT_FALSE(GetAppPath().endsWith('/'));
  EXPECT_TRUE(FileExists(GetAppPath() + "/" + program));
}

TEST_F(Files, TempDirIsLookedUpAgainWhenItHasGone) {
  const auto child = testsupport::runChildTest("FilesChild.DISABLED_TempDirFollowsTheSystem");
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

// The DISABLED_ prefix keeps this out of a normal run, where the changed TMPDIR and the kept
// folder would reach other tests. It restores neither, since its process ends with it.
TEST(FilesChild, DISABLED_TempDirFollowsTheSystem) {
  const QString first = testsupport::makeScratchDir("tmp-a");
  const QString second = testsupport::makeScratchDir("tmp-b");
  qputenv("TMPDIR", QFile::encodeName(first + "/"));
  EXPECT_EQ(FileOperations::GetTempDir(), first);
  qputenv("TMPDIR", QFile::encodeName(second));
  EXPECT_EQ(FileOperations::GetTempDir(), first);  // kept while it exists
  // Ends the kept answer: TMPDIR has named the second folder since the line above, but is not
  // consulted while the first exists.
  ASSERT_TRUE(QDir(first).removeRecursively());
  EXPECT_EQ(FileOperations::GetTempDir(), second);
}

TEST_F(Files, MakePathCreatesEveryMissingFolder) {
  touch(dir_ + "/plain.txt");
  struct Case {
    QString path;
    QString madeFolder;  // empty: nothing may be made
  };
  const QString odd = QString::fromUtf8("/s p [1] 'q' \"d\" \xC3\xA9");
  const Case cases[] = {
      {dir_ + "/A/B", dir_ + "/A/B"},  {dir_ + odd + "/deeper/", dir_ + odd + "/deeper"},
      {dir_ + "/x/../y", dir_ + "/y"}, {"rel/a", ""},
      {dir_ + "/plain.txt/sub", ""},
  };
  for (const Case& c : cases) {
    // Makes the scratch folder the place where "rel/a" would appear if a relative path created
    // anything, so the check for "rel" after the loop looks in the right spot.
    QDir::setCurrent(dir_);
    MakePath(c.path);
    EXPECT_EQ(QDir::currentPath(), QFileInfo(dir_).canonicalFilePath()) << c.path.toStdString();
    if (!c.madeFolder.isEmpty()) {
      EXPECT_TRUE(QFileInfo(c.madeFolder).isDir()) << c.path.toStdString();
    }
  }
  EXPECT_FALSE(QFileInfo::exists(dir_ + "/rel"));
  EXPECT_FALSE(QFileInfo::exists(dir_ + "/plain.txt/sub"));
}

}  // namespace
