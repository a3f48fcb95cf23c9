#pragma once
// The stored side of the document and folder properties: reading and
// writing the Folders row's fields, and the small rules the dialogs share
// (cut lengths, dates, notes line breaks, the database size text).

#include <QDate>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>

namespace dao {
class Database;
}

namespace editing {

// Names, search words and postal codes are Text 50 columns.
inline constexpr int kFieldChars = 50;

// The first 50 characters (not bytes: non-ASCII names keep whole letters).
QString CutField(const QString& text);

// The size of the database information box: bytes div 1024, divided by
// 1000, in the locale's shortest decimal form without group separators
// (12 345 678 gives "12.056", 1 024 000 gives "1").
QString DatabaseSizeText(std::int64_t bytes, const QLocale& locale = QLocale());

// The date the dialog shows for a stored Date: the stored calendar date, or
// `today` with the red log line that says why ("Empty date field!" for Null
// or blanks, "Not a numeric date field!" otherwise, also for eight digits
// that are no calendar date).
struct ShownDate {
  QDate date;
  QString problem;  // empty when the stored date was used
};
ShownDate DateToShow(const QVariant& stored, const QDate& today);

// The notes to store from the box's text: the stored text itself when the
// user left it as it was (imports store CR LF, the box gives LF), else the
// text with every line break as CR LF.
QString NotesToStore(const QString& shown, const QString& stored);
// The stored notes as the box shows them.
QString NotesToShow(const QString& stored);

// The editable fields of a document row; Null reads as "".
struct DocumentFields {
  QString name;
  std::array<QString, 5> words;
  QString postal;
  QString notes;
  QVariant date;  // as stored
};
// "SELECT * FROM FOLDERS WHERE ID=" id; a missing row throws DaoError 3021.
DocumentFields ReadDocumentFields(dao::Database& db, std::int32_t id);

// Writes the fields back in one update: name (empty keeps the stored name),
// words and postal code cut, notes as given, date as "yyyymmdd". Returns
// the row's name and date as stored afterwards. Throws DaoError (3021 for
// a missing row); the row is then unchanged.
struct StoredDocument {
  QString name;
  QString date;
};
StoredDocument WriteDocumentFields(dao::Database& db, std::int32_t id,
                                   const DocumentFields& fields, const QDate& date);

// What the document dialog's boxes hold: as filled from the row when it
// opens, and again at OK. Notes as the box gives them (LF line breaks).
struct DocumentBoxes {
  QString name;
  std::array<QString, 5> words;
  QString postal;
  QString notes;
  QDate date;
};

// The fields the user changed in the dialog; the others are not written,
// so that what another program stored in them meanwhile stays.
struct DocumentChanges {
  std::optional<QString> name;  // never an empty one
  std::array<std::optional<QString>, 5> words;
  std::optional<QString> postal;
  std::optional<QString> notes;  // as stored: CR LF line breaks
  std::optional<QDate> date;
};
DocumentChanges ChangedFields(const DocumentBoxes& shown, const DocumentBoxes& atOk);

// Writes the changes in one update, cut to their columns. A Date the row
// holds at the time that is no date (the dialog showed `shownDate` for it)
// becomes `shownDate` unless the user chose another. The row is read and
// written inside one write transaction, so another program's change between
// the two cannot be lost. Returns the row's name and date as stored
// afterwards. Throws DaoError (3021 for a missing row; held() when another
// program kept the archive past the wait); the row is then unchanged.
StoredDocument WriteDocumentChanges(dao::Database& db, std::int32_t id,
                                    const DocumentChanges& changes, const QDate& shownDate);

struct FolderFields {
  QString name;
  QString notes;
};
// "SELECT NAME,NOTES FROM FOLDERS WHERE ID=" id; 3021 for a missing row.
FolderFields ReadFolderFields(dao::Database& db, std::int32_t id);
// Name (empty keeps the stored one) cut and notes written; the stored name
// is returned. Throws DaoError.
QString WriteFolderFields(dao::Database& db, std::int32_t id, const FolderFields& fields);
// Only what is given: the name (cut; an empty one keeps the stored name)
// and the notes as stored, read and written in one write transaction. The
// stored name is returned. Throws DaoError; the row is then unchanged.
QString WriteFolderChanges(dao::Database& db, std::int32_t id, const std::optional<QString>& name,
                           const std::optional<QString>& notes);

}  // namespace editing
