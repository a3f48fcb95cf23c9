#pragma once
// The advanced search's SQL: one statement over Folders built from the
// criteria, every value bound, never pasted into the text. Typed wildcards
// (* ? # [..]) keep their meaning in the patterns; quotes are plain
// characters. The parent condition of each batch of a folder's subtree is
// appended as a list of bound ids.

#include <QList>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <vector>

#include "search/search_criteria.h"

namespace search {

// SQL with its bound values, numbered ?1, ?2, ... in the order of values.
struct SqlPart {
  QString sql;
  QVariantList values;
};

// The condition that every word of `text` occurs in `column` ("*word*"
// each, words cut at blanks and line breaks, quotes removed). A text
// without words asks only for a value: "column LIKE ?" with "**".
// Placeholders are numbered from firstParam.
SqlPart BuildWordsLike(const QString& column, const QString& text, int firstParam);

// The barcode's pattern: 0, O and o stand for any character.
QString BarcodePattern(const QString& barcode);

// The statement without the ORDER BY and without a parent condition.
struct SearchQuery {
  SqlPart where;          // SELECT ... FROM Folders WHERE ...
  bool withContent = false;  // Content selected for the barcode re-check
};
SearchQuery BuildSearchQuery(const SearchCriteria& criteria);

// The parent ids of each batch: the folder itself (when above 0) with the
// first 50 subfolders, then 50 at a time. Ids are kept once each, so a
// damaged tree that names a folder twice lists no row twice. Without a
// folder restriction there is one batch with no ids.
std::vector<QList<std::int32_t>> ParentBatches(bool thisFolder, std::int32_t folderId,
                                               const QList<std::int32_t>& subFolders);

// The whole statement of one batch: the query, "AND Parent IN (...)" when
// the batch has ids, and the order (folders first, then by name).
SqlPart BatchStatement(const SearchQuery& query, const QList<std::int32_t>& parents);

// The barcode re-check: the barcode occurs in text, blind to case, where a
// 0, O or o of the barcode stands for 0 or O. An empty barcode matches.
// matched, when given, gets the part of the text that matched.
bool MatchBarcode(const QString& text, const QString& barcode, QString* matched = nullptr);

}  // namespace search
