/*
 * Turns an engine error number into a DaoError with its standard description. make() fetches the
 * text through errorDescription(), puts the detail where "|" stands and hands the result to the
 * constructor; heldElsewhere() builds on make() and adds a flag, while needsRecovery() brings a
 * text of its own and skips the table. The table is constant, so lookups share no state that
 * changes.
 */
#include "platform/dao/dao_error.h"

#include <algorithm>
#include <array>

namespace dao {
namespace {

// text points at a string literal, so an entry owns nothing and stays valid for the whole run.
struct Entry {
  int number;
  const char* text;
};

// The array takes its size from the entries, so a new error needs only a new row. The lookup scans
// from the top: order does not matter, but of two rows with one number the first would win.
constexpr std::array kDescriptions{
    Entry{3000, "Reserved error (|); there is no message for this error."},
    Entry{3001, "Invalid argument."},
    Entry{3003, "Could not start transaction; too many transactions already nested."},
    Entry{3010, "Table '|' already exists."},
    Entry{3020, "Update or CancelUpdate without AddNew or Edit."},
    Entry{3021, "No current record."},
    Entry{3022,
          "The changes you requested to the table were not successful because they would "
          "create duplicate values in the index, primary key, or relationship."},
    Entry{3024, "Could not find file '|'."},
    Entry{3026, "Not enough space on disk."},
    Entry{3027, "Cannot update. Database or object is read-only."},
    Entry{3031, "Not a valid password."},
    Entry{3034, "You tried to commit or rollback a transaction without first beginning a transaction."},
    Entry{3035, "System resource exceeded."},
    Entry{3043, "Disk or network error."},
    Entry{3044, "'|' is not a valid path."},
    Entry{3049,
          "Cannot open database '|'. It may not be a database that your application "
          "recognizes, or the file may be corrupt."},
    Entry{3051,
          "The database engine cannot open the file '|'. It is already opened exclusively by "
          "another user, or you need permission to view its data."},
    Entry{3061, "Too few parameters. Expected |."},
    Entry{3065, "Cannot execute a select query."},
    Entry{3075, "Syntax error in query expression '|'."},
    Entry{3078,
          "The database engine cannot find the input table or query '|'. Make sure it exists "
          "and that its name is spelled correctly."},
    Entry{3079,
          "The specified field '|' could refer to more than one table listed in the FROM "
          "clause of your SQL statement."},
    Entry{3085, "Undefined function '|' in expression."},
    Entry{3125, "'|' is not a valid name."},
    Entry{3129,
          "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
          "'UPDATE'."},
    Entry{3142, "Characters found after end of SQL statement."},
    Entry{3163,
          "The field is too small to accept the amount of data you attempted to add. Try "
          "inserting or pasting less data."},
    Entry{3164, "Field cannot be updated."},
    Entry{3167, "Record is deleted."},
    Entry{3191, "Cannot define field more than once."},
    Entry{3204, "Database already exists."},
    Entry{3218, "Could not update; currently locked."},
    Entry{3219, "Invalid operation."},
    Entry{3251, "Operation is not supported for this type of object."},
    Entry{3259, "Invalid field data type."},
    Entry{3265, "Item not found in this collection."},
    Entry{3280, "Cannot delete a field that is part of an index or is needed by the system."},
    Entry{3284, "Index already exists."},
    Entry{3315, "Field '|' cannot be a zero-length string."},
    Entry{3326, "This Recordset is not updatable."},
    Entry{3343, "Unrecognized database format '|'."},
    Entry{3349, "Numeric field overflow."},
    Entry{3420, "Object invalid or no longer set."},
    Entry{3421, "Data type conversion error."},
    Entry{3464, "Data type mismatch in criteria expression."},
    Entry{3621, "Cannot change password on a shared open database."},
};

}  // namespace

// The description is taken as given, with no "|" filled in. The base class keeps it as UTF-8 for
// what(), description_ as a QString. held_ stays false, so held() is then true only for 3218.
DaoError::DaoError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number), description_(description) {}

DaoError DaoError::make(int number, const QString& detail) {
  QString text = errorDescription(number);
  // Only the text falls back to that of 3000; the number stays the caller's. make(9999, "x") has
  // number() 9999 and the text "Reserved error (x); there is no message for this error."
  if (text.isEmpty()) text = errorDescription(err::Reserved);
  // Without a detail the "|" simply goes: 3010 then reads "Table '' already exists."
  text.replace(QLatin1Char('|'), detail);
  return DaoError(number, text);
}

// Shares 3051 with a file held elsewhere, but held() stays false: waiting does not help, as a
// writer must first roll the file back.
DaoError DaoError::needsRecovery(const QString& path) {
  return DaoError(err::FileInUse,
                  QStringLiteral("The database '%1' was left unfinished by a program that stopped "
                                 "while writing it. It needs recovery by a program that may write "
                                 "to it; it cannot be opened read-only until then.")
                      .arg(path));
}

DaoError DaoError::heldElsewhere(int number, const QString& detail) {
  DaoError e = make(number, detail);
  // For 3051 the number alone does not tell a held file from one without permission, so the flag
  // does; 3218 counts as held without it.
  e.held_ = true;
  return e;
}

QString errorDescription(int number) {
  const auto it = std::find_if(kDescriptions.begin(), kDescriptions.end(),
                               [number](const Entry& e) { return e.number == number; });
  // The empty result for an unknown number is what make() tests for before it falls back.
  return it == kDescriptions.end() ? QString() : QString::fromUtf8(it->text);
}

}  // namespace dao
