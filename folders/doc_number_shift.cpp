/*
 * Renumbers the selected documents in the database and in the list. ChangeAllDocNumbers picks the
 * items, UpdateOne handles one of them, ShiftDocNumber works out the new name from the stored one,
 * and ShiftNumberInName does the arithmetic. Database errors travel up as exceptions to
 * ChangeAllDocNumbers, which logs them and returns them as a value.
 */
#include "folders/doc_number_shift.h"

#include "folders/item_keys.h"
#include "foundations/log_writer.h"
#include "platform/dao/database.h"

namespace folders {

namespace {

// Accepts ASCII digits only; QChar::isDigit would also take the digits of other scripts.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The row's Name, or nullopt when there is no row. Throws dao::DaoError.
std::optional<QString> RowName(dao::Database& db, std::int32_t id) {
  dao::Recordset rs =
      db.openRecordset(QStringLiteral("SELECT Name FROM Folders WHERE ID = ?1"), {id});
  if (rs.eof()) return std::nullopt;
  const QVariant v = rs.value(QStringLiteral("Name"));
  // A Null name becomes an empty string, which keeps it apart from a missing row (nullopt).
  return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// Shifts one item; throws dao::DaoError.
void UpdateOne(dao::Database& db, NumberShiftList& list, int index, int step) {
  const QString text = list.text(index);
  const QString name = ShiftDocNumber(db, list.key(index), text, step);
  if (name == text) return;
  const std::int32_t id = lvSubstractIDFromKey(list.key(index));
  dao::Recordset rs =
      db.openRecordset(QStringLiteral("SELECT Name FROM Folders WHERE ID = ?1"), {id});
  if (rs.eof()) return;  // the list shows nothing the table does not hold
  rs.edit();
  rs.setValue(QStringLiteral("Name"), name);
  rs.update();
  // Comes after update(), so when the write throws the list still shows the old text.
  list.setText(index, name);
}

}  // namespace

std::optional<QString> ShiftNumberInName(const QString& name, int step) {
  // Walks back over the trailing digits. For "Scan 009" p stops at 5 and digits is 3.
  int p = int(name.size());
  while (p > 0 && IsDigit(name.at(p - 1))) --p;
  const int digits = int(name.size()) - p;
  // p == 0 has to be tested before at(p - 1), which would otherwise read in front of the string.
  if (digits == 0 || p == 0 || name.at(p - 1) != QLatin1Char(' ')) return std::nullopt;
  const QString number = name.mid(p);
  bool ok = false;
  const int v = number.toInt(&ok);
  // toInt also fails on numbers too large for an int, so any length of digits can come in.
  if (!ok || v > 32767) return std::nullopt;
  if (v == 0 && step < 0) return std::nullopt;
  const int shifted = v + step;
  if (shifted > 32767 || shifted < -32768) return std::nullopt;
  // With 9 + 1 the text is "10" and is padded to the old three places, "010"; 99 + 1 gives "100"
  // and needs no padding.
  QString text = QString::number(shifted);
  while (text.size() < number.size()) text.prepend(QLatin1Char('0'));
  return name.left(p) + text;
}

QString ShiftDocNumber(dao::Database& db, const QString& key, const QString& text, int step) {
  if (text.trimmed().isEmpty()) return text;
  if (!IsPictureKey(key) && !IsStoredFileKey(key)) return text;
  const std::int32_t id = lvSubstractIDFromKey(key);
  // A key that gives a negative id has no row to look up.
  if (id < 0) return text;
  std::optional<QString> name;
  try {
    name = RowName(db, id);
  } catch (const dao::DaoError& e) {
    // Another program's hold past the wait is the run's end, told once; any
    // other unreadable row keeps its text.
    if (e.held()) throw;
    return text;
  }
  if (!name) return text;
  // Falls back to the shown text, not to the stored name, so UpdateOne sees no difference and
  // writes nothing.
  return ShiftNumberInName(*name, step).value_or(text);
}

std::optional<NumberShiftError> ChangeAllDocNumbers(dao::Database& db, NumberShiftList& list,
                                                    int step) {
  try {
    // With several items selected the whole list is walked; otherwise the single selected item is
    // asked for directly, and -1 means there is nothing to do.
    if (list.selectedCount() > 1) {
      for (int i = 0; i < list.count(); ++i)
        if (list.isSelected(i)) UpdateOne(db, list, i, step);
    } else if (const int i = list.currentSelected(); i >= 0) {
      UpdateOne(db, list, i, step);
    }
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Error code %1 while updating name index").arg(e.number()), true,
                   LOG_ERROR);
    return NumberShiftError{e.number(), e.description(), e.held()};
  }
  return std::nullopt;
}

}  // namespace folders
