/*
 * Builds a small archive, takes a snapshot, does one kind of damage and compares the full list of
 * problems with the expected one. Each parameter is one damage, applied after the snapshot through
 * the main database or directly in a sub database file. A case that touches a row on purpose puts
 * its id in changeable, so that only the problem under test is left to report.
 */
#include "editing/archive_invariants.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "editing/delete_test_archive.h"
#include "foundations/program_state/database_globals.h"

namespace {

// What the crash tests rely on: an archive left as it was passes, and each
// kind of damage is named, wherever the picture lies.
enum class Damage { None, PictureChanged, PictureGone, RowChanged, RowGone, ChangeableRowGone, HeadGone, PageSkipped };

struct Case {
  const char* name;
  Damage damage;
};
// GoogleTest finds this by its name and signature and prints the case's name in failure messages.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ArchiveInvariants : public deletetest::DeleteArchiveTest, public testing::WithParamInterface<Case> {
 protected:
  void removePicture(qint32 sub, qint32 id) {
    dao::Database::open(subPath(sub), false, false, storetest::version5())
        .execute("DELETE FROM PICTURES WHERE ID = ?1", {id});
  }
};

TEST_P(ArchiveInvariants, NameWhatNoLongerHolds) {
  const qint32 folder = addFolder("Folder");
  const qint32 single = addDocument("Single", folder, 1, {2})[0];
  const QList<qint32> pages = addDocument("Pages", 0, 3, {1, 2});
  // The same id's picture in the other sub database is none of its business.
  putPicture(subPath(1), single, QByteArray("a stray copy"));
  // Must come before the damage. The five rows are the folder, the single document and three
  // pages; the stray copy adds no row and must not replace the picture in sub database 2.
  const archivecheck::Snapshot before = archivecheck::Take(main_);
  ASSERT_EQ(before.rows.size(), 5);
  ASSERT_EQ(before.pictures.value(single), pictureOf(single));
  ASSERT_EQ(before.pictures.value(pages[1]), pictureOf(pages[1]));

  QSet<qint32> changeable;
  QStringList expected;
  switch (GetParam().damage) {
    case Damage::None:
      break;
    case Damage::PictureChanged:
      putPicture(subPath(2), pages[1], QByteArray("other bytes"));
      expected << QString("picture %1 changed").arg(pages[1]);
      break;
    case Damage::PictureGone:
      removePicture(2, single);
      expected << QString("row %1 lost its picture").arg(single);
      break;
    case Damage::RowChanged:
      g_dbMain.execute("UPDATE FOLDERS SET NAME = 'Renamed' WHERE ID = ?1", {single});
      expected << QString("row %1 changed").arg(single);
      break;
    case Damage::RowGone:
      g_dbMain.execute("DELETE FROM FOLDERS WHERE ID = ?1", {single});
      expected << QString("row %1 is gone").arg(single);
      break;
    // The picture stays behind in its sub database, yet nothing is expected: Check starts from the
    // rows, and no row names it now.
    case Damage::ChangeableRowGone:
      g_dbMain.execute("DELETE FROM FOLDERS WHERE ID = ?1", {single});
      changeable << single;
      break;
    // The head is in changeable, so its own absence is not reported. Both followers are, in id
    // order, and neither leads to a line about page numbers.
    case Damage::HeadGone:
      g_dbMain.execute("DELETE FROM FOLDERS WHERE ID = ?1", {pages[0]});
      changeable << pages[0];
      expected << QString("page %1 has no head").arg(pages[1]) << QString("page %1 has no head").arg(pages[2]);
      break;
    // The third page becomes 4, leaving 1,2,4. Its id is in changeable because the edit would
    // otherwise add a line about a changed row.
    case Damage::PageSkipped:
      g_dbMain.execute("UPDATE FOLDERS SET PAGE = 4 WHERE ID = ?1", {pages[2]});
      changeable << pages[2];
      expected << QString("document %1 has pages 1,2,4").arg(pages[0]);
      break;
  }
  // Comparing the joined text makes a surplus problem fail the test just as a missing one does,
  // and fixes the order too.
  EXPECT_EQ(archivecheck::Check(main_, before, changeable).join("\n").toStdString(),
            expected.join("\n").toStdString());
}

INSTANTIATE_TEST_SUITE_P(Damages, ArchiveInvariants,
                         testing::Values(Case{"None", Damage::None}, Case{"PictureChanged", Damage::PictureChanged},
                                         Case{"PictureGone", Damage::PictureGone},
                                         Case{"RowChanged", Damage::RowChanged}, Case{"RowGone", Damage::RowGone},
                                         Case{"ChangeableRowGone", Damage::ChangeableRowGone},
                                         Case{"HeadGone", Damage::HeadGone},
                                         Case{"PageSkipped", Damage::PageSkipped}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
