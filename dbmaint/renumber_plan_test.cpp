// The file moves of the renumbering and of setting files aside: a database
// goes without the journal a crashed writer left beside it (it is rolled
// back first; a copy is refused), and never takes on a journal it finds at
// its new name.

#include "dbmaint/renumber_plan.h"

#include <QFile>
#include <gtest/gtest.h>

#include "testsupport/crashed_database.h"
#include "testsupport/test_environment.h"

namespace {

using dbmaint::RenumberFiles::MoveNoReplace;
using dbmaint::RenumberFiles::VerifiedCopy;

TEST(RenumberFiles, ADatabaseMovesWithoutTheJournalItLeftAndNeverTakesOneOn) {
  const QString dir = testsupport::makeScratchDir("journal-moves");
  const QString original = dir + "/Scan_9.pdb";
  ASSERT_TRUE(testsupport::makePlainDatabase(original, 'a'));

  // A crashed writer's journal is rolled back before its database moves, so
  // the file at the new name holds the last commit.
  const QString crashed = dir + "/Scan_2.pdb";
  const QString aside = dir + "/Scan_2.pdb.obsolete";
  ASSERT_TRUE(testsupport::makeCrashedCopy(original, crashed, 'z'));
  // A copy takes no half-written bytes; the file (which may lie outside the
  // archive) is left as it is.
  QString why;
  EXPECT_FALSE(VerifiedCopy(crashed, dir + "/Scan_1.pdb", &why));
  EXPECT_TRUE(why.contains("unfinished changes")) << why.toStdString();
  EXPECT_FALSE(QFile::exists(dir + "/Scan_1.pdb"));
  EXPECT_TRUE(QFile::exists(crashed + "-journal"));
  ASSERT_TRUE(MoveNoReplace(crashed, aside, &why)) << why.toStdString();
  EXPECT_FALSE(QFile::exists(crashed + "-journal"));
  EXPECT_FALSE(QFile::exists(aside + "-journal"));
  EXPECT_EQ(testsupport::integrityOf(aside), "ok");
  EXPECT_EQ(testsupport::rowsOf(aside, 'a'), 200);

  // The journal of a database that went away stays at its name; a database
  // moved there must not have it rolled back into its pages.
  const QString gone = dir + "/Scan_3.pdb";
  ASSERT_TRUE(testsupport::makeCrashedCopy(original, gone, 'z'));
  ASSERT_TRUE(QFile::remove(gone));
  const QString other = dir + "/Scan_4.pdb";
  ASSERT_TRUE(testsupport::makePlainDatabase(other, 'o', 150));
  ASSERT_TRUE(MoveNoReplace(other, gone));
  EXPECT_FALSE(QFile::exists(gone + "-journal"));
  EXPECT_EQ(testsupport::integrityOf(gone), "ok");
  EXPECT_EQ(testsupport::rowsOf(gone, 'o'), 150);
}

}  // namespace
