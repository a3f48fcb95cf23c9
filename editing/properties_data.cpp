/*
 * Converts between the Folders row and what the property dialogs show, and writes edits back. Both
 * document writers end in WriteDocumentChanges and both folder writers in WriteFolderChanges, so
 * the transaction, the cutting to column length and the undoing of a failed edit have one place
 * per kind of row. These two open the transaction, read the row, edit it, read back what was
 * stored and only then commit.
 */
#include "editing/properties_data.h"

#include "database/store_transaction.h"
#include "foundations/custom_date.h"
#include "foundations/user_utilities.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"

namespace editing {

QString CutField(const QString& text) { return text.left(kFieldChars); }

QString DatabaseSizeText(std::int64_t bytes, const QLocale& locale) {
  // The integer division drops the rest first, so 12345678 bytes give 12056 and then 12.056, while
  // 1023 bytes give 0.
  const std::int64_t kib = bytes / 1024;
  QLocale plain = locale;
  plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
  // Fixed notation: a large archive must read 100000, never 1e+05.
  return plain.toString(static_cast<double>(kib) / 1000.0, 'f', QLocale::FloatingPointShortest);
}

ShownDate DateToShow(const QVariant& stored, const QDate& today) {
  const QString text = User::NullToString(stored).trimmed();
  if (stored.isNull() || !stored.isValid() || text.isEmpty())
    return {today, QStringLiteral("Empty date field!")};
  bool numeric = false;
  text.toLongLong(&numeric);
  bool digitsOnly = numeric;
  // toLongLong also takes a leading sign, so each character is checked: "+2004010" has eight
  // characters and is a number, yet holds no date.
  for (const QChar c : text) digitsOnly = digitsOnly && c.isDigit();
  // A stored number that is no calendar date would end the edit before the
  // dialog, leaving the document uneditable for good: it reads as not
  // numeric and the user picks a date.
  if (digitsOnly && text.size() == 8) {
    const QDate date(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    if (date.isValid()) return {date, QString()};
  }
  return {today, QStringLiteral("Not a numeric date field!")};
}

QString NotesToShow(const QString& stored) {
  QString shown = stored;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

QString NotesToStore(const QString& shown, const QString& stored) {
  if (shown == NotesToShow(stored)) return stored;
  QString text = shown;
  // Existing CR LF pairs are folded first; otherwise the next line would turn them into CR CR LF.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text;
}

namespace {

dao::Recordset OpenRow(dao::Database& db, const QString& columns, std::int32_t id) {
  // Column names cannot be bound, so they go into the text and must come from the code; the id is
  // bound.
  dao::Recordset rs = db.openRecordset(
      QStringLiteral("SELECT %1 FROM Folders WHERE ID = ?1").arg(columns), {id});
  if (rs.eof()) throw dao::DaoError::make(3021);
  return rs;
}

QString Text(const dao::Recordset& rs, const char* column) {
  return User::NullToString(rs.value(QString::fromLatin1(column)));
}

}  // namespace

DocumentFields ReadDocumentFields(dao::Database& db, std::int32_t id) {
  dao::Recordset rs = OpenRow(db, QStringLiteral("*"), id);
  DocumentFields f;
  f.name = Text(rs, "Name");
  for (int i = 0; i < 5; ++i)
    f.words[i] = User::NullToString(rs.value(QStringLiteral("Word%1").arg(i + 1)));
  f.postal = Text(rs, "Postal");
  f.notes = Text(rs, "Notes");
  // Kept raw: judging whether it is a date is left to DateToShow.
  f.date = rs.value(QStringLiteral("Date"));
  return f;
}

StoredDocument WriteDocumentFields(dao::Database& db, std::int32_t id,
                                   const DocumentFields& fields, const QDate& date) {
  DocumentChanges all;
  if (!fields.name.isEmpty()) all.name = fields.name;
  for (int i = 0; i < 5; ++i) all.words[i] = fields.words[i];
  all.postal = fields.postal;
  all.notes = fields.notes;
  all.date = date;
  // The date is always given here, so the repair of a bad stored date in WriteDocumentChanges
  // never applies.
  return WriteDocumentChanges(db, id, all, date);
}

DocumentChanges ChangedFields(const DocumentBoxes& shown, const DocumentBoxes& atOk) {
  DocumentChanges c;
  if (!atOk.name.isEmpty() && atOk.name != shown.name) c.name = atOk.name;
  for (int i = 0; i < 5; ++i)
    if (atOk.words[i] != shown.words[i]) c.words[i] = atOk.words[i];
  if (atOk.postal != shown.postal) c.postal = atOk.postal;
  // The comparison is on box text. With no stored text to match, any non-empty notes come out with
  // CR LF breaks.
  if (atOk.notes != shown.notes) c.notes = NotesToStore(atOk.notes, QString());
  if (atOk.date != shown.date) c.date = atOk.date;
  return c;
}

StoredDocument WriteDocumentChanges(dao::Database& db, std::int32_t id,
                                    const DocumentChanges& changes, const QDate& shownDate) {
  // Begun at once: the write lock is taken (after any wait for another
  // program's write) before anything of the row is read.
  database::StoreTransaction write(db);
  dao::Recordset rs = OpenRow(db, QStringLiteral("*"), id);
  std::optional<QDate> date = changes.date;
  // Without a chosen date the row's current Date decides: "19990101" stays, while Null or
  // "2004-13-01" is replaced by the shown date.
  if (!date && !DateToShow(rs.value(QStringLiteral("Date")), shownDate).problem.isEmpty())
    date = shownDate;
  rs.edit();
  try {
    if (changes.postal) rs.setValue(QStringLiteral("Postal"), CutField(*changes.postal));
    for (int i = 0; i < 5; ++i)
      if (changes.words[i])
        rs.setValue(QStringLiteral("Word%1").arg(i + 1), CutField(*changes.words[i]));
    if (changes.notes) rs.setValue(QStringLiteral("Notes"), *changes.notes);
    if (changes.name && !changes.name->isEmpty())
      rs.setValue(QStringLiteral("Name"), CutField(*changes.name));
    if (date) rs.setValue(QStringLiteral("Date"), CustomDate::DateToYMD(*date));
    rs.update();
  } catch (...) {
    // The edit may already be over when the error comes, so it is cancelled only if still pending;
    // leaving without commit() then gives up the transaction.
    if (rs.editMode() != dao::EditMode::None) rs.cancelUpdate();
    throw;
  }
  // Read after update() so that the caller gets the cut values: a 60 character name comes back
  // with 50.
  StoredDocument stored{Text(rs, "Name"), Text(rs, "Date")};
  write.commit();
  return stored;
}

FolderFields ReadFolderFields(dao::Database& db, std::int32_t id) {
  dao::Recordset rs = OpenRow(db, QStringLiteral("Name, Notes"), id);
  return {Text(rs, "Name"), Text(rs, "Notes")};
}

QString WriteFolderFields(dao::Database& db, std::int32_t id, const FolderFields& fields) {
  // Both are passed as given; an empty name is dropped by WriteFolderChanges, while empty notes
  // are written.
  return WriteFolderChanges(db, id, fields.name, fields.notes);
}

QString WriteFolderChanges(dao::Database& db, std::int32_t id, const std::optional<QString>& name,
                           const std::optional<QString>& notes) {
  // Begun before the row is read, as in WriteDocumentChanges.
  database::StoreTransaction write(db);
  dao::Recordset rs = OpenRow(db, QStringLiteral("Name, Notes"), id);
  rs.edit();
  try {
    if (name && !name->isEmpty()) rs.setValue(QStringLiteral("Name"), CutField(*name));
    if (notes) rs.setValue(QStringLiteral("Notes"), *notes);
    rs.update();
  } catch (...) {
    if (rs.editMode() != dao::EditMode::None) rs.cancelUpdate();
    throw;
  }
  const QString stored = Text(rs, "Name");
  write.commit();
  return stored;
}

}  // namespace editing
