#pragma once
// Whether the rollback journal beside a database file holds something SQLite
// would roll back: a journal with bytes whose head is not zeroed (SQLite
// zeroes the head of a journal it keeps after a commit in exclusive locking
// mode). A journal that cannot be read counts as live: nothing may be built
// on it.

#include <QString>

namespace dao {

enum class JournalLinks {
  Follow,  // the journal's name may be a link to it
  Refuse,  // only a regular file at the name counts; a link is none
};

bool JournalIsLive(const QString& databasePath, JournalLinks links);

}  // namespace dao
