/*
 * Builds item keys and reads kind, row id and page back out of them; on top of that it picks the
 * current document and checks that an id is a folder. The makers write prefix and digits into one
 * reserved string. In a page hit a NUL parts the two numbers, so the id reader stops at the first
 * NUL while GetPageNumber starts after the last.
 */
#include "folders/item_keys.h"

#include "foundations/log_writer.h"
#include "platform/dao/database.h"

namespace folders {

namespace {

const QStringList& IdPrefixOrder() {
  static const QStringList order = {"PK", "PY", "RY", "DY", "TY", "HY", "RK", "FK", "UK", "MK"};
  return order;
}

// The prefix must have two characters or more, as both are read unchecked; the key's length is
// tested first.
bool StartsWith(const QString& key, const QString& prefix) {
  return key.size() >= 2 && key.at(0) == prefix.at(0) && key.at(1) == prefix.at(1);
}

// Appends n in decimal, as QString::number writes it.
void AppendNumber(QString& text, std::int64_t n) {
  // Twenty places hold the digits of any unsigned 64-bit number; they are filled from the back,
  // the last digit first.
  char16_t digits[20];
  int at = 20;
  // Negated as unsigned, since the magnitude of INT64_MIN, 2^63, does not fit the signed type.
  std::uint64_t v = n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
  do {
    digits[--at] = char16_t(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (n < 0) text.append(QLatin1Char('-'));
  text.append(QStringView(digits + at, 20 - at));
}

}  // namespace

// Keys are made for every row a list or search shows: each in one
// allocation.
QString ItemKey(const QString& prefix, std::int64_t id) {
  QString key;
  // A sign and 19 digits are the longest 64-bit number.
  key.reserve(prefix.size() + 20);
  key.append(prefix);
  AppendNumber(key, id);
  return key;
}

QString PageHitKey(std::int32_t headId, int page) {
  QString key;
  // Sign and ten digits for each of the two 32-bit numbers, and one for the NUL.
  key.reserve(kMultipagePrefix.size() + 2 * 11 + 1);
  key.append(kMultipagePrefix);
  AppendNumber(key, headId);
  key.append(QChar(0));
  AppendNumber(key, page);
  return key;
}

QString DateKey(const QString& storedDate) {
  QString key;
  key.reserve(kDatePrefix.size() + storedDate.size());
  key.append(kDatePrefix);
  key.append(storedDate);
  return key;
}

std::int32_t lvSubstractIDFromKey(const QString& key) {
  bool known = false;
  for (const QString& p : IdPrefixOrder()) {
    if (StartsWith(key, p)) {
      known = true;
      break;
    }
  }
  if (known) {
    int i = 2;
    const int end = [&] {
      const int nul = key.indexOf(QChar(0), 2);
      return nul < 0 ? int(key.size()) : nul;
    }();
    while (i < end && key.at(i) == QLatin1Char(' ')) ++i;
    if (i < end) {
      std::int64_t value = 0;
      bool ok = true;
      for (; i < end && ok; ++i) {
        const QChar c = key.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
          ok = false;
        } else {
          value = value * 10 + (c.unicode() - '0');
          // Tested after each digit, so value cannot overflow 64 bits however long the key is.
          if (value > INT32_MAX) ok = false;
        }
      }
      if (ok) return std::int32_t(value);
    }
  }
  // The result 0 is also that of "FK0"; the log line is what tells a bad key from it.
  User::WriteLog(QStringLiteral("Invalid key: ") + key, true, LOG_ERROR);
  return 0;
}

bool IsUpKey(const QString& key) { return StartsWith(key, kUpPrefix); }
bool IsFolderKey(const QString& key) { return StartsWith(key, kFolderPrefix); }
bool IsPictureKey(const QString& key) { return StartsWith(key, kPicturePrefix); }
bool IsMultipageKey(const QString& key) { return StartsWith(key, kMultipagePrefix); }
bool IsPlaceholderKey(const QString& key) { return StartsWith(key, kPlaceholderPrefix); }

bool IsStoredFileKey(const QString& key) {
  for (const QString* p : {&kDocPrefix, &kRtfPrefix, &kTxtPrefix, &kHtmPrefix, &kPdfPrefix,
                           &kOtherFilePrefix})
    if (StartsWith(key, *p)) return true;
  return false;
}

const QStringList& ListItemLookupOrder() {
  static const QStringList order = {"PK", "MK", "FK", "RY", "PY", "DY", "HY", "TY", "UK"};
  return order;
}

std::int32_t CurrentDocumentId(bool multiPageView, std::int32_t pageTableHeadId,
                               std::int32_t shownDocumentId, const QString* selectedKey) {
  if (multiPageView) return pageTableHeadId;
  if (shownDocumentId >= 1) return shownDocumentId;
  // A bad key gives 0 here, not the shown id.
  if (selectedKey) return lvSubstractIDFromKey(*selectedKey);
  return shownDocumentId;
}

bool IsValidFolder(dao::Database& db, std::int64_t id) {
  if (id == 0) return true;
  // Ids beyond 32 bits stop here, as the narrowing to qint32 below could turn them into another
  // row's id.
  if (id < 0 || id > INT32_MAX) return false;
  try {
    dao::Recordset rs =
        db.openRecordset(QStringLiteral("SELECT ID FROM Folders WHERE IsFolder AND ID = ?1"),
                         {qint32(id)});
    // The query itself asks for IsFolder, so finding a row is the answer.
    return !rs.eof();
  } catch (const dao::DaoError&) {
    return false;
  }
}

}  // namespace folders

namespace folders {

int GetPageNumber(const QString& key) {
  const qsizetype nul = key.lastIndexOf(QChar(0));
  if (nul < 0) return 1;
  bool ok = false;
  // "MK77", NUL, "3" has its NUL at 4 and leaves "3"; an empty rest fails to convert and gives
  // page 1.
  const int page = key.mid(nul + 1).toInt(&ok);
  return ok ? page : 1;
}

}  // namespace folders
