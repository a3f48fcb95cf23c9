// DBConversion on real database files: version queries, re-keying, field
// addition, memo support and the layout conversions.

#include "conversion/db_conversion.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "conversion/conversion_fixture.h"
#include "platform/dao/database.h"
#include "testsupport/child_test.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using conversion::DBConversion;
using namespace conversion::test;

// The forward merge puts this pair, char(13, 10) in its SQL, before each non-empty word. The way
// back joins with line feed then carriage return instead, so its expected texts are spelled out
// and must not use this constant.
const QString kCRLF = QStringLiteral("\r\n");

// The using-declarations lift protected helpers into public view, so the tests call them directly;
// nothing is overridden and the behaviour stays that of DBConversion.
class Exposed : public DBConversion {
 public:
  using DBConversion::AddField;
  using DBConversion::FieldText;
  using DBConversion::MinValue;
  using DBConversion::QuoteText;
};

// Builds a path without creating a file at it, which is why the same call also serves for files
// that must be missing.
QString scratch(const char* name) { return testsupport::makeScratchDir("conv") + '/' + name; }

// A row that is not a folder. Words left out are null, which the merge treats like empty text:
// neither has a length above 0, so neither adds a separator.
Row doc(QVariant notes, QVariant w6 = {}, QVariant w7 = {}, QVariant w8 = {}) {
  return Row{false, std::move(notes), std::move(w6), std::move(w7), std::move(w8), {}};
}

// Hands the path back so that a file can be made inside an initialiser. The local QFile closes on
// return, so the bytes are on file before the path is used.
QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

// ---------------------------------------------------------------- versions

TEST(VersionTables, PasswordsTellTheVersionAndNothingIsChanged) {
  const QString v4 = makeVersion4(scratch("v4.dat"), v4Password());
  const QString v5 = makeVersion5(scratch("v5.dat"), v5Password());
  // An open that succeeds with any password makes the first one tried win, hence version 5. The
  // Tenvaro query gets in too but finds no second layout, hence 1.
  const QString open = makeEmptyDatabase(scratch("open.dat"), "");  // opens with any password
  const QString tv1 = makeVersion4(scratch("tv1.dat"), tvPassword());
  const QString tv2 = makeVersion5(scratch("tv2.dat"), tvPassword());
  // No Folders table, yet the Tenvaro query answers 1: a file that opens but lacks the second
  // layout counts as the first.
  const QString bare = makeEmptyDatabase(scratch("bare.dat"), tvPassword());
  const QString hidden = makeVersion5(scratch(".hidden.dat"), v5Password());
  const QString odd = makeVersion4(scratch("it's \"odd\" ; ü*.dat"), v4Password());
  const QString dir = testsupport::makeScratchDir("folder");
  // Read from a good version-5 file so that its first third gives a damaged database whose
  // beginning is still genuine.
  const QByteArray good = fileBytes(v5);
  const QString empty = writeFile(scratch("empty.dat"), {});
  const QString garbage = writeFile(scratch("garbage.dat"), QByteArray(5000, 'x'));
  const QString truncated = writeFile(scratch("truncated.dat"), good.left(good.size() / 3));

  // One path with the answers expected from both queries. The queries know different passwords, so
  // a file keyed for one edition reads as 0 in the other.
  struct Case {
    QString path;
    short version;
    short tvVersion;
  } cases[] = {
      {v4, 4, 0},        {v5, 5, 0},
      {open, 5, 1},      {tv1, 0, 1},
      {tv2, 0, 2},       {bare, 0, 1},
      {hidden, 5, 0},    {"", 0, 0},
      {dir, 0, 0},       {scratch("missing.dat"), 0, 0},
      {empty, 0, 0},     {garbage, 0, 0},
      {truncated, 0, 0}, {"../../../nowhere/x.dat", 0, 0},
      {odd, 4, 0},
  };
  DBConversion c;
  for (const Case& k : cases) {
    // Taken before both queries: GetDatabaseVersion opens the file writable, so an unchanged file
    // has to be shown and does not follow from the way it is opened.
    const QByteArray before = fileBytes(k.path);
    EXPECT_EQ(c.GetDatabaseVersion(k.path, v4Password(), v5Password()), k.version)
        << k.path.toStdString();
    EXPECT_EQ(c.GetTvDatabaseVersion(k.path, tvPassword()), k.tvVersion) << k.path.toStdString();
    EXPECT_EQ(fileBytes(k.path), before) << k.path.toStdString();
  }
  // The version-5 password is tried first: with both the same, 5.
  EXPECT_EQ(c.GetDatabaseVersion(v4, v4Password(), v4Password()), 5);
  // Empty passwords are plain wrong passwords.
  EXPECT_EQ(c.GetDatabaseVersion(v5, "", ""), 0);
  // Quotes and semicolons in a path are only a path.
  EXPECT_TRUE(c.ConvertScanbaseV4ToV5(odd, v4Password(), v5Password()));
  EXPECT_EQ(c.GetDatabaseVersion(odd, v4Password(), v5Password()), 5);
}

TEST(VersionTables, FileHeldExclusivelyOrInWalModeReadsAsNoVersion) {
  const QString path = makeVersion5(scratch("held.dat"), v5Password());
  DBConversion c;
  {
    // The second argument asks for exclusive access. While this object lives, even the right
    // password gets no shared open, so the version reads as 0 and no memo table can be added.
    dao::Database holder = dao::Database::open(path, true, false, ";PWD=" + v5Password());
    EXPECT_EQ(c.GetDatabaseVersion(path, v4Password(), v5Password()), 0);
    EXPECT_FALSE(c.AddMemoSupport(path, v5Password()));
  }
  // A file another program switched to a write-ahead log.
  const QString wal = makeVersion5(scratch("wal.dat"), v5Password());
  // The journal mode is stored in the database file itself, so it still applies to later opens by
  // other connections.
  rawSql(wal, "PRAGMA journal_mode=WAL");
  // Read after the switch, because changing the journal mode writes to the file as well.
  const QByteArray before = fileBytes(wal);
  const short version = c.GetDatabaseVersion(wal, v4Password(), v5Password());
  EXPECT_EQ(version, 0);  // the layer keeps to rollback journals
  EXPECT_FALSE(c.ConvertScanbaseV4ToV5(wal, v4Password(), v5Password()));
  EXPECT_EQ(fileBytes(wal), before);
}

// ---------------------------------------------------------------- re-keying

// Holds CONV_HOLD_PATH open (CONV_HOLD_MODE shared or exclusive) until its
// standard input closes.
TEST(ConversionChild, DISABLED_HoldFile) {
  // The body of a helper process, not a check of its own. The DISABLED_ prefix keeps it out of
  // normal runs; Holder starts it by name and passes its input through the environment.
  const QString path = qEnvironmentVariable("CONV_HOLD_PATH");
  dao::Database db =
      dao::Database::open(path, qEnvironmentVariable("CONV_HOLD_MODE") == "exclusive", false,
                          ";PWD=" + qEnvironmentVariable("CONV_HOLD_PWD"));
  // Printed after the open has succeeded, so the parent never goes on because of a file that is
  // not yet held. The flush is needed because output to a pipe is buffered and the process now
  // blocks.
  std::printf("HELD\n");
  std::fflush(stdout);
  // Blocks until the parent closes the pipe; the test body then ends and the database object goes
  // with it, which releases the file.
  while (std::getchar() != EOF) {
  }
}

// Keeps a file open in a second process for as long as the object lives. The constructor waits for
// the child's HELD line, the destructor ends the child and waits for its exit, so scope alone
// decides when the file is held.
class Holder {
 public:
  Holder(const QString& path, const QString& password, const char* mode) {
    // Starts from the parent's environment because setProcessEnvironment replaces the whole set;
    // with the three new variables alone the child would lose settings such as its search paths.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CONV_HOLD_PATH", path);
    env.insert("CONV_HOLD_PWD", password);
    env.insert("CONV_HOLD_MODE", mode);
    child_.setProcessEnvironment(env);
    // Runs this same test program again, narrowed to the one helper test. Both flags are needed,
    // as the filter alone would select a disabled test without running it.
    child_.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_filter=ConversionChild.DISABLED_HoldFile", "--gtest_also_run_disabled_tests"});
    // The test framework prints lines of its own first, so reading goes on until HELD turns up. A
    // child that ends early or stays silent for 20 seconds also ends the wait.
    while (!child_.readAllStandardOutput().contains("HELD")) {
      if (!child_.waitForReadyRead(20000)) break;
    }
  }
  ~Holder() {
    // End of input is the child's signal to leave its loop. Waiting afterwards lets it close the
    // database properly; destroying a QProcess that still runs would kill it.
    child_.closeWriteChannel();
    child_.waitForFinished(20000);
  }

 private:
  QProcess child_;
};

TEST(Rekeying, SubDatabasePasswordChangesOnlyFromTheOldOne) {
  DBConversion c;
  // An empty database is enough here: neither the password change nor GetDatabaseVersion needs a
  // Folders table, since the version is told by the password that opens the file.
  const QString sub = makeEmptyDatabase(scratch("Scan_1.pdb"), v4Password());
  EXPECT_EQ(c.SetSubDatabasePassword(sub, v4Password(), v5Password()), 0);
  EXPECT_EQ(c.GetDatabaseVersion(sub, v4Password(), v5Password()), 5);

  // Already re-keyed: the old password is wrong, nothing changes.
  const QByteArray rekeyed = fileBytes(sub);
  // A wrong old password comes back as the engine's error number, different from the one for a
  // missing file below, so a caller can tell the two apart.
  EXPECT_EQ(c.SetSubDatabasePassword(sub, v4Password(), v5Password()), 3031);
  EXPECT_EQ(fileBytes(sub), rekeyed);
  // Old equal to new on a file keyed with it.
  EXPECT_EQ(c.SetSubDatabasePassword(sub, v5Password(), v5Password()), 0);
  EXPECT_EQ(c.GetDatabaseVersion(sub, v4Password(), v5Password()), 5);

  EXPECT_EQ(c.SetSubDatabasePassword(scratch("missing.pdb"), v4Password(), v5Password()), 3024);
  EXPECT_NE(c.SetSubDatabasePassword("", v4Password(), v5Password()), 0);
}

TEST(Rekeying, FileHeldByAnotherProcessKeepsItsPassword) {
  DBConversion c;
  const QString sub = makeEmptyDatabase(scratch("Scan_2.pdb"), v4Password());
  const QByteArray before = fileBytes(sub);
  for (const char* mode : {"shared", "exclusive"}) {
    // Declared inside the loop, so each holder has released the file before the next one starts
    // and before the bytes are compared at the end.
    Holder holder(sub, v4Password(), mode);
    // Re-keying opens the file exclusively, so a second process that merely shares it is enough to
    // refuse the change.
    EXPECT_EQ(c.SetSubDatabasePassword(sub, v4Password(), v5Password()), 3051) << mode;
    // Checked for the exclusive holder alone: the version query opens the file shared, and a
    // shared holder does not stand in the way of that.
    if (std::string(mode) == "exclusive") {
      EXPECT_EQ(c.GetDatabaseVersion(sub, v4Password(), v5Password()), 0);
    }
  }
  EXPECT_EQ(fileBytes(sub), before);
  EXPECT_EQ(c.GetDatabaseVersion(sub, v4Password(), v5Password()), 4);
}

// Runs the operations on CONV_RO_PATH as a user that may not write it (root
// gives up its rights first, as no permission bit stops root).
TEST(ConversionChild, DISABLED_ReadOnlyFile) {
  // The order matters: groups first, then the group id, the user id last, because once the user id
  // is given up the process may no longer change its groups.
  if (::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
    std::printf("CANNOT_DROP\n");
    return;
  }
  const QString path = qEnvironmentVariable("CONV_RO_PATH");
  DBConversion c;
  // The parent matches this line as a whole, so the order is part of the agreement: version,
  // forward conversion, sub-database password, memo support.
  std::printf("RESULTS=%d %d %d %d\n", c.GetDatabaseVersion(path, v4Password(), v5Password()),
              int(c.ConvertScanbaseV4ToV5(path, v4Password(), v5Password())),
              c.SetSubDatabasePassword(path, v4Password(), v5Password()),
              int(c.AddMemoSupport(path, v4Password())));
}

TEST(Rekeying, ReadOnlyFileIsNeitherReadAsAVersionNorChanged) {
  const QString dir = testsupport::makeScratchDir("readonly");
  // The row carries a word, so a conversion that got as far as the merge would have something to
  // write and the byte comparison would show it.
  const QString path = makeVersion4(dir + "/ro.dat", v4Password(), {doc("a", "w")});
  const QByteArray before = fileBytes(path);
  // The former mode of each directory that is opened up, kept so that it can be put back after the
  // child has run.
  std::vector<std::pair<QString, mode_t>> saved;
  // The child runs as another user and must be able to enter each directory on the way to the
  // file. The walk climbs from the file's directory to the process root and stops there, leaving
  // directories above it alone.
  for (QString d = dir; d.startsWith(testsupport::processRoot()); d = QFileInfo(d).absolutePath()) {
    struct stat st {};
    ::stat(QFile::encodeName(d).constData(), &st);
    // The mask drops the file-type bits of st_mode and keeps the permission bits, the part that
    // chmod takes.
    saved.push_back({d, st.st_mode & 07777});
    ::chmod(QFile::encodeName(d).constData(), (st.st_mode & 07777) | 0755);
    if (d == testsupport::processRoot()) break;
  }
  ::chmod(QFile::encodeName(path).constData(), 0444);
  const auto child = testsupport::runChildTest("ConversionChild.DISABLED_ReadOnlyFile", 30000,
                                               {"CONV_RO_PATH=" + path});
  // Restored before the skip and the expectations, because GTEST_SKIP leaves the function at once
  // and would otherwise leave the directories opened up.
  for (const auto& [d, mode] : saved) ::chmod(QFile::encodeName(d).constData(), mode);
  if (child.output.contains("CANNOT_DROP")) GTEST_SKIP() << "no process may give up root here";
  // Version 0 although the password is right, since the query needs a writable open. The password
  // change reports the same number as for a file held by another process.
  EXPECT_TRUE(child.output.contains("RESULTS=0 0 3051 0")) << child.output.toStdString();
  EXPECT_EQ(fileBytes(path), before);
}

// ---------------------------------------------------------------- AddField

TEST(AddField, AddsMissingFieldsFilledWithTheirDefaultAndLeavesPresentOnes) {
  // Three rows, one with null notes, so that filling in a default is seen on existing rows
  // whatever else they hold.
  const QString path =
      makeVersion4(scratch("fields.dat"), v4Password(), {doc("a"), doc(QVariant()), doc("c")});
  dao::Database db = dao::Database::open(path, true, false, ";PWD=" + v4Password());
  Exposed c;
  testsupport::MessageBoxAnswerer answerer;
  EXPECT_TRUE(c.AddField(db, "Folders", "Page", 3, 1));
  EXPECT_TRUE(c.AddField(db, "Folders", "Remark", 10, "it's"));  // apostrophe bound, not pasted
  EXPECT_TRUE(c.AddField(db, "Folders", "Content", 12));
  // Present: nothing is written, not even into the field of another type.
  EXPECT_TRUE(c.AddField(db, "Folders", "Notes", 3, 7));
  // Differs from Page only in case and still counts as present. The checks below would otherwise
  // find type 4 or the value 9 where they expect an integer field holding 1.
  EXPECT_TRUE(c.AddField(db, "Folders", "page", 4, 9));
  EXPECT_TRUE(answerer.boxes().isEmpty());

  const dao::TableDef def = db.tableDef("Folders");
  EXPECT_EQ(def.field("Page").type(), dao::FieldType::Integer);
  EXPECT_EQ(def.field("Page").defaultValue().toInt(), 1);
  EXPECT_EQ(def.field("Remark").type(), dao::FieldType::Text);
  dao::Recordset rs = db.openRecordset("SELECT Page, Remark, Content, Notes FROM Folders");
  int rows = 0;
  for (; !rs.eof(); rs.moveNext(), ++rows) {
    EXPECT_EQ(rs.value("Page").toInt(), 1);
    EXPECT_EQ(rs.value("Remark").toString(), "it's");
    // No default was given for Content, so its existing rows stay null and are not filled with
    // empty text.
    EXPECT_TRUE(rs.value("Content").isNull());
  }
  EXPECT_EQ(rows, 3);
  rs.close();
  // A new row takes the default too.
  dao::Recordset add = db.openRecordset("SELECT * FROM Folders WHERE ID = NULL");
  // The recordset above is empty by construction, as a comparison with NULL is not true for a row.
  // It still has the table's columns, which is enough to start a new row and read its defaults.
  add.addNew();
  EXPECT_EQ(add.value("Page").toInt(), 1);
  // Discards the started row, so the defaults are read without storing a fourth one.
  add.cancelUpdate();
  db.close();
}

TEST(AddField, FailureShowsTheLayersDescriptionTitledVmdbconvert) {
  const QString path = makeVersion4(scratch("fail.dat"), v4Password());
  dao::Database db = dao::Database::open(path, true, false, ";PWD=" + v4Password());
  Exposed c;
  testsupport::MessageBoxAnswerer answerer({QMessageBox::Ok});
  // Two different failures: here the table does not exist, in the next call the table is there but
  // 99 is no field type the layer accepts. Each returns false and shows its own description.
  EXPECT_FALSE(c.AddField(db, "Nowhere", "Page", 3, 1));
  EXPECT_FALSE(c.AddField(db, "Folders", "Odd", 99));
  // Asserted, not merely expected, because the lines below index into the list.
  ASSERT_EQ(answerer.boxes().size(), 2);
  EXPECT_EQ(answerer.boxes()[0].title, "vmdbconvert");
  EXPECT_EQ(answerer.boxes()[0].text, dao::errorDescription(3265));
  EXPECT_EQ(answerer.boxes()[0].buttons, QMessageBox::Ok);
  EXPECT_EQ(answerer.boxes()[1].text, dao::errorDescription(3259));
  EXPECT_FALSE(db.tableDef("Folders").hasField("Odd"));
  db.close();
}

TEST(Helpers, FieldTextQuoteTextAndMinValue) {
  EXPECT_EQ(Exposed::FieldText(QVariant()), "");
  EXPECT_EQ(Exposed::FieldText(12), "12");
  EXPECT_EQ(Exposed::QuoteText("it's"), "'it's'");  // the inner apostrophe stays single
  EXPECT_EQ(Exposed::MinValue(3, 100).toInt(), 3);
  // The cap the merge relies on when it limits a rounded percentage to 100 before comparing it
  // with the highest one so far.
  EXPECT_EQ(Exposed::MinValue(101, 100).toInt(), 100);
  EXPECT_EQ(Exposed::MinValue(100, 100).toInt(), 100);
}

// ---------------------------------------------------------------- memos

TEST(AddMemoSupport, CreatesTheTableOnceAndAnswersWhatTheTableHolds) {
  DBConversion c;
  const QString path = makeVersion5(scratch("memo.dat"), v5Password());
  EXPECT_TRUE(c.AddMemoSupport(path, v5Password()));
  {
    dao::Database db = dao::Database::open(path, false, true, ";PWD=" + v5Password());
    QStringList names;
    std::vector<dao::FieldType> types;
    for (const auto& f : db.tableDef("Memos").fields()) {
      names << f.name();
      types.push_back(f.type());
    }
    // Names and order are both compared, so a column that is moved or renamed fails here too.
    EXPECT_EQ(names.join(','), "Id,X,Y,Width,Height,Expanded,MemoText");
    EXPECT_EQ(types.back(), dao::FieldType::Memo);
    EXPECT_TRUE(db.tableDef("Memos").field("MemoText").allowZeroLength());
    // Index 5 counts from zero and is Expanded, the sixth column in the list above.
    EXPECT_EQ(types[5], dao::FieldType::Boolean);
    // Id has no index behind it, so the table itself does not keep two memos from having the same
    // Id.
    EXPECT_TRUE(db.tableDef("Memos").indexes().empty());
  }
  const QByteArray once = fileBytes(path);
  EXPECT_TRUE(c.AddMemoSupport(path, v5Password()));  // twice: nothing more
  EXPECT_EQ(fileBytes(path), once);

  // While another connection has the file open shared.
  const QString shared = makeVersion5(scratch("shared.dat"), v5Password());
  {
    Holder holder(shared, v5Password(), "shared");
    // Unlike re-keying, adding the table works beside another connection that shares the file.
    EXPECT_TRUE(c.AddMemoSupport(shared, v5Password()));
  }

  // Extra columns are allowed; a missing one is not memo support.
  const QString extra = makeVersion5(scratch("extra.dat"), v5Password());
  rawSql(extra,
         "CREATE TABLE Memos (Id INTEGER, X INTEGER, Y INTEGER, Width INTEGER, "
         "Height INTEGER, Expanded INTEGER, MemoText TEXT, Colour INTEGER)");
  const QString lacking = makeVersion5(scratch("lacking.dat"), v5Password());
  rawSql(lacking,
         "CREATE TABLE Memos (Id INTEGER, X INTEGER, Y INTEGER, Width INTEGER, "
         "Height INTEGER, MemoText TEXT)");
  // Read after the table was made by hand, so the comparison covers AddMemoSupport alone: it
  // reports the missing Expanded column but does not add it.
  const QByteArray lackingBefore = fileBytes(lacking);
  EXPECT_TRUE(c.AddMemoSupport(extra, v5Password()));
  EXPECT_FALSE(c.AddMemoSupport(lacking, v5Password()));
  EXPECT_EQ(fileBytes(lacking), lackingBefore);

  const QString other = makeVersion5(scratch("other.dat"), v5Password());
  const QByteArray otherBefore = fileBytes(other);
  // The version-4 password does not open this file, so the call fails without leaving a table
  // behind.
  EXPECT_FALSE(c.AddMemoSupport(other, v4Password()));
  EXPECT_EQ(fileBytes(other), otherBefore);
  EXPECT_FALSE(c.AddMemoSupport(scratch("missing.dat"), v5Password()));
  EXPECT_FALSE(QFile::exists(scratch("missing.dat")));
  EXPECT_FALSE(c.AddMemoSupport("", v5Password()));
}

// ---------------------------------------------------------------- forward

struct Events {
  // Percentages in the order reported, each recorded before the handler changes it.
  std::vector<short> seen;
  // The default of -1 matches no report, because the merge reports a percentage only when it
  // exceeds a highest value that starts at 0.
  short writeAt = -1, writeValue = 0;  // a handler that changes the value
  // The observer keeps a pointer to this object, so it must live as long as conversions run on c.
  // Writing to n changes the merge's own highest percentage, as the parameter is a reference.
  void attach(DBConversion& c) {
    c.setProgressObserver([this](short& n) {
      seen.push_back(n);
      if (n == writeAt) n = writeValue;
    });
  }
};

TEST(ForwardConversion, WordsMoveIntoTheNotesAndTheLayoutBecomesVersion5) {
  // About three million characters, to show that a long note comes through the merge uncut and
  // with its word behind it.
  const QString big(3 * 1024 * 1024, QChar('m'));
  const QString path =
      makeVersion4(scratch("fwd.dat"), v4Password(),
                   {doc("abc", "x", "", "z"), doc("", "x"), doc(QVariant(), "x"), doc("only notes"),
                    Row{true, "folder", "w", {}, {}, {}}, doc(QVariant()), doc(big, "tail")});
  DBConversion c;
  Events events;
  events.attach(c);
  EXPECT_TRUE(c.ConvertScanbaseV4ToV5(path, v4Password(), v5Password()));
  EXPECT_EQ(c.GetDatabaseVersion(path, v4Password(), v5Password()), 5);

  const QStringList fields = folderFields(path, v5Password());
  for (const char* gone : {"Word6", "Word7", "Word8"}) EXPECT_FALSE(fields.contains(gone));
  for (const char* added : {"Page", "Width", "Height", "Content"})
    EXPECT_TRUE(fields.contains(added));
  const auto rows = readRows(path, v5Password());
  ASSERT_EQ(rows.size(), 7u);
  // The empty second word adds neither text nor separator, so two line breaks appear and not
  // three.
  EXPECT_EQ(rows[0].notes.toString(), "abc" + kCRLF + "x" + kCRLF + "z");
  // The separator is put before each word even when there are no notes yet, so empty and null
  // notes both end up starting with a line break.
  EXPECT_EQ(rows[1].notes.toString(), kCRLF + "x");
  EXPECT_EQ(rows[2].notes.toString(), kCRLF + "x");
  EXPECT_EQ(rows[3].notes.toString(), "only notes");
  // Folders are merged like other rows; the forward statement does not look at IsFolder, whereas
  // the way back does.
  EXPECT_EQ(rows[4].notes.toString(), "folder" + kCRLF + "w");
  // With notes and words all null the row does not match the merge condition, so it is not touched
  // and its notes do not turn into empty text.
  EXPECT_TRUE(rows[5].notes.isNull());
  EXPECT_EQ(rows[6].notes.toString(), big + kCRLF + "tail");
  // The values AddField wrote into existing rows: 1 for the page, 0 for the sizes, and nothing for
  // Content, which has no default.
  for (const auto& r : rows) {
    EXPECT_EQ(r.page.toInt(), 1);
    EXPECT_EQ(r.width.toInt(), 0);
    EXPECT_EQ(r.height.toInt(), 0);
    EXPECT_TRUE(r.content.isNull());
  }
  // Six rows counted: 17, 33, 50, 67, 83, 100.
  EXPECT_EQ(events.seen, (std::vector<short>{17, 33, 50, 67, 83, 100}));
}

TEST(ForwardConversion, ProgressRisesOncePerPercentAndTakesTheHandlersValue) {
  struct Case {
    int rows;
    short writeAt, writeValue;
    std::vector<short> expected;
  };
  // With 400 rows each adds a quarter percent. The third gives 0.75, which rounds to 1 and is the
  // first report; later rows that round to a percentage already reached stay silent.
  std::vector<short> oneToHundred;
  for (short i = 1; i <= 100; ++i) oneToHundred.push_back(i);
  // Once the handler has set the highest percentage to 50, rows that round to 2 up to 50 no longer
  // exceed it, so the next report is 51.
  std::vector<short> jumped{1};  // the handler turns 1 into 50
  for (short i = 51; i <= 100; ++i) jumped.push_back(i);
  const Case cases[] = {{0, -1, 0, {}},
                        {1, -1, 0, {100}},
                        {3, -1, 0, {33, 67, 100}},
                        {400, -1, 0, oneToHundred},
                        {400, 1, 50, jumped}};
  for (const Case& k : cases) {
    // Even the 400 rows fit into one batch of 1000, so these percentages are raised one after
    // another once that batch has been written.
    std::vector<Row> rows(size_t(k.rows), doc("n", "w"));
    rows.push_back(doc(QVariant()));  // not counted: nothing to merge
    const QString path = makeVersion4(scratch("progress.dat"), v4Password(), rows);
    DBConversion c;
    Events events;
    events.writeAt = k.writeAt;
    events.writeValue = k.writeValue;
    events.attach(c);
    EXPECT_TRUE(c.ConvertScanbaseV4ToV5(path, v4Password(), v5Password()));
    EXPECT_EQ(events.seen, k.expected) << k.rows << " rows";
  }
}

TEST(ForwardConversion, RefusesWhatItCannotOpenWithoutChangingIt) {
  const QString v5 = makeVersion5(scratch("already.dat"), v5Password(), {doc("a")});
  // The password is right and GetDatabaseVersion does read such a file, but the conversion refuses
  // a name that begins with a dot.
  const QString hidden = makeVersion4(scratch(".hidden.dat"), v4Password(), {doc("a", "w")});
  // Opens with the password but has no Folders. The conversion looks the table up before it adds
  // fields, so it fails early and AddField gets no chance to show its error box.
  const QString noFolders = makeEmptyDatabase(scratch("nofolders.dat"), v4Password());
  DBConversion c;
  Events events;
  events.attach(c);
  testsupport::MessageBoxAnswerer answerer;
  for (const QString& path : {v5, hidden, noFolders}) {
    const QByteArray before = fileBytes(path);
    EXPECT_FALSE(c.ConvertScanbaseV4ToV5(path, v4Password(), v5Password())) << path.toStdString();
    EXPECT_EQ(fileBytes(path), before) << path.toStdString();
  }
  EXPECT_FALSE(c.ConvertScanbaseV4ToV5("", v4Password(), v5Password()));
  EXPECT_FALSE(c.ConvertScanbaseV4ToV5(scratch("missing.dat"), v4Password(), v5Password()));
  EXPECT_FALSE(QFile::exists(scratch("missing.dat")));
  EXPECT_TRUE(events.seen.empty());
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

// One row that cannot be written: its words stay where they are, the word
// fields stay, the password stays; the next run finishes without losing or
// doubling a word.
TEST(WordFault, UnwritableRowKeepsItsWordsAndARerunFinishesTheJob) {
  // Both forward conversions share the same merge, so the same fault and rerun are played through
  // for each of them.
  for (const bool tenvaro : {false, true}) {
    const QString pwd = tenvaro ? tvPassword() : v4Password();
    const QString path = makeVersion4(scratch("words.dat"), pwd,
                                      {doc("one", "a"), doc("two", "b", "c"), doc("three", "d")});
    // Stops updates that set Notes on row 2 but not those that fill the new fields. The batch
    // statement fails on it, so the merge falls back to single rows, where rows 1 and 3 succeed.
    rawSql(path,
           "CREATE TRIGGER stuck BEFORE UPDATE OF Notes ON Folders WHEN old.ID = 2 "
           "BEGIN SELECT RAISE(ABORT, 'row is stuck'); END");
    DBConversion c;
    // Captures by reference so that the second run repeats exactly the first call, on the same
    // file and with the same passwords.
    auto run = [&] {
      return tenvaro ? c.ConvertTVScanbase(path, pwd)
                     : c.ConvertScanbaseV4ToV5(path, v4Password(), v5Password());
    };
    EXPECT_FALSE(run());
    if (!tenvaro) {
      EXPECT_EQ(c.GetDatabaseVersion(path, v4Password(), v5Password()), 4);
    }
    // Opening with the old password and finding Word6 shows both halves of the rule: while a word
    // is left, neither the fields nor the password go.
    EXPECT_TRUE(folderFields(path, pwd).contains("Word6"));
    auto rows = readRows(path, pwd);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].notes.toString(), "one" + kCRLF + "a");
    // Notes and words change in one statement. The rerun selects this row again because its notes
    // are not empty, but with the words null it has nothing to append, so the text is not doubled.
    EXPECT_TRUE(rows[0].word6.isNull());
    EXPECT_EQ(rows[1].notes.toString(), "two");
    EXPECT_EQ(rows[1].word6.toString(), "b");
    EXPECT_EQ(rows[1].word7.toString(), "c");
    EXPECT_EQ(rows[2].notes.toString(), "three" + kCRLF + "d");

    rawSql(path, "DROP TRIGGER stuck");
    // For Tenvaro, Page and Content exist by now and would pass for the second layout; the check
    // for leftover words is what lets the run continue.
    EXPECT_TRUE(run());
    const QString now = tenvaro ? pwd : v5Password();
    if (!tenvaro) {
      EXPECT_EQ(c.GetDatabaseVersion(path, v4Password(), v5Password()), 5);
    }
    EXPECT_FALSE(folderFields(path, now).contains("Word6"));
    rows = readRows(path, now);
    EXPECT_EQ(rows[0].notes.toString(), "one" + kCRLF + "a");
    EXPECT_EQ(rows[1].notes.toString(), "two" + kCRLF + "b" + kCRLF + "c");
    EXPECT_EQ(rows[2].notes.toString(), "three" + kCRLF + "d");
  }
}

TEST(ForwardConversion, RunAfterAFailedPasswordChangeOnlyChangesThePassword) {
  // The layout is converted but the file still has the version-4 password.
  const QString path = makeVersion5(scratch("half.dat"), v4Password(), {doc("n" + kCRLF + "w")});
  rawSql(path, "UPDATE Folders SET Page = 1");
  DBConversion c;
  Events events;
  events.attach(c);
  testsupport::MessageBoxAnswerer answerer;
  // The template still carries the word fields; drop them as a conversion did.
  {
    dao::Database db = dao::Database::open(path, true, false, ";PWD=" + v4Password());
    auto def = db.tableDef("Folders");
    for (const char* w : {"Word6", "Word7", "Word8"}) def.deleteField(w);
    // Closed before the conversion starts, because that opens the file exclusively and would be
    // refused while this connection is open.
    db.close();
  }
  EXPECT_TRUE(c.ConvertScanbaseV4ToV5(path, v4Password(), v5Password()));
  EXPECT_EQ(c.GetDatabaseVersion(path, v4Password(), v5Password()), 5);
  EXPECT_EQ(readRows(path, v5Password())[0].notes.toString(), "n" + kCRLF + "w");
  // The query for rows to merge names the word fields and fails without them, so the merge is
  // skipped and nothing is reported even though the row has notes. No word fields also means no
  // words left, and the password change follows.
  EXPECT_TRUE(events.seen.empty());
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

// ---------------------------------------------------------------- way back

TEST(WayBack, RecognisedTextJoinsTheNotesAfterLineFeedCarriageReturn) {
  const QString path =
      makeVersion5(scratch("back.dat"), v5Password(),
                   {Row{false, "a", {}, {}, {}, "b"}, Row{false, "", {}, {}, {}, "b"},
                    Row{false, {}, {}, {}, {}, "b"}, Row{true, "folder", {}, {}, {}, "text"},
                    Row{false, "keep", {}, {}, {}, {}}});
  DBConversion c;
  Events events;
  events.attach(c);
  // The rows cover notes that are filled, empty and null, then a folder with Content, then a row
  // without Content.
  EXPECT_TRUE(c.ConvertScanbaseV5ToV4(path, v4Password(), v5Password()));
  EXPECT_EQ(c.GetDatabaseVersion(path, v4Password(), v5Password()), 4);
  EXPECT_TRUE(events.seen.empty());

  const QStringList fields = folderFields(path, v4Password());
  for (const char* gone : {"Page", "Content", "Width", "Height"})
    EXPECT_FALSE(fields.contains(gone));
  dao::Database db = dao::Database::open(path, false, true, ";PWD=" + v4Password());
  for (const char* w : {"Word6", "Word7", "Word8"}) {
    EXPECT_EQ(db.tableDef("Folders").field(w).size(), 50);
    EXPECT_TRUE(db.tableDef("Folders").field(w).allowZeroLength());
  }
  db.close();
  const auto rows = readRows(path, v4Password());
  EXPECT_EQ(rows[0].notes.toString(), "a\n\rb");
  // Empty notes are not null, so the separator is added before the text; the null notes of the
  // next row are simply replaced by it.
  EXPECT_EQ(rows[1].notes.toString(), "\n\rb");
  EXPECT_EQ(rows[2].notes.toString(), "b");
  // The update leaves folders out, so this row's Content is gone once the field has been dropped.
  EXPECT_EQ(rows[3].notes.toString(), "folder");
  // Rows with null Content are excluded because joining a null with || gives null in SQL and would
  // wipe the notes.
  EXPECT_EQ(rows[4].notes.toString(), "keep");
  // The new fields start out empty: words merged by a forward conversion stay in the notes and are
  // not split off again.
  for (const auto& r : rows) EXPECT_TRUE(r.word6.isNull() && r.word7.isNull() && r.word8.isNull());

  // Without Content (a version-4 layout) the first statement fails: nothing
  // changes.
  const QString noContent = makeVersion4(scratch("nocontent.dat"), v5Password(), {doc("a")});
  const QByteArray before = fileBytes(noContent);
  // The password fits, so the open succeeds and the update that names Content is what fails, ahead
  // of the field changes and the new password.
  EXPECT_FALSE(c.ConvertScanbaseV5ToV4(noContent, v4Password(), v5Password()));
  EXPECT_EQ(fileBytes(noContent), before);
  EXPECT_FALSE(c.ConvertScanbaseV5ToV4(scratch("missing.dat"), v4Password(), v5Password()));
}

// ---------------------------------------------------------------- Tenvaro

TEST(TenvaroConversion, ConvertsTheFirstLayoutAndKeepsThePassword) {
  DBConversion c;
  Events events;
  events.attach(c);
  const QString v2 = makeVersion5(scratch("tv2.dat"), tvPassword(), {doc("a")});
  const QByteArray v2Before = fileBytes(v2);
  // Page and Content can be selected and no row holds a word, so the method returns early with
  // true and without writing.
  EXPECT_TRUE(c.ConvertTVScanbase(v2, tvPassword()));
  EXPECT_EQ(fileBytes(v2), v2Before);
  EXPECT_TRUE(events.seen.empty());

  const QString v1 = makeVersion4(scratch("tv1.dat"), tvPassword(), {doc("abc", "x", "", "z")});
  // The wrong password comes first on purpose: the successful run that follows shows that the
  // refused one left the file convertible.
  EXPECT_FALSE(c.ConvertTVScanbase(v1, v4Password()));
  EXPECT_TRUE(c.ConvertTVScanbase(v1, tvPassword()));
  EXPECT_EQ(c.GetTvDatabaseVersion(v1, tvPassword()), 2);
  // A single row to merge takes the share straight from 0 to 100, which makes one report.
  EXPECT_EQ(events.seen, std::vector<short>{100});
  const auto rows = readRows(v1, tvPassword());
  EXPECT_EQ(rows[0].notes.toString(), "abc" + kCRLF + "x" + kCRLF + "z");
  EXPECT_EQ(rows[0].page.toInt(), 1);
  EXPECT_FALSE(folderFields(v1, tvPassword()).contains("Word8"));

  // No Folders: each of the four fields reports its failure, the result is
  // still True and the file unchanged.
  const QString bare = makeEmptyDatabase(scratch("bare.dat"), tvPassword());
  const QByteArray bareBefore = fileBytes(bare);
  testsupport::MessageBoxAnswerer answerer({QMessageBox::Ok});
  EXPECT_TRUE(c.ConvertTVScanbase(bare, tvPassword()));
  // One box for each of Page, Width, Height and Content. The later steps swallow their errors, and
  // with no word field found the merge counts as complete, hence the true result.
  EXPECT_EQ(answerer.boxes().size(), 4);
  EXPECT_EQ(fileBytes(bare), bareBefore);
  EXPECT_FALSE(c.ConvertTVScanbase("", tvPassword()));
}

}  // namespace
