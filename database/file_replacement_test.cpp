// The checked replacement of a file: written beside, renamed over, never
// through a link, refused when the file changed.

#include "database/file_replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testsupport/crashed_database.h"
#include "testsupport/test_environment.h"

namespace {

QString write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FileReplacement, ReplacesInOneRenameAndRefusesEveryUnsafeCase) {
  const QString dir = testsupport::makeScratchDir("replace");
  const QString target = write(dir + "/A_1.pdb", "old bytes");
  const QString fresh = write(dir + "/fresh", "new bytes, longer");
  ::chmod(QFile::encodeName(target).constData(), 0640);
  const QString temp = archive::ReplacementTempPath(target);
  EXPECT_EQ(temp, dir + "/A_1.pdb.$$$");

  // Changed since its stamp: kept.
  std::optional<archive::FileStamp> stamp = archive::StampOf(target);
  ASSERT_TRUE(stamp);
  archive::FileStamp older = *stamp;
  older.modifiedNs -= 1;
  EXPECT_TRUE(archive::ReplaceFileWith(target, fresh, older).has_value());
  EXPECT_EQ(read(target), "old bytes");
  EXPECT_FALSE(QFileInfo::exists(temp));

  // A missing new file or a missing target: kept, nothing left beside.
  EXPECT_TRUE(archive::ReplaceFileWith(target, dir + "/none", stamp).has_value());
  EXPECT_TRUE(archive::ReplaceFileWith(dir + "/none.pdb", fresh, std::nullopt).has_value());
  EXPECT_FALSE(QFileInfo::exists(dir + "/none.pdb"));
  EXPECT_EQ(read(target), "old bytes");

  // A link at the temporary name is removed, not written through.
  const QString victim = write(dir + "/victim", "victim");
  ASSERT_TRUE(QFile::link(victim, temp));
  EXPECT_EQ(archive::ReplaceFileWith(target, fresh, stamp), std::nullopt);
  EXPECT_EQ(read(target), "new bytes, longer");
  EXPECT_EQ(read(victim), "victim");
  EXPECT_EQ(read(fresh), "new bytes, longer");
  EXPECT_FALSE(QFileInfo::exists(temp));
  EXPECT_EQ(QFileInfo(target).permissions() & (QFile::WriteGroup | QFile::ReadOther | QFile::ReadGroup),
            QFile::ReadGroup);

  // Leftovers: a file or a link goes, a folder stays.
  write(temp, "half");
  EXPECT_TRUE(archive::RemoveLeftoverReplacement(target));
  EXPECT_FALSE(archive::RemoveLeftoverReplacement(target));
  QDir().mkpath(temp);
  EXPECT_FALSE(archive::RemoveLeftoverReplacement(target));
  EXPECT_TRUE(archive::ReplaceFileWith(target, fresh, std::nullopt).has_value());
  EXPECT_EQ(read(target), "new bytes, longer");
}

TEST(FileReplacement, AFileReachedThroughALinkIsReplacedWhereItLiesAndTheLinkStays) {
  const QString real = testsupport::makeScratchDir("real");
  const QString seen = testsupport::makeScratchDir("seen");
  const QString target = write(real + "/Archive.dat", "old bytes");
  const QString fresh = write(seen + "/fresh", "new bytes");
  // A link to a link to the file: both are left as they are.
  const QString inner = seen + "/inner.dat";
  const QString link = seen + "/Archive.dat";
  ASSERT_TRUE(QFile::link(target, inner));
  ASSERT_TRUE(QFile::link(inner, link));
  const std::optional<archive::FileStamp> stamp = archive::StampOf(link);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->inode, archive::StampOf(target)->inode);

  EXPECT_EQ(archive::ReplaceFileWith(link, fresh, stamp), std::nullopt);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), inner);
  EXPECT_TRUE(QFileInfo(inner).isSymLink());
  EXPECT_FALSE(QFileInfo(target).isSymLink());
  EXPECT_EQ(read(target), "new bytes");
  EXPECT_EQ(read(link), "new bytes");
  EXPECT_NE(archive::StampOf(target)->inode, stamp->inode);
  for (const QString& dir : {real, seen})
    EXPECT_TRUE(QDir(dir).entryList({"*.$$$"}, QDir::Files | QDir::System | QDir::Hidden).isEmpty());

  // A link that leads nowhere: nothing is made at either end.
  const QString dangling = seen + "/Gone.dat";
  ASSERT_TRUE(QFile::link(real + "/Missing.dat", dangling));
  EXPECT_TRUE(archive::ReplaceFileWith(dangling, fresh, std::nullopt).has_value());
  EXPECT_FALSE(QFileInfo::exists(real + "/Missing.dat"));
  EXPECT_TRUE(QFileInfo(dangling).isSymLink());
}

// A journal of unfinished changes beside the file would be rolled back into
// the new bytes by the next open: the file is not replaced while one lies
// there, and once it is rolled back the replacement goes ahead.
TEST(FileReplacement, NotWhileALiveJournalLiesBesideTheFile) {
  const QString dir = testsupport::makeScratchDir("replace-journal");
  const QString original = dir + "/base.pdb";
  const QString target = dir + "/A_1.pdb";
  const QString fresh = dir + "/A_1.pdb.compacted";
  ASSERT_TRUE(testsupport::makePlainDatabase(original, 'a'));
  ASSERT_TRUE(testsupport::makePlainDatabase(fresh, 'n', 120));
  ASSERT_TRUE(testsupport::makeCrashedCopy(original, target, 'z'));
  EXPECT_TRUE(archive::HasLiveJournal(target));
  const QByteArray before = read(target);
  const std::optional<QString> refused = archive::ReplaceFileWith(target, fresh, std::nullopt);
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->contains("journal")) << refused->toStdString();
  EXPECT_EQ(read(target), before);
  EXPECT_FALSE(QFileInfo::exists(archive::ReplacementTempPath(target)));

  EXPECT_TRUE(archive::SettleJournal(target));
  EXPECT_FALSE(archive::HasLiveJournal(target));
  EXPECT_EQ(testsupport::rowsOf(target, 'a'), 200);
  EXPECT_EQ(archive::ReplaceFileWith(target, fresh, std::nullopt), std::nullopt);
  EXPECT_EQ(testsupport::integrityOf(target), "ok");
  EXPECT_EQ(testsupport::rowsOf(target, 'n'), 120);
}

}  // namespace
