#pragma once
// The page count of a multipage document: the highest Page among the
// follow-up rows ("MC" + head id) of its head, 1 when it has none.

#include <QHash>
#include <QList>
#include <cstdint>

namespace dao {
class Database;
}

namespace editing {

// 1 when the head has no follow-up rows, and on any database error.
std::int32_t GetMaxPage(dao::Database& db, std::int32_t nMPId);

// GetMaxPage for many heads at once, with one pass over the table per
// 5,000 heads instead of one per head (Template1 has no index). Every head
// asked for is in the result.
QHash<std::int32_t, std::int32_t> GetMaxPages(dao::Database& db, const QList<std::int32_t>& heads);

}  // namespace editing
