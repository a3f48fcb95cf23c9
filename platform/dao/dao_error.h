#pragma once
// Errors of the database layer. Every failure of the layer is thrown as a
// DaoError carrying the engine error number the callers act on and a
// description. The numbers and texts ("|" is filled with the name at hand):
//
//   3000  Reserved error (|); there is no message for this error.   (anything unforeseen)
//   3001  Invalid argument.
//   3003  Could not start transaction; too many transactions already nested.
//   3010  Table '|' already exists.
//   3020  Update or CancelUpdate without AddNew or Edit.
//   3021  No current record.
//   3022  The changes you requested to the table were not successful because
//         they would create duplicate values in the index, primary key, or
//         relationship.
//   3024  Could not find file '|'.                  (open of a missing file; never created)
//   3026  Not enough space on disk.
//   3027  Cannot update. Database or object is read-only.
//   3031  Not a valid password.
//   3034  You tried to commit or rollback a transaction without first beginning
//         a transaction.
//   3035  System resource exceeded.
//   3043  Disk or network error.
//   3044  '|' is not a valid path.                  (empty path, missing folder, a folder)
//   3049  Cannot open database '|'. It may not be a database that your
//         application recognizes, or the file may be corrupt.   (damaged file)
//   3051  The database engine cannot open the file '|'. It is already opened
//         exclusively by another user, or you need permission to view its
//         data.        (held by another connection or process; no permission)
//         A file a writer left unfinished (a hot journal) that this process
//         may not write gives 3051 with the text of needsRecovery().
//   3061  Too few parameters. Expected |.           (unknown column, missing parameter)
//   3065  Cannot execute a select query.
//   3075  Syntax error in query expression '|'.
//   3078  The database engine cannot find the input table or query '|'. Make
//         sure it exists and that its name is spelled correctly.
//         (also the layer's own tables, SQLite's sqlite_schema/sqlite_master
//         and the pragma_* table functions, which callers do not see)
//   3079  The specified field '|' could refer to more than one table listed in
//         the FROM clause of your SQL statement.
//   3085  Undefined function '|' in expression.      (also load_extension)
//   3125  '|' is not a valid name.
//   3129  Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE',
//         'SELECT', or 'UPDATE'.                     (PRAGMA, ATTACH, DDL as SQL)
//   3142  Characters found after end of SQL statement.
//   3163  The field is too small to accept the amount of data you attempted to
//         add. Try inserting or pasting less data.  (Text size; blob over the limit)
//   3164  Field cannot be updated.
//   3167  Record is deleted.
//   3191  Cannot define field more than once.
//   3204  Database already exists.
//   3218  Could not update; currently locked.       (another writer kept the file busy
//         for seconds, at an open or a statement; a passing busy is waited out)
//   3219  Invalid operation.
//   3251  Operation is not supported for this type of object.
//                                              (a move back on a forward-only read)
//   3259  Invalid field data type.
//   3265  Item not found in this collection.        (field, table or index name)
//   3280  Cannot delete a field that is part of an index or is needed by the system.
//   3284  Index already exists.
//   3315  Field '|' cannot be a zero-length string.
//   3326  This Recordset is not updatable.
//   3343  Unrecognized database format '|'.        (not a database, or not one of ours)
//   3349  Numeric field overflow.
//   3420  Object invalid or no longer set.          (use after Close)
//   3421  Data type conversion error.
//   3464  Data type mismatch in criteria expression.
//   3621  Cannot change password on a shared open database.

#include <QString>
#include <stdexcept>

namespace dao {

namespace err {
inline constexpr int Reserved = 3000;
inline constexpr int InvalidArgument = 3001;
inline constexpr int TooManyTransactions = 3003;
inline constexpr int TableExists = 3010;
inline constexpr int UpdateWithoutEdit = 3020;
inline constexpr int NoCurrentRecord = 3021;
inline constexpr int DuplicateKey = 3022;
inline constexpr int FileNotFound = 3024;
inline constexpr int DiskFull = 3026;
inline constexpr int ReadOnly = 3027;
inline constexpr int WrongPassword = 3031;
inline constexpr int NoTransaction = 3034;
inline constexpr int ResourceExceeded = 3035;
inline constexpr int DiskError = 3043;
inline constexpr int InvalidPath = 3044;
inline constexpr int CannotOpenDatabase = 3049;
inline constexpr int FileInUse = 3051;
inline constexpr int TooFewParameters = 3061;
inline constexpr int SelectNotExecutable = 3065;
inline constexpr int SyntaxError = 3075;
inline constexpr int TableNotFound = 3078;
inline constexpr int AmbiguousField = 3079;
inline constexpr int UndefinedFunction = 3085;
inline constexpr int InvalidName = 3125;
inline constexpr int InvalidStatement = 3129;
inline constexpr int TrailingCharacters = 3142;
inline constexpr int FieldTooSmall = 3163;
inline constexpr int FieldNotUpdatable = 3164;
inline constexpr int RecordDeleted = 3167;
inline constexpr int FieldExists = 3191;
inline constexpr int DatabaseExists = 3204;
inline constexpr int Locked = 3218;
inline constexpr int InvalidOperation = 3219;
inline constexpr int NotSupported = 3251;
inline constexpr int InvalidFieldType = 3259;
inline constexpr int ItemNotFound = 3265;
inline constexpr int FieldInIndex = 3280;
inline constexpr int IndexExists = 3284;
inline constexpr int ZeroLengthString = 3315;
inline constexpr int NotUpdatable = 3326;
inline constexpr int UnrecognizedFormat = 3343;
inline constexpr int NumericOverflow = 3349;
inline constexpr int ObjectInvalid = 3420;
inline constexpr int ConversionError = 3421;
inline constexpr int TypeMismatch = 3464;
inline constexpr int PasswordOnShared = 3621;
}  // namespace err

class DaoError : public std::runtime_error {
 public:
  DaoError(int number, const QString& description);

  // The error for a number with its standard description; "|" in the
  // description is replaced by detail. A number without a description of its
  // own gets that of 3000.
  static DaoError make(int number, const QString& detail = QString());

  // 3051 for a file that a writer left unfinished and that this process
  // cannot roll back, since it may not write to it.
  static DaoError needsRecovery(const QString& path);

  // An error of a file another connection holds (this process's or another
  // program's): 3218 always, and 3051 when another holds it exclusively.
  // Trying again once the other lets go may succeed.
  static DaoError heldElsewhere(int number, const QString& detail = QString());
  bool held() const { return held_ || number_ == err::Locked; }

  int number() const { return number_; }
  const QString& description() const { return description_; }

 private:
  int number_;
  QString description_;
  bool held_ = false;
};

// The standard description of an error number ("|" left in place), or an
// empty text for a number this layer never raises.
QString errorDescription(int number);

}  // namespace dao
