/*
 * Checks the field rules first as plain functions, mostly with tables of inputs and expected
 * results, then the reads and writes against archives made by folderstest. The database tests
 * write through the functions under test and look at single columns with ValueOf, so that a wrong
 * column shows up apart from the returned values. Failures are checked by DaoError number through
 * ErrorOf.
 */
#include "editing/properties_data.h"

#include <gtest/gtest.h>

#include "folders/folders_test_util.h"
#include "platform/dao/dao_error.h"

namespace editing {
namespace {

using folderstest::ValueOf;

// Runs f and returns the number of the DaoError it threw, or 0 when it threw nothing. Other
// exceptions pass through and fail the test.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const dao::DaoError& e) {
    return e.number();
  }
  return 0;
}

TEST(PropertiesData, DatabaseSizeText) {
  struct Case {
    std::int64_t bytes;
    const char* locale;
    const char* text;
  };
  // The bytes are cut to whole KiB before the division by 1000: 3 GiB is 3145728 KiB and reads
  // 3145.728, while 1023 bytes are 0 KiB and read 0.
  const Case cases[] = {
      {12345678, "en_US", "12.056"},
      {12345678, "nl_NL", "12,056"},
      {1024000, "en_US", "1"},
      {0, "en_US", "0"},
      {1023, "en_US", "0"},
      // Past 2 GiB and past the thousands: no group separator appears.
      {3LL * 1024 * 1024 * 1024, "en_US", "3145.728"},
      {5000LL * 1024 * 1024 * 1024, "nl_NL", "5242880"},
      // Round and small sizes stay in fixed notation, never an exponent.
      {100000LL * 1000 * 1024, "en_US", "100000"},
      {1000000LL * 1000 * 1024, "nl_NL", "1000000"},
      {200LL * 1000 * 1024 * 1024, "en_US", "204800"},
      {1024, "en_US", "0.001"},
      {10 * 1024, "nl_NL", "0,01"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DatabaseSizeText(c.bytes, QLocale(QString::fromLatin1(c.locale))), c.text)
        << c.bytes << " " << c.locale;
}

TEST(PropertiesData, DateToShow) {
  // A fixed day that no stored value in the table equals, so a fallback to today cannot pass as a
  // stored date.
  const QDate today(2026, 12, 12);
  struct Case {
    QVariant stored;
    QDate shown;
    const char* problem;
  };
  // The last three are eight digits and fail only as calendar dates: month 13, 31 February and
  // year 0, which QDate does not have. "2004-01-05" already fails as a number.
  const Case cases[] = {
      {QVariant(QStringLiteral("20040105")), QDate(2004, 1, 5), ""},
      {QVariant(QStringLiteral("19250317")), QDate(1925, 3, 17), ""},
      {QVariant(QStringLiteral("05000101")), QDate(500, 1, 1), ""},
      {QVariant(), today, "Empty date field!"},
      {QVariant(QStringLiteral("")), today, "Empty date field!"},
      {QVariant(QStringLiteral("   ")), today, "Empty date field!"},
      {QVariant(QStringLiteral("2004-01-05")), today, "Not a numeric date field!"},
      {QVariant(QStringLiteral("abc")), today, "Not a numeric date field!"},
      // Numbers that are no calendar date no longer end the edit.
      {QVariant(QStringLiteral("20041399")), today, "Not a numeric date field!"},
      {QVariant(QStringLiteral("20040231")), today, "Not a numeric date field!"},
      {QVariant(QStringLiteral("00000101")), today, "Not a numeric date field!"},
  };
  for (const Case& c : cases) {
    const ShownDate d = DateToShow(c.stored, today);
    EXPECT_EQ(d.date, c.shown) << c.stored.toString().toStdString();
    EXPECT_EQ(d.problem, QString::fromLatin1(c.problem)) << c.stored.toString().toStdString();
  }
}

TEST(PropertiesData, NotesKeepTheirLineBreaks) {
  // Unchanged notes go back as stored, whatever their line breaks.
  EXPECT_EQ(NotesToShow("a\r\nb"), "a\nb");
  EXPECT_EQ(NotesToStore("a\nb", "a\r\nb"), "a\r\nb");
  EXPECT_EQ(NotesToStore("a\nb", "a\nb"), "a\nb");
  EXPECT_EQ(NotesToStore("", ""), "");
  // A change stores every line break as CR LF.
  EXPECT_EQ(NotesToStore("a\nb\nc", "a\r\nb"), "a\r\nb\r\nc");
  // The stored text has a bare LF here, yet a change still gives CR LF, also for a break at the
  // very end.
  EXPECT_EQ(NotesToStore("x\n", "a\nb"), "x\r\n");
}

TEST(PropertiesData, DocumentRoundTrip) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t id = folderstest::Add(db, {"doc", 0, false, QVariant(), "19250317"});
  DocumentFields f = ReadDocumentFields(db, id);
  EXPECT_EQ(f.name, "doc");
  EXPECT_EQ(f.date.toString(), "19250317");
  for (const QString& w : f.words) EXPECT_EQ(w, "");  // Null reads as empty

  const QString longText = QString(60, QChar(0x00E9));  // non-ASCII: cut by characters
  // Notes are not cut, unlike the other text fields: all 10003 characters must come back, with the
  // quotes and the backslash at the end intact.
  const QString huge = QString(10000, 'n') + "\"\\'";
  // Eight characters come before the 60 others, so the cut to 50 leaves 42 of those.
  f.name = QStringLiteral("N\"a'me\\ ") + longText;
  f.words = {longText, "w\"2", "", "w'4", "w\\5"};
  f.postal = longText;
  f.notes = huge;
  // Year 500 checks that the year is padded to four digits.
  const StoredDocument row = WriteDocumentFields(db, id, f, QDate(500, 1, 2));
  EXPECT_EQ(row.name, f.name.left(50));
  EXPECT_EQ(row.date, "05000102");
  EXPECT_EQ(ValueOf(db, id, "Word1").toString(), longText.left(50));
  EXPECT_EQ(ValueOf(db, id, "Word2").toString(), "w\"2");
  EXPECT_EQ(ValueOf(db, id, "Postal").toString(), longText.left(50));
  EXPECT_EQ(ValueOf(db, id, "Notes").toString(), huge);

  // An empty name keeps the stored one; blanks are a name.
  f.name.clear();
  EXPECT_EQ(WriteDocumentFields(db, id, f, QDate(2004, 1, 5)).name, row.name);
  f.name = "   ";
  EXPECT_EQ(WriteDocumentFields(db, id, f, QDate(2004, 1, 5)).name, "   ");
}

TEST(PropertiesData, OnlyChangedBoxesAreWritten) {
  DocumentBoxes shown;
  shown.name = "doc";
  shown.words = {"a", "b", "", "", ""};
  shown.postal = "1234";
  shown.notes = "x\ny";
  shown.date = QDate(2004, 1, 5);
  DocumentBoxes atOk = shown;
  // Equal boxes must leave every optional unset.
  DocumentChanges c = ChangedFields(shown, atOk);
  EXPECT_FALSE(c.name || c.postal || c.notes || c.date);
  for (const auto& w : c.words) EXPECT_FALSE(w);

  atOk.name = "";  // refused: never a change
  atOk.words[1] = "B";
  atOk.notes = "x\ny\nz";
  atOk.date = QDate(2005, 2, 3);
  c = ChangedFields(shown, atOk);
  EXPECT_FALSE(c.name);
  EXPECT_FALSE(c.words[0]);
  ASSERT_TRUE(c.words[1]);
  EXPECT_EQ(*c.words[1], "B");
  ASSERT_TRUE(c.notes);
  EXPECT_EQ(*c.notes, "x\r\ny\r\nz");
  ASSERT_TRUE(c.date);
  EXPECT_EQ(*c.date, QDate(2005, 2, 3));

  // Written: the changes, and nothing of the row another program changed.
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t id = folderstest::Add(db, {"theirs", 0, false, QVariant(), "19990101"});
  // Stands for another program's write after the dialog was filled: the row now differs from the
  // boxes in fields the user left alone.
  db.execute("UPDATE Folders SET Word1 = 'their1', Postal = 'P', Notes = 'n' WHERE ID = ?1", {id});
  // c carries only the second word, the notes and the date, so the name, Word1 and Postal must
  // keep the other program's values, while its notes 'n' are replaced.
  const StoredDocument row = WriteDocumentChanges(db, id, c, atOk.date);
  EXPECT_EQ(row.name, "theirs");
  EXPECT_EQ(row.date, "20050203");
  EXPECT_EQ(ValueOf(db, id, "Word1").toString(), "their1");
  EXPECT_EQ(ValueOf(db, id, "Word2").toString(), "B");
  EXPECT_EQ(ValueOf(db, id, "Postal").toString(), "P");
  EXPECT_EQ(ValueOf(db, id, "Notes").toString(), "x\r\ny\r\nz");

  // A date left alone stays, unless the row holds no date: the one shown
  // then goes in, as it always did.
  struct Case {
    QVariant stored;
    const char* after;
  };
  const Case cases[] = {{"19990101", "19990101"}, {QVariant(), "20260304"}, {"2004-13-01", "20260304"}};
  for (const Case& k : cases) {
    db.execute("UPDATE Folders SET Date = ?1 WHERE ID = ?2", {k.stored, id});
    // The changes are empty, so only the repair of a bad stored date can alter the row.
    EXPECT_EQ(WriteDocumentChanges(db, id, DocumentChanges{}, QDate(2026, 3, 4)).date, k.after);
  }
  EXPECT_EQ(ErrorOf([&] { WriteDocumentChanges(db, 999, {}, QDate(2004, 1, 5)); }), 3021);

  // A folder: the name or the notes alone.
  const std::int32_t folder = folderstest::AddFolder(db, "Folder");
  db.execute("UPDATE Folders SET Notes = 'kept' WHERE ID = ?1", {folder});
  // The notes are not given, so the write must leave 'kept' in place; further down the name is not
  // given and the stored one is returned.
  EXPECT_EQ(WriteFolderChanges(db, folder, QString("New"), std::nullopt), "New");
  EXPECT_EQ(ReadFolderFields(db, folder).notes, "kept");
  EXPECT_EQ(WriteFolderChanges(db, folder, std::nullopt, QString("notes")), "New");
  EXPECT_EQ(ReadFolderFields(db, folder).notes, "notes");
}

TEST(PropertiesData, MissingRowsAndFolders) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  EXPECT_EQ(ErrorOf([&] { ReadDocumentFields(db, 999); }), 3021);
  EXPECT_EQ(ErrorOf([&] { WriteDocumentFields(db, 999, {}, QDate(2004, 1, 5)); }), 3021);
  EXPECT_EQ(ErrorOf([&] { ReadFolderFields(db, 999); }), 3021);
  EXPECT_EQ(ErrorOf([&] { WriteFolderFields(db, 999, {"x", ""}); }), 3021);

  const std::int32_t folder = folderstest::AddFolder(db, "Folder");
  EXPECT_EQ(ReadFolderFields(db, folder).notes, "");  // Null notes
  // The name comes back as stored, 50 of its 60 characters. The empty name on the next line must
  // return the same 50.
  EXPECT_EQ(WriteFolderFields(db, folder, {QString(60, 'f'), "n\r\nn"}), QString(50, 'f'));
  EXPECT_EQ(WriteFolderFields(db, folder, {"", "m"}), QString(50, 'f'));
  EXPECT_EQ(ReadFolderFields(db, folder).notes, "m");
  // Writing the name and notes must leave the row a folder.
  EXPECT_EQ(ValueOf(db, folder, "IsFolder").toBool(), true);

  // A read-only archive refuses the write and keeps the row.
  const QString path = folderstest::MakeArchivePath();
  std::int32_t id = 0;
  {
    // This connection is closed at the end of the block, before the archive is opened read-only.
    dao::Database w = folderstest::OpenArchive(path);
    id = folderstest::Add(w, {"kept"});
  }
  dao::Database ro = folderstest::OpenArchive(path, true);
  DocumentFields f = ReadDocumentFields(ro, id);
  f.name = "changed";
  // Only that some DaoError comes is checked, not which; the read after it shows that the row kept
  // its name.
  EXPECT_NE(ErrorOf([&] { WriteDocumentFields(ro, id, f, QDate(2004, 1, 5)); }), 0);
  EXPECT_EQ(ReadDocumentFields(ro, id).name, "kept");
}

}  // namespace
}  // namespace editing
