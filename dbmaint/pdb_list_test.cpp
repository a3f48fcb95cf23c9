// The sub-database list, the renumbering of the sub-database files (with
// its failures taken back) and the search for another copy of a picture.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "dbmaint/c_database.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/frm_main.h"
#include "dbmaint/globals.h"
#include "dbmaint/list_rows.h"
#include "dbmaint/renumber_plan.h"
#include "dbmaint/tools.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

using dbmaint::CDatabase;
using dbmaint::CDatabaseTestAccess;
using dbmainttest::bytesOf;
using dbmainttest::readText;
using dbmainttest::version5;
using testsupport::MessageBoxAnswerer;

class PdbListTest : public dbmainttest::ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    makeMain("Scan.dat");
    dbmaint::g_sLogFileName = folder_ + "/Scan.log";
  }
  void openMain() {
    ASSERT_TRUE(db_.OpenDatabase(db_.ConnectString(main_, mainPassword_), false));
    db_.SetPdbList(&list_);
  }
  QString pdb(const QString& name) const { return folder_ + "/" + name; }
  // A sub database listed under `id` with one document whose picture is
  // `bytes`; the document's ID.
  qint32 subWithDocument(const QString& path, qint32 id, const QByteArray& bytes) {
    archive::writeTemplate(archive::Template::Pictures, path);
    run("INSERT INTO Databases (ID, Database) VALUES (?1, ?2)", {id, path});
    const qint32 doc = addRow("Doc in " + QFileInfo(path).fileName(), 0, false, id);
    putPicture(path, doc, bytes);
    return doc;
  }
  QStringList databasesRows() {
    QStringList rows;
    dao::Database db = dao::Database::open(main_, false, true, archive::connectString(mainPassword_));
    dao::Recordset rs = db.openRecordset("SELECT ID, Database FROM Databases ORDER BY ID");
    for (; !rs.eof(); rs.moveNext()) {
      rows << rs.field(0).value().toString() + " " + rs.field(1).value().toString();
    }
    return rows;
  }
  qint32 databaseIdOf(qint32 doc) {
    return scalar(main_, "SELECT DatabaseID FROM Folders WHERE ID = ?1", {doc}).toInt();
  }
  QStringList files() {
    return QDir(folder_).entryList({"*.pdb*"}, QDir::Files, QDir::Name);
  }
  CDatabase db_;
  QTreeWidget list_;
};

TEST(PdbListFormat, KilobytesAsTheListShowsThem) {
  const struct {
    qint64 bytes;
    const char* text;
  } cases[] = {{0, "KB"},          {1023, "KB"},           {1024, "1KB"},
               {1024 * 999, "999KB"}, {1024 * 1000, "1,000KB"}, {1234567890, "1,205,632KB"},
               {qint64(5) << 40, "5,368,709,120KB"}};
  for (const auto& c : cases) EXPECT_EQ(CDatabase::FormatKilobytes(c.bytes), c.text) << c.bytes;
}

TEST_F(PdbListTest, ListRepairsReferencesAndMarksMissingFiles) {
  // 1: found under its canonical name though stored otherwise; 2: missing,
  // referenced without a row; 3: empty path, missing; 4: stored elsewhere,
  // canonical missing (message 80); a document of sub database 0.
  subWithDocument(pdb("Scan_1.pdb"), 1, QByteArray(3000, 'a'));
  run("UPDATE Databases SET Database = 'old name' WHERE ID = 1");
  addRow("two", 0, false, 2);
  run("INSERT INTO Databases (ID, Database) VALUES (3, NULL)");
  archive::writeTemplate(archive::Template::Pictures, pdb("Elsewhere.pdb"));
  run("INSERT INTO Databases (ID, Database) VALUES (4, ?1)", {pdb("Elsewhere.pdb")});
  const qint32 zero = addRow("zero", 0, false, 0);
  run("INSERT INTO Databases (ID, Database) VALUES (0, 'x')");
  openMain();
  MessageBoxAnswerer answerer;
  EXPECT_FALSE(db_.ManagePdbList(&list_));
  EXPECT_EQ(count(main_, "SELECT COUNT(*) FROM Folders WHERE ID = ?1", {zero}), 0);
  EXPECT_EQ(databasesRows(), QStringList({"1 " + pdb("Scan_1.pdb"), "2 " + pdb("Scan_2.pdb"),
                                          "3 " + pdb("Scan_3.pdb"), "4 " + pdb("Elsewhere.pdb")}));
  ASSERT_EQ(list_.topLevelItemCount(), 3);
  QTreeWidgetItem* found = dbmaint::ListRows::FindByKey(&list_, "PDB1");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->text(0), pdb("Scan_1.pdb"));
  EXPECT_EQ(found->text(1), CDatabase::FormatKilobytes(QFileInfo(pdb("Scan_1.pdb")).size()));
  for (const char* key : {"PDB2", "PDB3"}) {
    QTreeWidgetItem* missing = dbmaint::ListRows::FindByKey(&list_, key);
    ASSERT_NE(missing, nullptr) << key;
    EXPECT_EQ(missing->text(1), dbmaint::Tools::LoadResString(81));
    EXPECT_EQ(missing->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_EQ(missing->foreground(1).color(), QColor(255, 0, 0));
  }
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(answerer.boxes()[0].text.contains(pdb("Elsewhere.pdb")));
  EXPECT_TRUE(answerer.boxes()[0].text.contains(pdb("Scan_4.pdb")));
  // Each argument in its place: where the file lies, where it belongs.
  EXPECT_EQ(answerer.boxes()[0].text,
            "A sub database of Scan lies at " + pdb("Elsewhere.pdb") + " instead of " +
                pdb("Scan_4.pdb") + ".");
  EXPECT_EQ(answerer.boxes()[0].title, dbmaint::Tools::LoadResString(86));
  // The count is logged every time, none too.
  EXPECT_FALSE(db_.ManagePdbList(&list_));
  const QString log = readText(dbmaint::g_sLogFileName);
  EXPECT_TRUE(log.contains("There were 1 document links found that referenced invalid sub 0\r\n"));
  EXPECT_TRUE(log.contains("There were 0 document links found that referenced invalid sub 0\r\n"));
  EXPECT_TRUE(log.contains("Distinct database reference found (2)\r\n"));
}

// A Databases row that cannot be rewritten is reported in a box and still
// listed; the rows after it are rewritten and listed as well.
TEST_F(PdbListTest, ARowThatCannotBeWrittenEndsNothing) {
  for (int n = 1; n <= 3; ++n) {
    const QString path = pdb("Scan_" + QString::number(n) + ".pdb");
    subWithDocument(path, n, QByteArray(100 * n, 'p'));
    run("UPDATE Databases SET Database = ?1 WHERE ID = ?2", {"old name " + QString::number(n), n});
  }
  // Every update of row 1 fails, as a lock or a full disk would make it: a
  // trigger, written past our layer (which runs no schema statements).
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(main_).constData(), &raw), SQLITE_OK);
    const int rc = sqlite3_exec(raw,
                                "CREATE TRIGGER refuse_first BEFORE UPDATE ON Databases WHEN OLD.ID = 1 "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                                nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    ASSERT_EQ(rc, SQLITE_OK);
  }
  openMain();
  MessageBoxAnswerer answerer;
  EXPECT_FALSE(db_.ManagePdbList(&list_));
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(answerer.boxes()[0].text.contains("refused"));
  EXPECT_EQ(databasesRows(), QStringList({"1 old name 1", "2 " + pdb("Scan_2.pdb"), "3 " + pdb("Scan_3.pdb")}));
  for (const char* key : {"PDB1", "PDB2", "PDB3"}) {
    QTreeWidgetItem* item = dbmaint::ListRows::FindByKey(&list_, key);
    ASSERT_NE(item, nullptr) << key;
    EXPECT_NE(item->text(1), dbmaint::Tools::LoadResString(81)) << key;
  }
}

// A document of sub database 0 goes only once its name is in the log: a
// log that cannot take the name keeps the document for a later open, and a
// delete that fails is logged as such after the names.
TEST_F(PdbListTest, ADocumentOfSubDatabaseZeroGoesOnlyWhenItsNameIsLogged) {
  const qint32 zero = addRow("Zero", addRow("Letters", 0, true), false, 0);
  const QString named =
      QString::number(zero) + " [\\Letters\\Zero] - Removed: the document referenced invalid sub 0\r\n";
  const QString counted = "There were 1 document links found that referenced invalid sub 0\r\n";
  const auto documentLeft = [&] { return count(main_, "SELECT COUNT(*) FROM Folders WHERE ID = ?1", {zero}) == 1; };
  {
    // The log's name is taken by a folder: nothing can be appended.
    ASSERT_TRUE(QDir().mkpath(dbmaint::g_sLogFileName));
    openMain();
    MessageBoxAnswerer answerer;
    db_.ManagePdbList(&list_);
    EXPECT_TRUE(documentLeft());
    ASSERT_TRUE(QDir(dbmaint::g_sLogFileName).removeRecursively());
    db_.SetDatabase(nullptr);
  }
  // The delete refused, as a locked or damaged file would refuse it.
  dbmainttest::rawSql(main_, "CREATE TRIGGER refuse_delete BEFORE DELETE ON Folders "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  {
    openMain();
    MessageBoxAnswerer answerer;
    db_.ManagePdbList(&list_);
    EXPECT_TRUE(documentLeft());
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_TRUE(answerer.boxes()[0].text.contains("refused"));
    const QString log = readText(dbmaint::g_sLogFileName);
    EXPECT_TRUE(log.startsWith(named + "The 1 document links named above were not removed: "))
        << log.toStdString();
    EXPECT_TRUE(log.section("\r\n", 1, 1).contains("refused")) << log.toStdString();
    EXPECT_FALSE(log.contains(counted));
    db_.SetDatabase(nullptr);
  }
  dbmainttest::rawSql(main_, "DROP TRIGGER refuse_delete");
  openMain();
  MessageBoxAnswerer answerer;
  db_.ManagePdbList(&list_);
  EXPECT_FALSE(documentLeft());
  const QString log = readText(dbmaint::g_sLogFileName);
  EXPECT_TRUE(log.contains(named + counted)) << log.toStdString();
}

TEST_F(PdbListTest, EmptyArchiveGivesFalseAndAnEmptyList) {
  openMain();
  list_.addTopLevelItem(new QTreeWidgetItem({"stale"}));
  MessageBoxAnswerer answerer;
  EXPECT_FALSE(db_.ManagePdbList(&list_));
  EXPECT_EQ(list_.topLevelItemCount(), 0);
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

TEST_F(PdbListTest, RenumbersThreeAndSevenToOneAndTwo) {
  const QByteArray three(5000, '3');
  const QByteArray seven(7000, '7');
  const qint32 doc3 = subWithDocument(pdb("Scan_3.pdb"), 3, three);
  const qint32 doc7 = subWithDocument(pdb("Scan_7.pdb"), 7, seven);
  archive::writeTemplate(archive::Template::Pictures, pdb("Scan_5.pdb"));
  run("INSERT INTO Databases (ID, Database) VALUES (5, ?1)", {pdb("Scan_5.pdb")});
  dbmainttest::writeBytes(pdb("Scan_5.pdb.obsolete"), "older");
  // An unlisted file standing at a new canonical name steps aside.
  dbmainttest::writeBytes(pdb("Scan_1.pdb"), "stray");
  openMain();
  MessageBoxAnswerer answerer;
  db_.UnlinkUnused(true);
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_EQ(databasesRows(), QStringList({"1 " + pdb("Scan_1.pdb"), "2 " + pdb("Scan_2.pdb")}));
  EXPECT_EQ(databaseIdOf(doc3), 1);
  EXPECT_EQ(databaseIdOf(doc7), 2);
  EXPECT_EQ(scalar(pdb("Scan_1.pdb"), "SELECT Picture FROM Pictures WHERE ID = ?1", {doc3}).toByteArray(), three);
  EXPECT_EQ(scalar(pdb("Scan_2.pdb"), "SELECT Picture FROM Pictures WHERE ID = ?1", {doc7}).toByteArray(), seven);
  EXPECT_EQ(files(), QStringList({"Scan_1.pdb", "Scan_1.pdb.deleted", "Scan_2.pdb",
                                  "Scan_5.pdb.obsolete", "Scan_5.pdb_001.obsolete"}));
  EXPECT_EQ(bytesOf(pdb("Scan_1.pdb.deleted")), "stray");
  EXPECT_EQ(bytesOf(pdb("Scan_5.pdb.obsolete")), "older");
  EXPECT_FALSE(QFile::exists(dbmaint::RenumberFiles::PlanPath(main_)));
  EXPECT_EQ(list_.topLevelItemCount(), 2);
  const QString log = readText(dbmaint::g_sLogFileName);
  EXPECT_TRUE(log.contains("Distinct database reference found ( 7 )\r\n"));
  EXPECT_TRUE(log.contains("5 - Deleting reference \r\n"));
  EXPECT_TRUE(log.contains("\t" + pdb("Scan_7.pdb.obsolete") + "( 7 ) -> " + pdb("Scan_2.pdb") + "( 2 )\r\n"));
  // Renumbered already: the next run changes nothing.
  db_.UnlinkUnused(false);
  EXPECT_EQ(databasesRows(), QStringList({"1 " + pdb("Scan_1.pdb"), "2 " + pdb("Scan_2.pdb")}));
  EXPECT_EQ(files().size(), 5);
  EXPECT_TRUE(db_.ManagePdbList(&list_));
}

// The open as the window runs it, on a row whose file was renamed beside
// the main database while something else took its canonical name, on a
// swapped pair, and on archives copied or moved from another folder. Each
// document ends in the file that holds its page, under its canonical name;
// what stood in the way is set aside, never deleted; nothing is taken from
// another folder when the archive's own folder holds the file.
TEST_F(PdbListTest, OpenKeepsEachRowWithTheFileItNames) {
  struct Case {
    const char* name;
    // Builds the archive; gives the document -> page bytes expected.
    std::function<std::map<qint32, QByteArray>()> build;
    int boxes;  // the "lies at ... instead of" messages of the first listing
  };
  const QByteArray page(3000, 'a');
  QString elsewhere;  // another folder, never to be changed
  const auto movedWithStray = [&](const QByteArray& stray) {
    const qint32 doc = subWithDocument(pdb("Scan_moved.pdb"), 1, page);
    dbmainttest::writeBytes(pdb("Scan_1.pdb"), stray);
    return std::map<qint32, QByteArray>{{doc, page}};
  };
  const Case cases[] = {
      {"a text stray", [&] { return movedWithStray("not a database\n"); }, 1},
      {"an empty stray", [&] { return movedWithStray({}); }, 1},
      {"another archive's sub database as the stray",
       [&] {
         // The same document number in both archives, as two archives
         // numbered from 1 have.
         const auto want = movedWithStray({});
         const QString other = testsupport::makeScratchDir("other-archive") + "/Other_1.pdb";
         archive::writeTemplate(archive::Template::Pictures, other);
         putPicture(other, want.begin()->first, QByteArray(2000, 'o'));
         QFile::remove(pdb("Scan_1.pdb"));
         EXPECT_TRUE(QFile::copy(other, pdb("Scan_1.pdb")));
         return want;
       },
       1},
      {"a swapped pair",
       [&] {
         const qint32 one = subWithDocument(pdb("Scan_2.pdb"), 1, page);
         const qint32 two = subWithDocument(pdb("Scan_1.pdb"), 2, QByteArray(500, 'b'));
         return std::map<qint32, QByteArray>{{one, page}, {two, QByteArray(500, 'b')}};
       },
       2},
      {"a copy of an archive whose first folder still holds its files",
       [&] {
         elsewhere = testsupport::makeScratchDir("first-folder");
         std::map<qint32, QByteArray> want;
         for (qint32 n : {1, 2}) {
           const QString name = "/Scan_" + QString::number(n) + ".pdb";
           const qint32 doc = subWithDocument(elsewhere + name, n, "first folder's");
           archive::writeTemplate(archive::Template::Pictures, pdb(name.mid(1)));
           const QByteArray own = "own folder's " + QByteArray::number(n);
           putPicture(pdb(name.mid(1)), doc, own);
           want[doc] = own;
         }
         return want;
       },
       0},
      {"an archive moved from a folder that is gone",
       [&] {
         const qint32 doc = subWithDocument(pdb("Scan_1.pdb"), 1, page);
         run("UPDATE Databases SET Database = '/gone/away/Scan_1.pdb' WHERE ID = 1");
         return std::map<qint32, QByteArray>{{doc, page}};
       },
       0},
      {"a row naming a text file beside its sub database",
       [&] {
         const qint32 doc = subWithDocument(pdb("Scan_1.pdb"), 1, page);
         dbmainttest::writeBytes(pdb("notes.txt"), "notes\n");
         run("UPDATE Databases SET Database = ?1 WHERE ID = 1", {pdb("notes.txt")});
         return std::map<qint32, QByteArray>{{doc, page}};
       },
       0},
      {"a row naming an empty file beside its sub database",
       [&] {
         const qint32 doc = subWithDocument(pdb("Scan_1.pdb"), 1, page);
         dbmainttest::writeBytes(pdb("Scan_1.pdb.empty"), {});
         run("UPDATE Databases SET Database = ?1 WHERE ID = 1", {pdb("Scan_1.pdb.empty")});
         return std::map<qint32, QByteArray>{{doc, page}};
       },
       0},
      {"the file's own path spelt otherwise",
       [&] {
         const qint32 doc = subWithDocument(pdb("Scan_1.pdb"), 1, page);
         run("UPDATE Databases SET Database = ?1 WHERE ID = 1", {folder_ + "/./Scan_1.pdb"});
         return std::map<qint32, QByteArray>{{doc, page}};
       },
       0},
  };
  const auto contents = [](const QString& folder) {
    QList<QByteArray> all;
    for (const QString& name : QDir(folder).entryList({"*.pdb*"}, QDir::Files)) {
      all << bytesOf(folder + "/" + name);
    }
    std::sort(all.begin(), all.end());
    return all;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    elsewhere.clear();
    const std::map<qint32, QByteArray> want = c.build();
    const QList<QByteArray> before = contents(folder_);
    const QList<QByteArray> elsewhereBefore =
        elsewhere.isEmpty() ? QList<QByteArray>() : contents(elsewhere);
    MessageBoxAnswerer answerer;
    {
      dbmaint::frmMain w;
      w.OpenChosen(main_);
      EXPECT_EQ(w.m_sDatabaseName, main_);
      EXPECT_FALSE(w.m_bMissingPdbs);
      EXPECT_EQ(w.lvPicbases->topLevelItemCount(), int(want.size()));
    }
    EXPECT_EQ(answerer.boxes().size(), c.boxes);
    for (const auto& box : answerer.boxes()) {
      EXPECT_TRUE(box.text.contains(" instead of ")) << box.text.toStdString();
    }
    QStringList canonical;
    for (int n = 1; n <= int(want.size()); ++n) {
      canonical << QString::number(n) + " " + pdb("Scan_" + QString::number(n) + ".pdb");
    }
    EXPECT_EQ(databasesRows(), canonical);
    for (const auto& [doc, bytes] : want) {
      const QString sub = pdb("Scan_" + QString::number(databaseIdOf(doc)) + ".pdb");
      try {
        EXPECT_EQ(scalar(sub, "SELECT Picture FROM Pictures WHERE ID = ?1", {doc}).toByteArray(),
                  bytes)
            << doc;
      } catch (const dao::DaoError& e) {
        ADD_FAILURE() << doc << " points at " << sub.toStdString() << ": "
                      << e.description().toStdString();
      }
    }
    // Every file that was there is there still, under one name or another,
    // and the log says where a stray went.
    const QString log = readText(folder_ + "/Scan.log");
    for (const QString& name : QDir(folder_).entryList({"*.deleted"}, QDir::Files)) {
      EXPECT_TRUE(log.contains(" stands in the way and is set aside as " + pdb(name)))
          << name.toStdString();
    }
    const QList<QByteArray> after = contents(folder_);
    for (const QByteArray& bytes : before) {
      EXPECT_EQ(after.count(bytes), before.count(bytes)) << bytes.left(40).toStdString();
    }
    if (!elsewhere.isEmpty()) {
      EXPECT_EQ(contents(elsewhere), elsewhereBefore);
    }
  }
}

// Refusals before any change: a missing, bad or doubly listed file, one open
// elsewhere. Files, rows and documents stay as they were; the list is still
// refilled.
TEST_F(PdbListTest, RefusesBeforeAnyChange) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"missing", [this] { QFile::remove(pdb("Scan_4.pdb")); }},
      {"null path", [this] { run("UPDATE Databases SET Database = NULL WHERE ID = 4"); }},
      {"relative", [this] { run("UPDATE Databases SET Database = 'Scan_4.pdb' WHERE ID = 4"); }},
      {"dot dot", [this] {
         run("UPDATE Databases SET Database = ?1 WHERE ID = 4", {folder_ + "/../" + QFileInfo(folder_).fileName() + "/Scan_4.pdb"});
       }},
      {"folder", [this] {
         QDir().mkpath(pdb("Dir.pdb"));
         run("UPDATE Databases SET Database = ?1 WHERE ID = 4", {pdb("Dir.pdb")});
       }},
      {"link", [this] {
         QFile::link(pdb("Scan_4.pdb"), pdb("Link.pdb"));
         run("UPDATE Databases SET Database = ?1 WHERE ID = 4", {pdb("Link.pdb")});
       }},
      {"main file", [this] { run("UPDATE Databases SET Database = ?1 WHERE ID = 4", {main_}); }},
      {"listed twice", [this] {
         run("INSERT INTO Databases (ID, Database) VALUES (6, ?1)", {pdb("Scan_4.pdb")});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const qint32 doc2 = subWithDocument(pdb("Scan_2.pdb"), 2, "two");
    const qint32 doc4 = subWithDocument(pdb("Scan_4.pdb"), 4, "four");
    c.spoil();
    const QStringList rowsBefore = databasesRows();
    const QStringList filesBefore = files();
    openMain();
    {
      MessageBoxAnswerer answerer;
      db_.UnlinkUnused(false);
      EXPECT_EQ(databasesRows(), rowsBefore);
      EXPECT_EQ(files(), filesBefore);
      EXPECT_EQ(databaseIdOf(doc2), 2);
      EXPECT_EQ(databaseIdOf(doc4), 4);
      EXPECT_EQ(answerer.boxes().size(), 1);
      EXPECT_FALSE(QFile::exists(dbmaint::RenumberFiles::PlanPath(main_)));
    }
    {
      // No box of its own when they are switched off.
      db_.m_bShowErrors = false;
      MessageBoxAnswerer answerer;
      db_.UnlinkUnused(false);
      EXPECT_TRUE(answerer.boxes().isEmpty());
      EXPECT_EQ(databaseIdOf(doc4), 4);
    }
    // The list is refilled even so.
    list_.clear();
    MessageBoxAnswerer listBoxes;
    db_.UnlinkUnused(true);
    EXPECT_GE(list_.topLevelItemCount(), 1);
    EXPECT_EQ(databaseIdOf(doc4), 4);
    CDatabase::Disconnect(db_.m_AdoCnMain);
    db_.m_bShowErrors = true;
  }
}

TEST_F(PdbListTest, FileOpenElsewhereIsRefused) {
  const qint32 doc = subWithDocument(pdb("Scan_4.pdb"), 4, "four");
  dao::Database holder = dao::Database::open(pdb("Scan_4.pdb"), false, false, archive::connectString(version5()));
  openMain();
  MessageBoxAnswerer answerer;
  db_.UnlinkUnused(false);
  EXPECT_EQ(databaseIdOf(doc), 4);
  EXPECT_TRUE(QFile::exists(pdb("Scan_4.pdb")));
  EXPECT_EQ(answerer.boxes().size(), 1);
  holder.close();
  db_.UnlinkUnused(false);
  EXPECT_EQ(databaseIdOf(doc), 1);
  EXPECT_TRUE(QFile::exists(pdb("Scan_1.pdb")));
}

TEST_F(PdbListTest, SubDatabaseInAnotherFolderIsCopiedAndLeftThere) {
  const QString other = testsupport::makeScratchDir("original");
  const QByteArray picture(4000, 'o');
  const qint32 doc = subWithDocument(other + "/Scan_3.pdb", 3, picture);
  // Read-only there: it is only read, so it stays so.
  ASSERT_EQ(::chmod(QFile::encodeName(other + "/Scan_3.pdb").constData(), 0444), 0);
  const QByteArray before = bytesOf(other + "/Scan_3.pdb");
  openMain();
  db_.UnlinkUnused(false);
  EXPECT_EQ(QFileInfo(other + "/Scan_3.pdb").permissions() & QFile::WriteOwner, 0);
  EXPECT_EQ(databasesRows(), QStringList({"1 " + pdb("Scan_1.pdb")}));
  EXPECT_EQ(databaseIdOf(doc), 1);
  EXPECT_EQ(bytesOf(other + "/Scan_3.pdb"), before);
  EXPECT_EQ(bytesOf(pdb("Scan_1.pdb")), before);
  EXPECT_TRUE(readText(dbmaint::g_sLogFileName).contains("is copied beside the main database"));
}

// The plan's file steps: a failing step stops the run, and everything done
// is taken back, last first; a crash's uncertain step is read from the files.
TEST_F(PdbListTest, PlanStepsRunAndAreTakenBack) {
  using dbmaint::RenumberFiles::Reverse;
  using dbmaint::RenumberFiles::Run;
  using Kind = dbmaint::RenumberStep::Kind;
  dbmainttest::writeBytes(pdb("a"), "A");
  dbmainttest::writeBytes(pdb("b"), "B");
  dbmainttest::writeBytes(pdb("taken"), "T");
  dbmaint::RenumberPlan plan;
  plan.steps = {{Kind::Move, pdb("a"), pdb("a.tmp")},
                {Kind::Move, pdb("b"), pdb("a")},
                {Kind::Copy, pdb("a.tmp"), pdb("c")},
                {Kind::Move, pdb("a.tmp"), pdb("taken")}};
  ASSERT_FALSE(dbmaint::RenumberFiles::WritePlan(main_, plan));
  const auto failure = Run(main_, plan);
  ASSERT_TRUE(failure);
  EXPECT_EQ(plan.done, 3);
  EXPECT_EQ(bytesOf(pdb("a")), "B");
  EXPECT_EQ(bytesOf(pdb("c")), "A");
  EXPECT_EQ(bytesOf(pdb("taken")), "T");
  // The notes on disk say the same.
  auto read = dbmaint::RenumberFiles::ReadPlan(main_);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->done, 3);
  EXPECT_EQ(read->steps.size(), 4);
  EXPECT_FALSE(Reverse(plan));
  EXPECT_EQ(bytesOf(pdb("a")), "A");
  EXPECT_EQ(bytesOf(pdb("b")), "B");
  EXPECT_FALSE(QFile::exists(pdb("c")));
  EXPECT_FALSE(QFile::exists(pdb("a.tmp")));
  // A step that ran without its note counts as done.
  read->done = 0;
  QFile::rename(pdb("a"), pdb("a.tmp"));
  dbmaint::RenumberFiles::SettleUncertainStep(*read);
  EXPECT_EQ(read->done, 1);
  dbmaint::RenumberFiles::RemovePlan(main_);
  EXPECT_FALSE(dbmaint::RenumberFiles::ReadPlan(main_));
  // A damaged plan is never taken for an empty one.
  dbmainttest::writeBytes(dbmaint::RenumberFiles::PlanPath(main_), "SORTAVO-RENUMBER 1\nmove\tx\n");
  read = dbmaint::RenumberFiles::ReadPlan(main_);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->done, -1);
}

TEST_F(PdbListTest, FindAlternativePicbaseSkipsEmptyAndTheNamedOne) {
  const qint32 doc = addRow("doc", 0, false, 1);
  for (int i = 1; i <= 4; ++i) {
    archive::writeTemplate(archive::Template::Pictures, pdb("Scan_" + QString::number(i) + ".pdb"));
    run("INSERT INTO Databases (ID, Database) VALUES (?1, ?2)", {i, pdb("Scan_" + QString::number(i) + ".pdb")});
  }
  putPicture(pdb("Scan_1.pdb"), doc, "in the skipped one");
  putPicture(pdb("Scan_2.pdb"), doc, "");
  putPicture(pdb("Scan_3.pdb"), doc, "here");
  putPicture(pdb("Scan_4.pdb"), doc, "here too");
  openMain();
  db_.m_bShowErrors = false;
  EXPECT_EQ(CDatabaseTestAccess::FindAlternativePicbase(db_, 1, doc), 3);
  EXPECT_EQ(CDatabaseTestAccess::FindAlternativePicbase(db_, 3, doc), 1);
  EXPECT_EQ(CDatabaseTestAccess::FindAlternativePicbase(db_, 1, doc + 1), 0);
  EXPECT_EQ(db_.m_AdoCnPdb, nullptr);
  const QString log = readText(dbmaint::g_sLogFileName);
  EXPECT_TRUE(log.contains(QString::number(doc) + " - alternative sub database found ( 3 - " + pdb("Scan_3.pdb") + " )"));
  EXPECT_TRUE(log.contains(QString::number(doc + 1) + " - No alternative sub database found"));
}

}  // namespace
