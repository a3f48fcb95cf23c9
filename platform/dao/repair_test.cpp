// Repair of damaged archives: every row SQLite can still read comes back,
// whichever page is damaged, and nothing of the damaged file's SQL text runs.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <ostream>
#include <set>
#include <string>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "platform/dao/dutch_collation.h"
#include "platform/dao/maintenance.h"

using daotest::errorOf;
using daotest::kConnect;

namespace {

// Must equal the page size of the archives made here, since damagePage turns a page number into a
// byte offset with it; with another size the fill would hit pages that pageOf did not choose.
constexpr int kPageSize = 4096;

// An archive-like file: Folders with many small rows (3 to a leaf page, so
// its tree has inner pages below the root) and Pictures whose bytes run
// into overflow pages.
QString makeArchive(const QString& dir, int folders, int pictures) {
  const QString path = dir + "/archive.dat";
  dao::Database db = dao::Database::create(path, kConnect);
  dao::TableDef f = db.createTableDef("Folders");
  dao::FieldDef id = f.createField("ID", dao::FieldType::Long);
  id.setAutoIncrement(true);
  f.appendField(id);
  f.appendField(f.createField("Name", dao::FieldType::Text, 50));
  f.appendField(f.createField("Parent", dao::FieldType::Long));
  f.appendField(f.createField("Notes", dao::FieldType::Memo));
  f.appendIndex({"PrimaryKey", {"ID"}, true, true});
  f.appendIndex({"Parent", {"Parent"}, false, false});
  db.appendTableDef(f);
  dao::TableDef p = db.createTableDef("Pictures");
  dao::FieldDef pid = p.createField("ID", dao::FieldType::Long);
  pid.setAutoIncrement(true);
  p.appendField(pid);
  p.appendField(p.createField("Picture", dao::FieldType::LongBinary));
  p.appendIndex({"PrimaryKey", {"ID"}, true, true});
  db.appendTableDef(p);
  db.beginTrans();
  for (int i = 1; i <= folders; ++i) {
    // The 1000 letters of Notes bring a row near a quarter of a 4096-byte page. IDs are left to
    // the autonumber, which counts from 1 in a new table, so readableKeys can ask for 1 to count
    // without a gap.
    db.execute("INSERT INTO Folders(Name, Parent, Notes) VALUES (?1, ?2, ?3)",
               {QString("folder %1").arg(i), i / 10, QString(1000, QChar('a' + i % 26))});
  }
  for (int i = 1; i <= pictures; ++i) {
    db.execute("INSERT INTO Pictures(Picture) VALUES (?1)", {QByteArray(5000, char(i))});
  }
  db.commitTrans();
  return path;
}

enum class Target { FirstLeaf, MiddleLeaf, LastLeaf, InnerPage };

// The page of table to damage, in key order.
long long pageOf(const QString& path, const QString& table, Target target) {
  // Reads page numbers from SQLite's dbstat table over a raw read-only connection. If opening or
  // preparing fails, the loop below gathers nothing and the result is 0, which the caller's
  // ASSERT_GT turns into a failed test.
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  const bool inner = target == Target::InnerPage;
  // The path in dbstat tells the way down from the root, so sorting by it gives the pages in key
  // order. The root has path '/' and is left out of the inner pages, because damage there would
  // cost the whole table. Overflow pages have a page type of their own and are not matched.
  const QByteArray sql =
      QString("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = '%2' %3 ORDER BY path")
          .arg(table, inner ? "internal" : "leaf", inner ? "AND path <> '/'" : "")
          .toUtf8();
  sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
  std::vector<long long> pages;
  while (sqlite3_step(s) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(s, 0));
  sqlite3_finalize(s);
  sqlite3_close(db);
  if (pages.empty()) return 0;
  switch (target) {
    case Target::FirstLeaf:
      return pages.front();
    case Target::LastLeaf:
      return pages.back();
    default:
      return pages[pages.size() / 2];
  }
}

void damagePage(const QString& path, long long page) {
  QByteArray bytes = daotest::readFile(path);
  // Pages count from 1, so page 3 covers bytes 8192 to 12287. The first byte of a b-tree page must
  // be 2, 5, 10 or 13; 0x5A is none of these, so SQLite reports corruption instead of reading
  // wrong rows.
  for (int i = 0; i < kPageSize; ++i) bytes[qsizetype((page - 1) * kPageSize + i)] = char(0x5A);
  daotest::writeFile(path, bytes);
}

// The keys of table whose rows SQLite can read, each asked for on its own.
std::set<long long> readableKeys(const QString& path, const QString& table, int count) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  dao::detail::registerDutchCollation(db);
  sqlite3_stmt* s = nullptr;
  // Asks for whole rows: ID alone is the row id and could be read without touching the other
  // columns or a picture's overflow pages.
  const QByteArray sql = QString("SELECT * FROM %1 WHERE ID = ?1").arg(table).toUtf8();
  sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
  std::set<long long> keys;
  for (int k = 1; k <= count; ++k) {
    // The last step may have ended on a row or in an error; without the reset the next bind would
    // be refused and the old key would stay bound.
    sqlite3_reset(s);
    sqlite3_bind_int(s, 1, k);
    if (sqlite3_step(s) == SQLITE_ROW) keys.insert(k);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return keys;
}

std::set<long long> keysAfterRepair(dao::Database& db, const QString& table) {
  std::set<long long> keys;
  for (dao::Recordset rs = db.openRecordset("SELECT ID FROM " + table); !rs.eof(); rs.moveNext()) {
    keys.insert(rs.value("ID").toLongLong());
  }
  return keys;
}

// A damaged page of one table; each its own case, so that no case runs long.
struct Damage {
  const char* name;
  const char* table;
  Target target;
};
// GoogleTest finds this through the namespace of its argument; without it a failing case would
// show the struct as raw bytes.
void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

class RepairDamaged : public testing::TestWithParam<Damage> {};

TEST_P(RepairDamaged, EveryReadableRowComesBack) {
  const int kFolders = 3000;
  const int kPictures = 2400;
  const Damage& c = GetParam();
  const QString path = makeArchive(daotest::scratch(), kFolders, kPictures);
  const QString table = c.table;
  const QString otherTable = table == "Folders" ? "Pictures" : "Folders";
  const int count = table == "Folders" ? kFolders : kPictures;
  const long long page = pageOf(path, table, c.target);
  // Page 1 holds the schema and 0 means that no page was found; for 0 damagePage would work out a
  // negative offset.
  ASSERT_GT(page, 1);
  damagePage(path, page);
  // Has to be taken after the damage and before the repair: it is the yardstick for what must come
  // back, and the repair changes the file.
  const std::set<long long> readable = readableKeys(path, table, count);
  ASSERT_LT(readable.size(), size_t(count));  // the damage costs rows

  dao::RepairReport report;
  const long long copied = dao::repairDatabase(path, &report);
  // With one leaf of 3 folders lost this is 2997 + 2400 = 5397.
  EXPECT_EQ(copied, static_cast<long long>(readable.size()) + (kFolders + kPictures - count));
  dao::Database db = dao::Database::open(path, false, false, kConnect);
  EXPECT_EQ(keysAfterRepair(db, table), readable);
  EXPECT_EQ(keysAfterRepair(db, otherTable).size(), size_t(kFolders + kPictures - count));
  // The report tells per table what was kept and what could not be read.
  ASSERT_EQ(report.tables.size(), 2u);
  for (const dao::TableRepair& t : report.tables) {
    if (t.table == table) {
      EXPECT_EQ(t.copied, static_cast<long long>(readable.size()));
      EXPECT_EQ(t.unreadable, count - static_cast<long long>(readable.size()));
      EXPECT_GE(t.skippedRanges, 1);
    } else {
      EXPECT_EQ(t.unreadable, 0);
    }
  }
  // The repaired file is whole and keeps its rules and counters.
  EXPECT_EQ(errorOf([&] { db.execute("INSERT INTO Folders(Name) VALUES (?1)", {QString(51, 'x')}); }),
            3163);
  // No row matches ID = NULL, so the recordset opens empty and serves just to add.
  dao::Recordset rs = db.openRecordset("SELECT * FROM Folders WHERE ID = NULL");
  rs.addNew();
  // Expects 3001 even when the last leaf, with the highest folder keys, was lost: the counter has
  // to be carried over by itself and cannot be worked out from the rows left.
  EXPECT_EQ(rs.value("ID").toInt(), kFolders + 1);
  rs.cancelUpdate();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RepairDamaged,
    testing::Values(Damage{"FoldersFirstLeaf", "Folders", Target::FirstLeaf},
                    Damage{"FoldersMiddleLeaf", "Folders", Target::MiddleLeaf},
                    Damage{"FoldersLastLeaf", "Folders", Target::LastLeaf},
                    Damage{"FoldersInnerPage", "Folders", Target::InnerPage},
                    Damage{"PicturesFirstLeaf", "Pictures", Target::FirstLeaf},
                    Damage{"PicturesMiddleLeaf", "Pictures", Target::MiddleLeaf},
                    Damage{"PicturesLastLeaf", "Pictures", Target::LastLeaf},
                    Damage{"PicturesInnerPage", "Pictures", Target::InnerPage}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// A crafted archive whose table definition carries more statements: repair
// makes its tables from the layer's description and never runs that text.
TEST(RepairDamage, NeverRunsTheFilesOwnSql) {
  const QString dir = daotest::scratch();
  const QString victim = daotest::makeItemsDatabase(dir, "victim.dat");
  {
    dao::Database v = dao::Database::open(victim, false, false, kConnect);
    v.execute("INSERT INTO Items(Name) VALUES ('keep me')");
  }
  const QString path = daotest::makeItemsDatabase(dir, "crafted.dat");
  {
    dao::Database db = dao::Database::open(path, false, false, kConnect);
    db.execute("INSERT INTO Items(Name, Notes) VALUES ('row', 'notes')");
  }
  {
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    // Quotes are doubled after the path is filled in, because the tail is placed inside a quoted
    // SQL string below; SQLite stores it with single quotes again.
    const QByteArray tail = QString("; ATTACH DATABASE '%1' AS v; DELETE FROM v.Items; "
                                    "CREATE TABLE Planted(x)")
                                .arg(victim)
                                .replace("'", "''")
                                .toUtf8();
    // sqlite_schema accepts an UPDATE only with writable_schema on. The first update alters the
    // entry of the Items table, the second that of each trigger.
    const QByteArray sql =
        "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = sql || '" + tail +
        "' WHERE name = 'Items'; UPDATE sqlite_schema SET sql = sql || '" + tail +
        "' WHERE type = 'trigger';";
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(raw);
  }
  dao::repairDatabase(path);
  dao::Database v = dao::Database::open(victim, false, false, kConnect);
  EXPECT_EQ(v.openRecordset("SELECT Name FROM Items").value("Name").toString(), "keep me");
  dao::Database db = dao::Database::open(path, false, false, kConnect);
  EXPECT_EQ(db.tableNames(), QStringList{"Items"});
  EXPECT_EQ(db.openRecordset("SELECT Notes FROM Items").value("Notes").toString(), "notes");
  // An empty Code is still refused, so the repaired table has working rules and not just its rows.
  EXPECT_EQ(errorOf([&] { db.execute("INSERT INTO Items(Code) VALUES ('')"); }), 3315);
}

}  // namespace
