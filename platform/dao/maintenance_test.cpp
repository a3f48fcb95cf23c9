// Compaction and repair keep every row that can be read, the password and
// the autonumber counters; they never change the file they start from when
// they fail.

#include "platform/dao/maintenance.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "platform/dao/dutch_collation.h"

using daotest::errorOf;
using daotest::kConnect;

namespace {

// Builds databases whose rows can be recomputed from their ID, damages or thins them out, runs
// compaction or repair, and checks what is left. Because each row's notes and bytes follow from
// its number, a surviving row can be verified without a copy of the original. The helpers that
// check integrity and damage a page use SQLite directly, beside the layer under test. Files are
// read, cut or overwritten as plain bytes only while no database is open on them, and the failure
// cases compare those bytes before and after.
QString notesFor(int id) { return QString("notes of row %1 ").arg(id).repeated(8); }

// count rows: ID, Name "row <ID>", Notes notesFor(ID), Data id bytes.
QString filledDatabase(const QString& dir, int count) {
  const QString path = daotest::makeItemsDatabase(dir);
  dao::Database db = dao::Database::open(path, true, false, kConnect);
  // One transaction: a commit per row syncs the disk thousands of times.
  db.beginTrans();
  {
    // The inner block ends the recordset before the transaction is committed.
    dao::Recordset rs = db.openRecordset("SELECT * FROM Items WHERE ID = NULL");
    for (int i = 0; i < count; ++i) {
      rs.addNew();
      const int id = rs.value("ID").toInt();
      rs.setValue("Name", QString("row %1").arg(id));
      rs.setValue("Notes", notesFor(id));
      // Row 123 holds 23 bytes of value 123, and row 150 holds none, so empty values are covered
      // too.
      rs.setValue("Data", QByteArray(id % 50, char(id)));
      rs.update();
    }
  }
  db.commitTrans();
  return path;
}

// The rows as they read back, checked against what was written.
std::map<int, QString> checkedRows(dao::Database& db) {
  std::map<int, QString> rows;
  // Notes and Data are checked here, while names are returned for the caller to compare. A page
  // that cannot be read ends the walk with the layer's error.
  for (dao::Recordset rs = db.openRecordset("SELECT * FROM Items"); !rs.eof(); rs.moveNext()) {
    const int id = rs.value("ID").toInt();
    EXPECT_EQ(rs.value("Notes").toString(), notesFor(id));
    EXPECT_EQ(rs.value("Data").toByteArray(), QByteArray(id % 50, char(id)));
    rows[id] = rs.value("Name").toString();
  }
  return rows;
}

// Reads the number addNew hands out and drops the row without update, so the table gains no row.
int nextId(dao::Database& db) {
  dao::Recordset rs = db.openRecordset("SELECT * FROM Items WHERE ID = NULL");
  rs.addNew();
  return rs.value("ID").toInt();
}

// Gives the first line of SQLite's own check, which is "ok" for a sound file, or "failed" when not
// even that line can be read.
QString integrity(const QString& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  dao::detail::registerDutchCollation(db);  // the indexes are in its order
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
  QString result = sqlite3_step(s) == SQLITE_ROW
                       ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))
                       : "failed";
  sqlite3_finalize(s);
  sqlite3_close(db);
  return result;
}

// Overwrites one leaf page of Items (the middle one) with garbage.
void damageALeafPage(const QString& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  // The name filter takes the table's own tree and not its indexes, and its leaf pages are where
  // the rows lie.
  sqlite3_prepare_v2(
      db, "SELECT pageno FROM dbstat WHERE name = 'Items' AND pagetype = 'leaf' ORDER BY pageno",
      -1, &s, nullptr);
  std::vector<long long> pages;
  while (sqlite3_step(s) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(s, 0));
  sqlite3_finalize(s);
  sqlite3_close(db);
  // With more than four leaves the middle one has neighbours on both sides, so the first and last
  // rows survive. A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_GT(pages.size(), 4u);
  QByteArray bytes = daotest::readFile(path);
  const int pageSize = 4096;
  const long long page = pages[pages.size() / 2];
  // SQLite numbers pages from 1, so page 3 starts at byte 8192. The fill covers the page header
  // too, and 0x5A is no page type SQLite knows.
  for (int i = 0; i < pageSize; ++i) bytes[qsizetype((page - 1) * pageSize + i)] = char(0x5A);
  daotest::writeFile(path, bytes);
}

TEST(Compact, CopiesEveryRowAndKeepsTheSourceAsItWas) {
  const QString dir = daotest::scratch();
  const QString source = filledDatabase(dir, 300);
  {
    dao::Database db = dao::Database::open(source, false, false, kConnect);
    // Of 300 rows the odd IDs from 1 to 249 stay, which are 125.
    db.execute("DELETE FROM Items WHERE ID > 250 OR ID % 2 = 0");
  }
  // Taken once the deleting connection is closed, so the comparison below shows only what
  // compaction does.
  const QByteArray before = daotest::readFile(source);
  const QString target = dir + "/compacted.dat";
  dao::compactDatabase(source, target, ";LANGID=0x0409;CP=1252;COUNTRY=0", 32, kConnect);
  EXPECT_EQ(daotest::readFile(source), before);
  // The pages freed by the 175 deleted rows are not carried over.
  EXPECT_LT(QFileInfo(target).size(), QFileInfo(source).size());

  dao::Database a = dao::Database::open(source, false, true, kConnect);
  dao::Database b = dao::Database::open(target, false, false, kConnect);
  const auto rows = checkedRows(b);
  EXPECT_EQ(rows.size(), 125u);
  EXPECT_EQ(rows, checkedRows(a));
  EXPECT_EQ(nextId(b), 301);  // numbers of deleted rows stay used
  EXPECT_EQ(errorOf([&] { dao::Database::open(target, false, false, ";PWD=other"); }), 3031);
}

TEST(Compact, FailuresLeaveNoTargetBehind) {
  const QString dir = daotest::scratch();
  const QString source = filledDatabase(dir, 5);
  const QString target = dir + "/target.dat";
  // This and the failures below share one target path, so a single check after them shows that
  // none left a file there.
  EXPECT_EQ(errorOf([&] { dao::compactDatabase(source, target, {}, 0, ";PWD=wrong"); }), 3031);
  EXPECT_EQ(errorOf([&] { dao::compactDatabase(dir + "/missing.dat", target, {}, 0, kConnect); }),
            3024);
  EXPECT_EQ(errorOf([&] { dao::compactDatabase(source, dir + "/no/folder.dat", {}, 0, kConnect); }),
            3044);
  {
    // Even a read-only holder is enough to refuse, since compaction needs the source for itself.
    dao::Database holder = dao::Database::open(source, false, true, kConnect);
    EXPECT_EQ(errorOf([&] { dao::compactDatabase(source, target, {}, 0, kConnect); }), 3051);
  }
  const QString text = dir + "/text.dat";
  daotest::writeFile(text, "not a database at all");
  EXPECT_EQ(errorOf([&] { dao::compactDatabase(text, target, {}, 0, kConnect); }), 3343);
  EXPECT_FALSE(QFileInfo::exists(target));

  // Written only now: earlier it would have hidden whether the failed calls create a target.
  daotest::writeFile(target, "already here");
  EXPECT_EQ(errorOf([&] { dao::compactDatabase(source, target, {}, 0, kConnect); }), 3204);
  EXPECT_EQ(daotest::readFile(target), QByteArray("already here"));
}

TEST(Repair, KeepsEveryRowOfASoundFile) {
  const QString path = filledDatabase(daotest::scratch(), 200);
  {
    dao::Database db = dao::Database::open(path, false, false, kConnect);
    db.execute("DELETE FROM Items WHERE ID > 190");
  }
  // A lower bound for the count; the exact number of rows in Items is checked after reopening.
  EXPECT_GE(dao::repairDatabase(path), 190);
  dao::Database db = dao::Database::open(path, false, false, kConnect);
  EXPECT_EQ(checkedRows(db).size(), 190u);
  // The highest ID left is 190, but the counter had reached 200 and must not go back.
  EXPECT_EQ(nextId(db), 201);
  EXPECT_EQ(errorOf([&] { db.execute("INSERT INTO Items(Code) VALUES ('')"); }),
            3315);  // rules kept
  EXPECT_EQ(db.tableDef("Items").indexes().size(), 2u);
}

TEST(Repair, SalvagesWhatADamagedPageLeaves) {
  const QString path = filledDatabase(daotest::scratch(), 2000);
  damageALeafPage(path);
  EXPECT_NE(integrity(path), "ok");
  {
    dao::Database db = dao::Database::open(path, false, false, kConnect);
    // The open itself succeeds; the damage shows only when the walk over the rows reaches the bad
    // page.
    EXPECT_EQ(errorOf([&] { checkedRows(db); }), 3049);
  }
  dao::repairDatabase(path);
  EXPECT_EQ(integrity(path), "ok");
  dao::Database db = dao::Database::open(path, false, false, kConnect);
  const auto rows = checkedRows(db);
  EXPECT_GT(rows.size(), 1900u);  // one 4 KB page held a few rows only
  EXPECT_LT(rows.size(), 2000u);
  // The damaged leaf was in the middle, so the rows on both sides of it must be there: a repair
  // that stopped at the bad page would lose row 2000.
  EXPECT_EQ(rows.begin()->first, 1);
  EXPECT_EQ(rows.rbegin()->first, 2000);
  EXPECT_EQ(nextId(db), 2001);
}

TEST(Repair, SalvagesATruncatedFile) {
  const QString path = filledDatabase(daotest::scratch(), 1000);
  const QByteArray whole = daotest::readFile(path);
  // Dividing and multiplying by 4096 rounds down to a whole page: a file of 101 pages is cut to
  // 75, not in the middle of the 76th.
  daotest::writeFile(path, whole.left(whole.size() * 3 / 4 / 4096 * 4096));
  // The layer will not open a file shorter than it should be, so the repair has to work on one
  // that cannot be opened first.
  EXPECT_EQ(errorOf([&] { dao::Database::open(path, false, false, kConnect); }), 3049);
  dao::repairDatabase(path);
  dao::Database db = dao::Database::open(path, false, false, kConnect);
  const auto rows = checkedRows(db);
  // The bounds are wide because which rows are lost depends on where their pages lie in the file.
  EXPECT_GT(rows.size(), 100u);
  EXPECT_LT(rows.size(), 1000u);
}

TEST(Repair, RefusesWhatItCannotOwn) {
  const QString dir = daotest::scratch();
  const QString text = dir + "/text.dat";
  daotest::writeFile(text, "plain text");
  EXPECT_EQ(errorOf([&] { dao::repairDatabase(text); }), 3343);
  EXPECT_EQ(daotest::readFile(text), QByteArray("plain text"));
  EXPECT_EQ(errorOf([&] { dao::repairDatabase(dir + "/missing.dat"); }), 3024);
  const QString path = filledDatabase(dir, 3);
  const QByteArray before = daotest::readFile(path);
  {
    // The holder only reads, yet repair replaces the file and so must refuse.
    dao::Database holder = dao::Database::open(path, false, true, kConnect);
    EXPECT_EQ(errorOf([&] { dao::repairDatabase(path); }), 3051);
  }
  EXPECT_EQ(daotest::readFile(path), before);
  // The two files are text.dat and the database, so the refused repairs left no half-made copy.
  EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files).size(), 2);  // nothing left beside
}

}  // namespace
