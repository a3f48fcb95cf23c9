#pragma once
// DBConversion: tells a database file's version, re-keys it, converts a main
// database between the version-4 and version-5 layouts (and a Tenvaro
// database to its second version) and gives a main database its memo table.
//
// Every operation takes the file's full path and the passwords it needs as
// plain text, opens the file itself, works, and leaves it closed; nothing is
// kept between calls and no engine error reaches the caller: each failure
// becomes the operation's result. Runs on the caller's thread. The
// conversions open the file exclusively and, when the process has an
// application object, let pending events run between their steps (so the
// caller must not start another operation on the same file meanwhile).
// The only thing ever shown is AddField's error box, and only in a process
// with a widget application object.

#include <QString>
#include <QVariant>
#include <functional>

namespace dao {
class Database;
}

namespace conversion {

class DBConversion {
 public:
  // Called during the merge of the forward conversions with the new highest
  // percentage; a handler may change it, which sets the highest percentage
  // the following rows are compared against.
  using ProgressObserver = std::function<void(short& nPercentage)>;
  void setProgressObserver(ProgressObserver observer) { progress_ = std::move(observer); }

  // Version 5 layout back to version 4, re-keyed to sV4Pwd. True when the
  // closing password change succeeded.
  bool ConvertScanbaseV5ToV4(const QString& sDatabaseName, const QString& sV4Pwd,
                             const QString& sV5Pwd);
  // Version 4 to version 5: new fields, the words of Word6-Word8 merged into
  // Notes, the word fields dropped and the file re-keyed to sV5Pwd. True only
  // when every word was merged and the password changed; otherwise the file
  // keeps sV4Pwd and the unmerged words, and a later run finishes the job.
  bool ConvertScanbaseV4ToV5(const QString& sDatabaseName, const QString& sV4Pwd,
                             const QString& sV5Pwd);
  // 0 when the password was changed, else the engine's error number.
  short SetSubDatabasePassword(const QString& sDatabaseName, const QString& sOldPwd,
                               const QString& sNewPwd);
  // 5 opens with sV5Pwd, else 4 with sV4Pwd, else 0. Shared, writable opens.
  short GetDatabaseVersion(const QString& sDatabaseName, const QString& sV4Pwd,
                           const QString& sV5Pwd);
  // The Tenvaro edition's first layout to its second, password kept. False
  // when the file does not open, or when words could not all be merged.
  bool ConvertTVScanbase(const QString& sDatabaseName, const QString& sPwd);
  // 2 opens with sPwd and has the second layout, 1 opens, 0 does not open.
  short GetTvDatabaseVersion(const QString& sDatabaseName, const QString& sPwd);
  // Adds the Memos table when missing. True when, afterwards, the table
  // answers with its seven columns.
  bool AddMemoSupport(const QString& sDatabaseName, const QString& sPwd);

 protected:
  // 0 or the engine's error number; opens exclusively with the old password.
  int ChangePassword(const QString& path, const QString& oldPwd, const QString& newPwd);
  // Adds the field when the table lacks it, with the default as its default
  // value and written into every existing row. False after a failure, shown
  // in a box titled "vmdbconvert" where a widget application exists.
  bool AddField(dao::Database& db, const QString& table, const QString& field, int type = 10,
                const QVariant& defaultValue = QVariant());
  static QString FieldText(const QVariant& value);
  static QString QuoteText(const QVariant& value);
  static QVariant MinValue(const QVariant& a, const QVariant& b);

 private:
  enum class MergeResult { Complete, WordsLeft };
  MergeResult addVersion5Fields(dao::Database& db);
  void raiseProgress(short& highest);

  ProgressObserver progress_;
};

}  // namespace conversion
