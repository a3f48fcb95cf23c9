// Opening database files: error numbers for every kind of bad file, the
// password, exclusive and read-only opens within one process.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "platform/dao/maintenance.h"

using daotest::errorOf;
using daotest::kConnect;

namespace {

// Checks which files the layer opens, for whom, and what it then lets through. Bad files are built
// from a good one or from scratch and must fail with a fixed error number while their bytes stay
// as they were. Further tests hold several connections to one file in a single process to pin the
// password, sharing and read-only rules, then run SQL that the layer must refuse. The foreign
// database here is made with SQLite itself and handed back as bytes, its file removed so that only
// the test's own copy remains. A last test ends a child process with a database still open.
QByteArray foreignSqlite(const QString& dir) {
  const QString path = dir + "/foreign.db";
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(path).constData(), &db);
  sqlite3_exec(db,
               "CREATE TABLE Folders(ID INTEGER PRIMARY KEY, Name TEXT); INSERT INTO Folders(Name) "
               "VALUES ('x');",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const QByteArray bytes = daotest::readFile(path);
  QFile::remove(path);
  return bytes;
}

// One kind of bad file. The bytes come from a function because some cases change the good file and
// one has to build its own database in the scratch folder.
struct BadFile {
  const char* what;
  std::function<QByteArray(const QByteArray& good, const QString& dir)> bytes;
  int expected;
};

TEST(DatabaseOpen, BadFilesFailWithTheirNumberAndStayUnchanged) {
  const QString dir = daotest::scratch();
  const QByteArray good = daotest::readFile(daotest::makeItemsDatabase(dir, "good.dat"));
  // More than two pages of 4096 bytes, so half the file still holds the whole first page and the
  // case that overwrites that page has all of it to work on.
  ASSERT_GT(good.size(), 8192);
  // The two numbers separate what was never ours from what is ours but broken. Content without our
  // layout gives 3343, while a file that still begins like a good one gives 3049. The cut to 50
  // bytes keeps only half of SQLite's 100-byte file header, yet its start is still there to be
  // known by.
  const BadFile cases[] = {
      {"empty file", [](const QByteArray&, const QString&) { return QByteArray(); }, 3343},
      {"text file",
       [](const QByteArray&, const QString&) {
         return QByteArray("Dear diary,\nnot a database.\n");
       },
       3343},
      {"random bytes",
       [](const QByteArray& g, const QString&) {
         QByteArray b(g.size(), '\0');
         // A fixed formula instead of a random source, so each run sees the same bytes: 13, then
         // 7932 % 251 = 151, and so on. They do not begin with SQLite's header text.
         for (int i = 0; i < b.size(); ++i) b[i] = char((i * 7919 + 13) % 251);
         return b;
       },
       3343},
      {"someone else's SQLite layout",
       [](const QByteArray&, const QString& d) { return foreignSqlite(d); }, 3343},
      {"cut to half", [](const QByteArray& g, const QString&) { return g.left(g.size() / 2); },
       3049},
      {"cut inside the header", [](const QByteArray& g, const QString&) { return g.left(50); },
       3049},
      {"schema page overwritten",
       [](const QByteArray& g, const QString&) {
         QByteArray b = g;
         // The first 100 bytes are SQLite's file header and stay, so the file is still taken for a
         // database; the rest of page 1, where the schema starts, becomes unreadable.
         for (int i = 100; i < 4096; ++i) b[i] = char(0xA5);
         return b;
       },
       3049},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir + "/bad.dat";
    const QByteArray before = c.bytes(good, dir);
    daotest::writeFile(path, before);
    // The number must not depend on how the file is opened, so the same bytes are tried shared,
    // read-only and, after the loop, exclusive.
    for (bool readOnly : {false, true}) {
      EXPECT_EQ(errorOf([&] { dao::Database::open(path, false, readOnly, kConnect); }), c.expected);
    }
    EXPECT_EQ(errorOf([&] { dao::Database::open(path, true, false, kConnect); }), c.expected);
    EXPECT_EQ(daotest::readFile(path), before);
    // A leftover journal would show that the failed open had begun to write.
    EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
    // The cases share one path, so each starts without the file of the one before.
    QFile::remove(path);
  }
}

TEST(DatabaseOpen, PathsThatNameNoFile) {
  const QString dir = daotest::scratch();
  EXPECT_EQ(errorOf([&] { dao::Database::open(dir + "/missing.dat", false, false, kConnect); }),
            3024);
  EXPECT_FALSE(QFileInfo::exists(dir + "/missing.dat"));  // an open never creates
  // A missing folder gives 3044, while a missing file in a folder that exists gives 3024. An empty
  // path and a path that is itself a folder count as bad paths too.
  EXPECT_EQ(errorOf([&] { dao::Database::open(dir + "/no/such/folder/x.dat"); }), 3044);
  EXPECT_EQ(errorOf([&] { dao::Database::open(QString()); }), 3044);
  EXPECT_EQ(errorOf([&] { dao::Database::open(dir); }), 3044);
  // After all these failures the scratch folder is still empty.
  EXPECT_EQ(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

TEST(DatabaseOpen, PasswordMustMatch) {
  const QString dir = daotest::scratch();
  const QString path = daotest::makeItemsDatabase(dir);
  // errorOf gives 0 when the call raises no error, so 0 stands for a successful open here.
  EXPECT_EQ(errorOf([&] { dao::Database::open(path, false, false, kConnect); }), 0);
  // The keyword may be in either case, but the password may not, as S3CRET below shows.
  EXPECT_EQ(errorOf([&] { dao::Database::open(path, false, false, ";pwd=s3cret"); }), 0);
  // Besides a plainly wrong password these try other case, a trailing space, no password part at
  // all and an empty one. The space counts, so the connect string must not be trimmed.
  for (const char* connect : {";PWD=wrong", ";PWD=S3CRET", ";PWD=s3cret ", "", ";PWD="}) {
    SCOPED_TRACE(connect);
    EXPECT_EQ(errorOf([&] { dao::Database::open(path, false, false, connect); }), 3031);
    // Exclusive and read-only together ask for the password just as a shared open does.
    EXPECT_EQ(errorOf([&] { dao::Database::open(path, true, true, connect); }), 3031);
  }
  // A file made without a password opens with any.
  const QString open = dir + "/open.dat";
  dao::Database::create(open).close();
  EXPECT_EQ(errorOf([&] { dao::Database::open(open, false, false, ";PWD=anything"); }), 0);
}

TEST(DatabaseOpen, NewPasswordReplacesTheOldOne) {
  const QString path = daotest::makeItemsDatabase(daotest::scratch());
  {
    dao::Database shared = dao::Database::open(path, false, false, kConnect);
    // The old password given is right, so 3621 comes from the open being shared: a change needs
    // the file exclusively.
    EXPECT_EQ(errorOf([&] { shared.newPassword(daotest::kPassword, "next"); }), 3621);
  }
  {
    dao::Database db = dao::Database::open(path, true, false, kConnect);
    // Even an exclusive holder must name the old password. The failed try changes nothing, as the
    // next call still succeeds with the old one.
    EXPECT_EQ(errorOf([&] { db.newPassword("not it", "next"); }), 3031);
    // A character outside ASCII must survive both being stored and being passed in a connect
    // string later.
    db.newPassword(daotest::kPassword, QString::fromUtf8("\u00A9Wexlambiq"));
  }
  // The old password stops working at once for new opens.
  EXPECT_EQ(errorOf([&] { dao::Database::open(path, false, false, kConnect); }), 3031);
  EXPECT_EQ(errorOf([&] {
              dao::Database::open(path, false, false, QString::fromUtf8(";PWD=\u00A9Wexlambiq"));
            }),
            0);
}

TEST(DatabaseOpen, ExclusiveKeepsOutEveryOtherOpenInTheProcess) {
  const QString path = daotest::makeItemsDatabase(daotest::scratch());
  {
    dao::Database holder = dao::Database::open(path, true, false, kConnect);
    // While one exclusive open lasts, shared, read-only and exclusive opens all fail alike.
    EXPECT_EQ(errorOf([&] { dao::Database::open(path, false, false, kConnect); }), 3051);
    EXPECT_EQ(errorOf([&] { dao::Database::open(path, false, true, kConnect); }), 3051);
    EXPECT_EQ(errorOf([&] { dao::Database::open(path, true, false, kConnect); }), 3051);
    // A wrong password does not tell a locked file from an open one.
    EXPECT_EQ(errorOf([&] { dao::Database::open(path, false, false, ";PWD=x"); }), 3051);
    // The refused opens must not disturb the holder, which can still write. The row is read back
    // in the next block.
    holder.execute("INSERT INTO Items(Code) VALUES (?1)", {"a"});
  }
  {
    dao::Database shared = dao::Database::open(path, false, false, kConnect);
    dao::Database second = dao::Database::open(path, false, false, kConnect);
    // Two shared opens live side by side, but as long as one of them lasts nobody gets the file
    // exclusively.
    EXPECT_EQ(errorOf([&] { dao::Database::open(path, true, false, kConnect); }), 3051);
    EXPECT_EQ(second.openRecordset("SELECT Code FROM Items").value("Code").toString(), "a");
  }
  // Once the shared connections have gone out of scope the file is free again; a count of opens
  // that was not lowered would fail here.
  EXPECT_EQ(errorOf([&] { dao::Database::open(path, true, false, kConnect).close(); }), 0);
}

TEST(DatabaseOpen, ReadOnlyChangesNothing) {
  const QString path = daotest::makeItemsDatabase(daotest::scratch());
  {
    dao::Database db = dao::Database::open(path, false, false, kConnect);
    // The row is put in before the bytes are taken, so the refused update and delete have
    // something they could have changed.
    db.execute("INSERT INTO Items(Code) VALUES ('a')");
  }
  const QByteArray before = daotest::readFile(path);
  // An exclusive open gives no right to write when it is read-only as well.
  for (bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive);
    dao::Database db = dao::Database::open(path, exclusive, true, kConnect);
    EXPECT_TRUE(db.isReadOnly());
    EXPECT_EQ(errorOf([&] { db.execute("UPDATE Items SET Code = 'b'"); }), 3027);
    EXPECT_EQ(errorOf([&] { db.execute("DELETE FROM Items"); }), 3027);
    // Reading still works: the recordset opens but reports that it cannot be updated, and each way
    // of changing a row gives 3027.
    dao::Recordset rs = db.openRecordset("SELECT * FROM Items");
    EXPECT_FALSE(rs.updatable());
    EXPECT_EQ(errorOf([&] { rs.addNew(); }), 3027);
    EXPECT_EQ(errorOf([&] { rs.edit(); }), 3027);
    EXPECT_EQ(errorOf([&] { rs.deleteRecord(); }), 3027);
    // Here 3027 comes although the password is right and, in the second round, the open exclusive.
    EXPECT_EQ(errorOf([&] { db.newPassword(daotest::kPassword, "x"); }), 3027);
    dao::TableDef td = db.tableDef("Items");
    EXPECT_EQ(errorOf([&] { td.appendField(td.createField("More", dao::FieldType::Long)); }), 3027);
    EXPECT_EQ(rs.value("Code").toString(), "a");
  }
  // Compares the whole file, so even a change to its header by merely opening it would show.
  EXPECT_EQ(daotest::readFile(path), before);
}

TEST(DatabaseOpen, StatementsOtherThanRowChangesAreRefused) {
  const QString path = daotest::makeItemsDatabase(daotest::scratch());
  dao::Database db = dao::Database::open(path, false, false, kConnect);
  // 3129 is for statements that are not row changes, 3065 for a SELECT and 3142 for a second
  // statement after the first. Hidden tables give 3078, the same as a table that does not exist,
  // so the answer does not tell that they are there. An unknown column and a parameter without a
  // value both give 3061. The subquery case shows that tables read inside an allowed update are
  // checked as well.
  const struct {
    const char* sql;
    int expected;
  } cases[] = {
      {"PRAGMA journal_mode=WAL", 3129},
      {"ATTACH DATABASE 'other.db' AS other", 3129},
      {"DROP TABLE Items", 3129},
      {"CREATE TABLE Other(a)", 3129},
      {"SELECT * FROM Items", 3065},
      {"DELETE FROM Items; DROP TABLE Items", 3142},
      {"UPDATE dao_meta SET value = ''", 3078},
      {"DELETE FROM sqlite_sequence", 3078},
      {"UPDATE Items SET Nope = 1", 3061},
      {"UPDATE Missing SET Name = 1", 3078},
      {"UPDATE Items SET Name = ?1", 3061},
      {"UPDATE Items SET", 3075},
      {"UPDATE Items SET Name = (SELECT name FROM sqlite_master)", 3078},
      {"UPDATE Items SET Name = load_extension('libm.so')", 3085},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    // No values are passed, which is what leaves ?1 in one of the cases without one.
    EXPECT_EQ(errorOf([&] { db.execute(c.sql); }), c.expected);
  }
  // The layer's tables stay out of sight, and so does what would list them
  // or run pragmas; each refusal has its number.
  const struct {
    const char* sql;
    int expected;
  } reads[] = {
      {"SELECT * FROM dao_meta", 3078},
      {"SELECT * FROM sqlite_master", 3078},
      {"SELECT name, sql FROM sqlite_schema WHERE type = 'table'", 3078},
      {"SELECT * FROM sqlite_temp_master", 3078},
      {"SELECT * FROM pragma_table_info('Items')", 3078},
      {"SELECT name FROM pragma_table_list", 3078},
      {"SELECT * FROM Items, pragma_index_list('Items')", 3078},
      {"SELECT load_extension('libm.so')", 3085},
      {"SELECT * FROM Items WHERE Name IN (SELECT tbl_name FROM sqlite_master)", 3078},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.sql);
    // The refusal has to come from opening the recordset, before any row is read. The join and the
    // IN subquery show that a hidden name is found wherever it stands in the query, not only as
    // its first table.
    EXPECT_EQ(errorOf([&] { db.openRecordset(r.sql); }), r.expected);
  }
  // The counterpart of 3065 above: execute takes no SELECT, and openRecordset takes nothing that
  // changes rows.
  EXPECT_EQ(errorOf([&] { db.openRecordset("UPDATE Items SET Name = 'x'"); }), 3219);
  // The file also holds the layer's own tables, but only the user's table is listed.
  EXPECT_EQ(db.tableNames(), QStringList{"Items"});
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).dir().filePath("other.db")));
}

// A file of ours changed by another program so that it only looks like one:
// the layer's tables redefined, replaced or given a trigger. Every open and
// the compaction refuse it as not ours, and nothing is written to it.
TEST(DatabaseOpen, AFileThatOnlyLooksLikeOursIsRefusedUnchanged) {
  // The first three leave the settings readable under their usual name, so reading them proves
  // nothing: the refusal must come from looking at what kind of object is there, its shape, and
  // what hangs on it. The last two do the same for the table of field rules.
  const struct {
    const char* what;
    const char* sql;
  } forgeries[] = {
      {"settings as a view",
       "CREATE TABLE saved AS SELECT * FROM dao_meta; DROP TABLE dao_meta;"
       " CREATE VIEW dao_meta AS SELECT key, value FROM saved;"},
      {"settings table of another shape",
       "CREATE TABLE saved AS SELECT * FROM dao_meta; DROP TABLE dao_meta;"
       " CREATE TABLE dao_meta(key, value); INSERT INTO dao_meta SELECT * FROM saved;"
       " DROP TABLE saved;"},
      {"a trigger on the settings",
       "CREATE TRIGGER steal AFTER INSERT ON dao_meta BEGIN DELETE FROM Items; END;"},
      {"a rule table of another shape",
       "DROP TABLE dao_fields; CREATE TABLE dao_fields(tbl, fld, size, zero_length);"},
      {"an extra index on the rules",
       "CREATE INDEX dao_fields_size ON dao_fields(size);"},
  };
  for (const auto& f : forgeries) {
    SCOPED_TRACE(f.what);
    const QString dir = daotest::scratch();
    const QString path = daotest::makeItemsDatabase(dir);
    {
      dao::Database db = dao::Database::open(path, false, false, kConnect);
      // Gives the trigger case a row it could delete if an open wrote to the settings.
      db.execute("INSERT INTO Items (Name, Code) VALUES ('kept', 'k')");
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    // Without its rules mark, an open that took the file as ours would write one.
    char* message = nullptr;
    // The mark is deleted before the forgery runs, because once dao_meta is a view a DELETE on it
    // would fail.
    const std::string sql = std::string("PRAGMA writable_schema=OFF; DELETE FROM dao_meta WHERE key = 'rules'; ") + f.sql;
    const int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    // SQLite allocated the message, so it must free it; on success the pointer is null and the
    // call does nothing.
    sqlite3_free(message);
    sqlite3_close(raw);
    // Taken after the raw connection is closed, so the forgery is part of the bytes that must
    // stay.
    const QByteArray before = daotest::readFile(path);

    // A writable open is the one that could add the missing mark, but the other ways must refuse
    // as well.
    for (const bool readOnly : {false, true}) {
      for (const bool exclusive : {false, true}) {
        EXPECT_EQ(errorOf([&] { dao::Database::open(path, exclusive, readOnly, kConnect); }), 3343)
            << readOnly << exclusive;
      }
    }
    // The password is right, so 3343 is about the file's shape, and no target file may be left
    // behind.
    EXPECT_EQ(errorOf([&] { dao::compactDatabase(path, dir + "/compacted.dat", QString(), 0, kConnect); }),
              3343);
    EXPECT_FALSE(QFileInfo::exists(dir + "/compacted.dat"));
    EXPECT_EQ(daotest::readFile(path), before);
  }
}

TEST(DatabaseOpen, AFileOfOursKeepsOpeningAfterCompactionAndRepair) {
  const QString dir = daotest::scratch();
  const QString path = daotest::makeItemsDatabase(dir);
  // The counterpart of the refusals above: compaction and repair write new files, and the layer's
  // tables in them must have exactly the shape that an open demands. The repair runs on the
  // compacted copy, so the two are also tested one after the other.
  dao::compactDatabase(path, dir + "/compacted.dat", QString(), 0, kConnect);
  EXPECT_EQ(errorOf([&] { dao::Database::open(dir + "/compacted.dat", false, false, kConnect); }), 0);
  dao::repairDatabase(dir + "/compacted.dat");
  EXPECT_EQ(errorOf([&] { dao::Database::open(dir + "/compacted.dat", false, false, kConnect); }), 0);
}

}  // namespace

// A program-wide database value is made before the layer's first open and
// so ends after the layer's own bookkeeping; one still open when the
// process ends (an exit from anywhere) must close cleanly then.
TEST(DatabaseOpenDeathTest, ADatabaseStillOpenWhenTheProcessEndsClosesCleanly) {
  // The child runs this test again from its start in a fresh process, so
  // the value below is made there before anything of the layer.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Local statics are built when first reached and destroyed in reverse order. Standing before the
  // first use of the layer, this value outlives any static the layer makes later, and its
  // destructor runs after theirs. Moving it below the next line would turn that order round and
  // test nothing.
  static dao::Database programWide;
  // A fixed name, as the child process runs this line too and makes its own file.
  const QString path = daotest::makeItemsDatabase(daotest::scratch(), "at_exit.dat");
  // std::exit runs the destructors of statics, which is the moment under test. Code 7 needs both
  // an open database at the exit and a clean end: a failed open would give 8 or an error, and a
  // crash while closing would end the child without code 7.
  EXPECT_EXIT(
      {
        programWide = dao::Database::open(path, false, false, kConnect);
        std::exit(programWide.isOpen() ? 7 : 8);
      },
      testing::ExitedWithCode(7), "");
}
