/*
 * Finds folders by part of their name and hands them out one per call, keeping the hit list
 * between calls and querying again only after a new text or after the end was reported.
 */
#include "folders/folder_search.h"

#include "folders/item_keys.h"
#include "platform/dao/database.h"

namespace folders {

// Each wildcard goes into brackets of its own, so "a*b" becomes "*a[*]b*". An empty text gives
// "**", which matches any name; the query's length test is what drops empty names.
QString ContainsPattern(const QString& text) {
  QString p = QStringLiteral("*");
  for (const QChar c : text) {
    if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') ||
        c == QLatin1Char('['))
      p += QLatin1Char('[') + c + QLatin1Char(']');
    else
      p += c;
  }
  return p + QLatin1Char('*');
}

QList<std::int32_t> FindFoldersContaining(dao::Database& db, const QString& text) {
  dao::Recordset rs = db.openRecordset(
      QStringLiteral("SELECT ID FROM Folders WHERE IsFolder AND length(Name) > 0 AND Name LIKE ?1"),
      {ContainsPattern(text)});
  QList<std::int32_t> ids;
  for (; !rs.eof(); rs.moveNext()) ids.append(rs.value(QStringLiteral("ID")).toInt());
  return ids;
}

void DestinationFolderSearch::setText(const QString& text) {
  text_ = text;
  m_bNewSearch = true;
}

std::optional<std::int32_t> DestinationFolderSearch::next(dao::Database& db) {
  if (m_bNewSearch) {
    m_bNewSearch = false;
    hits_ = FindFoldersContaining(db, text_);
    at_ = 0;
  }
  // The position moves on before the folder is checked, so a vanished hit is passed once and never
  // retried.
  while (at_ < hits_.size()) {
    const std::int32_t id = hits_.at(at_++);
    if (IsValidFolder(db, id)) return id;
  }
  m_bNewSearch = true;
  return std::nullopt;
}

}  // namespace folders
