/*
 * Runs the two mail folder functions on real directories in scratch folders. One test checks the
 * name, place and mode of new folders. The other lays out folders named after an ended, the
 * running and the parent process, beside a link and a foreign name, and checks which of them the
 * clean-up takes. The ended id comes from a child forked and reaped just before, so it has the
 * form of a real process id.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "output/mail_folder.h"
#include "testsupport/test_environment.h"

namespace {

using output::MakeMailFolder;
using output::RemoveStaleMailFolders;

// The id of a process that has ended (and been reaped).
pid_t endedProcess() {
  // The child leaves with _exit, so it runs no exit handlers of the test program and does not
  // flush its copied output buffers a second time.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  // Until it is reaped an ended child stays a zombie and its id still exists; the wait makes the
  // id that of no process.
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  // f closes and flushes when it goes out of scope. A failed ASSERT_TRUE leaves this helper, not
  // the calling test.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

TEST(MailFolder, EachMailGetsAPrivateFolderOfItsOwn) {
  const QString root = testsupport::makeScratchDir("mailroot");
  const QString first = MakeMailFolder(root);
  const QString second = MakeMailFolder(root);
  ASSERT_FALSE(first.isEmpty());
  ASSERT_FALSE(second.isEmpty());
  EXPECT_NE(first, second);
  const QRegularExpression name(QStringLiteral("^sortavo-mail-%1-.{6}$").arg(::getpid()));
  for (const QString& folder : {first, second}) {
    EXPECT_EQ(QFileInfo(folder).path(), root);
    EXPECT_TRUE(name.match(QFileInfo(folder).fileName()).hasMatch()) << folder.toStdString();
    struct stat st {};
    // lstat looks at the entry itself, so a link to a directory would fail the S_ISDIR check.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  // No temporary folder, or one that is not there: no folder.
  EXPECT_EQ(MakeMailFolder(QString()), QString());
  EXPECT_EQ(MakeMailFolder(root + "/missing"), QString());
}

TEST(MailFolder, StartUpRemovesOnlyTheFoldersOfEndedProcesses) {
  const QString root = testsupport::makeScratchDir("mailstale");
  const QString outside = testsupport::makeScratchDir("mailoutside");
  writeFile(outside + "/keep.txt", "not ours");
  const pid_t ended = endedProcess();

  const QString dead = root + QStringLiteral("/sortavo-mail-%1-abcdef").arg(ended);
  ASSERT_TRUE(QDir().mkpath(dead + "/sub"));
  writeFile(dead + "/Invoice.jpg", "jpeg");
  writeFile(dead + "/sub/page.tif", "tiff");
  // Links inside are removed, never followed.
  ASSERT_TRUE(QFile::link(outside + "/keep.txt", dead + "/link.txt"));
  // Following this link would delete keep.txt in the outside folder; its content is read again at
  // the end.
  ASSERT_TRUE(QFile::link(outside, dead + "/linkdir"));

  const QString alive = root + QStringLiteral("/sortavo-mail-%1-ghijkl").arg(::getpid());
  ASSERT_TRUE(QDir().mkpath(alive));
  writeFile(alive + "/Mine.jpg", "jpeg");
  // The parent is a second running process, so sparing the caller's own id alone would not pass.
  const QString parent = root + QStringLiteral("/sortavo-mail-%1-mnopqr").arg(::getppid());
  ASSERT_TRUE(QDir().mkpath(parent));
  // Not a mail folder's name, and a link named like one.
  const QString other = root + QStringLiteral("/sortavo-mail-x%1-abcdef").arg(ended);
  ASSERT_TRUE(QDir().mkpath(other));
  // The name carries the ended id, so being a link is all that spares this entry.
  const QString linked = root + QStringLiteral("/sortavo-mail-%1-stuvwx").arg(ended);
  ASSERT_TRUE(QFile::link(outside, linked));

  // Just `dead` counts; the files and the subfolder in it do not add to the number.
  EXPECT_EQ(RemoveStaleMailFolders(root), 1);
  EXPECT_FALSE(QFileInfo::exists(dead));
  EXPECT_TRUE(QFileInfo::exists(alive + "/Mine.jpg"));
  EXPECT_TRUE(QFileInfo::exists(parent));
  EXPECT_TRUE(QFileInfo::exists(other));
  // exists() would look through the link at its target; isSymLink() tells that the link itself is
  // still there.
  EXPECT_TRUE(QFileInfo(linked).isSymLink());
  QFile kept(outside + "/keep.txt");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("not ours"));
  EXPECT_EQ(RemoveStaleMailFolders(root), 0);
  EXPECT_EQ(RemoveStaleMailFolders(root + "/missing"), 0);
}

}  // namespace
