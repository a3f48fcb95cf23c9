#pragma once
// Where a folder lies: its chain of ancestors and its location text.

#include <QList>
#include <QString>
#include <cstdint>

namespace dao {
class Database;
}

namespace folders {

struct FolderAncestry {
  // The folder itself first, then each parent up to the top-level folder;
  // holds 0 only when built for the top level.
  QList<std::int32_t> ids;
  // With text: "\A\B\C" for folder C in B in top-level A, "\" for the top
  // level. A chain that breaks off (a missing row, or a Parent that leads
  // back to a folder already met) keeps the names gathered so far, each
  // followed by "\", without the leading "\".
  QString location;
  bool complete = true;  // false when the chain broke off
};

// Walks Parent from folder f upwards. A Parent leading back to an id already
// met stops the walk with a red log line, as a missing row does, so a damaged
// database cannot make it loop. Database errors end the walk like a missing
// row; nothing is thrown.
FolderAncestry GetFolderAncestry(dao::Database& db, std::int32_t f, bool withText);

}  // namespace folders
