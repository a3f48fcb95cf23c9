#pragma once
// The destination chooser's folder search: one hit per call of next(), the
// folders whose name contains the search text as the database compares names
// (blind to case). The text is bound as a parameter and matched literally:
// quotes, "*", "?", "#", "%" and "[" are plain characters. An empty text
// matches every folder with a non-empty name.

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace dao {
class Database;
}

namespace folders {

// The ids of every matching folder, in the database's order. Throws
// dao::DaoError.
QList<std::int32_t> FindFoldersContaining(dao::Database& db, const QString& text);

// The LIKE pattern "*" + text + "*" with the wildcards of text made literal.
QString ContainsPattern(const QString& text);

class DestinationFolderSearch {
 public:
  // A changed text starts the search over at its first hit.
  void setText(const QString& text);
  // The next hit, starting over with a fresh query after a new text or after
  // the end. nullopt at the end of the hits (the chooser then says it has
  // finished); a hit whose folder has gone since the query is skipped.
  // Throws dao::DaoError when the query fails.
  std::optional<std::int32_t> next(dao::Database& db);
  bool isNewSearch() const { return m_bNewSearch; }

 private:
  QString text_;
  bool m_bNewSearch = true;
  QList<std::int32_t> hits_;
  qsizetype at_ = 0;
};

}  // namespace folders
