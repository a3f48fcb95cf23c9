// The file moves of the renumbering and of setting files aside: a database
// goes without the journal a crashed writer left beside it (it is rolled
// back first), and never takes on a journal it finds at its new name.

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

  // A crashed writer's journal is rolled back before its database moves or
  // is copied, so the file at the new name holds the last commit.
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copy" : "move");
    const QString crashed = dir + "/Scan_2.pdb";
    const QString to = dir + (copy ? "/Scan_1.pdb" : "/Scan_2.pdb.obsolete");
    ASSERT_TRUE(testsupport::makeCrashedCopy(original, crashed, 'z'));
    QString why;
    ASSERT_TRUE(copy ? VerifiedCopy(crashed, to, &why) : MoveNoReplace(crashed, to, &why)) << why.toStdString();
    EXPECT_FALSE(QFile::exists(crashed + "-journal"));
    EXPECT_FALSE(QFile::exists(to + "-journal"));
    EXPECT_EQ(testsupport::integrityOf(to), "ok");
    EXPECT_EQ(testsupport::rowsOf(to, 'a'), 200);
    QFile::remove(crashed);
    QFile::remove(to);
  }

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
