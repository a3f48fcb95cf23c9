#pragma once
// Files the store writes from database contents: written in full under a
// fresh temporary name beside the destination, then renamed into place. An
// existing name, even a link planted there, is never opened or followed.

#include <QFile>
#include <QString>
#include <functional>

namespace database {

enum class Placement {
  Replace,    // whatever is at the name (a file, a link) is replaced
  NeverOver,  // an existing name fails with 58
};

// Calls write() on the new file and places it at `path`. Returns 0, or the
// run-time's file error: 58 the name is taken (NeverOver), 76 the folder is
// missing, 75 the file cannot be made or placed, 61 write() failed.
int writeNewFile(const QString& path, Placement placement,
                 const std::function<bool(QFile&)>& write);

}  // namespace database
