// Version queries, re-keying, field addition, memo support and the small
// helpers of DBConversion.

#include "conversion/db_conversion.h"

#include "conversion/conversion_steps.h"

namespace conversion {

using steps::attempt;

// Tries the version-5 password first, then the version-4 one, and the password that opens the file
// decides the answer. A file keyed for version 4 fails the first open, passes the second and gives
// 4; when both fail the answer is 0. The layout is not looked at.
short DBConversion::GetDatabaseVersion(const QString& sDatabaseName, const QString& sV4Pwd,
                                       const QString& sV5Pwd) {
  dao::Database db;
  short result = 5;
  if (attempt([&] { db = steps::open(sDatabaseName, false, sV5Pwd); }) > 0) {
    result = attempt([&] { db = steps::open(sDatabaseName, false, sV4Pwd); }) > 0 ? 0 : 4;
  }
  // Wrapped because db may never have been opened, and an error from closing must not replace the
  // answer.
  attempt([&] { db.close(); });
  return result;
}

// Gives 0 when the file does not open, 1 when it opens but Folders lacks Page or Content, and 2
// when the query for both succeeds.
short DBConversion::GetTvDatabaseVersion(const QString& sDatabaseName, const QString& sPwd) {
  dao::Database db;
  short result = 0;
  if (attempt([&] { db = steps::open(sDatabaseName, false, sPwd); }) == 0) {
    result = attempt([&] { db.openRecordset("SELECT Page, Content FROM Folders").close(); }) == 0
                 ? 2
                 : 1;
  }
  attempt([&] { db.close(); });
  return result;
}

// Opens exclusively for the rekeying and returns 0 or the layer's error number. The close inside
// the attempt lets a failure to close count; the one after it covers an earlier throw.
int DBConversion::ChangePassword(const QString& path, const QString& oldPwd,
                                 const QString& newPwd) {
  dao::Database db;
  const int number = attempt([&] {
    db = steps::open(path, true, oldPwd);
    db.newPassword(oldPwd, newPwd);
    db.close();
  });
  attempt([&] { db.close(); });
  return number;
}

short DBConversion::SetSubDatabasePassword(const QString& sDatabaseName, const QString& sOldPwd,
                                           const QString& sNewPwd) {
  // The layer's numbers all fit 16 bits.
  return static_cast<short>(ChangePassword(sDatabaseName, sOldPwd, sNewPwd));
}

bool DBConversion::AddField(dao::Database& db, const QString& table, const QString& field, int type,
                            const QVariant& defaultValue) {
  try {
    dao::TableDef def = db.tableDef(table);
    // A field already there counts as success and is left as it is, without applying the default.
    if (attempt([&] { def.field(field); }) == 0) return true;
    dao::FieldDef added = def.createField(field, static_cast<dao::FieldType>(type));
    const bool withDefault = defaultValue.isValid() && !defaultValue.isNull();
    if (withDefault) added.setDefaultValue(defaultValue);
    def.appendField(added);
    // The value is bound, never pasted into the statement: a text default
    // with an apostrophe fills the rows like any other.
    if (withDefault) {
      // Existing rows get the default through this update.
      db.execute(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ?1").arg(table, field), {defaultValue});
    }
    return true;
  } catch (const dao::DaoError& e) {
    steps::showError(e.description());
  } catch (...) {
    steps::showError(dao::DaoError::make(dao::err::Reserved).description());
  }
  return false;
}

// Probes for the seven columns, creates or completes the Memos table if the probe fails, then
// probes again. Single failures on the way are ignored, since only the last probe decides.
bool DBConversion::AddMemoSupport(const QString& sDatabaseName, const QString& sPwd) {
  dao::Database db;
  if (attempt([&] { db = steps::open(sDatabaseName, false, sPwd); }) > 0) return false;
  auto probe = [&] {
    return attempt([&] {
             // The condition matches no row, so the query tests only that the table and its
             // columns exist.
             db.openRecordset(
                   "SELECT Id,X,Y,Width,Height,Expanded,MemoText FROM Memos WHERE ID = NULL")
                 .close();
           }) <= 0;
  };
  if (!probe()) {
    dao::TableDef def;
    bool haveDef = attempt([&] { def = db.createTableDef("Memos"); }) <= 0;
    // When no new definition can be made, the existing table's is taken so that missing columns
    // can be added to it.
    if (!haveDef) haveDef = attempt([&] { def = db.tableDef("Memos"); }) <= 0;
    if (haveDef) {
      using dao::FieldType;
      const std::pair<const char*, FieldType> fields[] = {
          {"Id", FieldType::Long},      {"X", FieldType::Long},
          {"Y", FieldType::Long},       {"Width", FieldType::Long},
          {"Height", FieldType::Long},  {"Expanded", FieldType::Boolean},
          {"MemoText", FieldType::Memo}};
      for (const auto& [name, type] : fields) {
        // Each column has its own attempt, so one that fails does not keep the rest from being
        // added.
        attempt([&] {
          dao::FieldDef f = def.createField(name, type);
          if (type == FieldType::Memo) f.setAllowZeroLength(true);
          def.appendField(f);
        });
      }
      attempt([&] { db.appendTableDef(def); });
    }
  }
  // The answer is what the table holds now: a Memos table that lacks one of
  // the seven columns does not count as memo support.
  const bool result = probe();
  attempt([&] { db.close(); });
  return result;
}

// Null becomes a null QString, which also counts as empty.
QString DBConversion::FieldText(const QVariant& value) {
  return value.isNull() ? QString() : value.toString();
}

QString DBConversion::QuoteText(const QVariant& value) {
  return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
}

// Returns b unless a is strictly less, so b also comes back for equal values and for values that
// cannot be ordered.
QVariant DBConversion::MinValue(const QVariant& a, const QVariant& b) {
  return QVariant::compare(a, b) == QPartialOrdering::Less ? a : b;
}

}  // namespace conversion
