/*
 * Judges a rollback journal in steps: its name must resolve, it must hold bytes, and only a first
 * byte read as zero then clears it.
 */
#include "platform/dao/journal_head.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace dao {

bool JournalIsLive(const QString& databasePath, JournalLinks links) {
  const QByteArray journal = QFile::encodeName(databasePath + QStringLiteral("-journal"));
  const bool follow = links == JournalLinks::Follow;
  struct stat st {};
  if ((follow ? ::stat(journal.constData(), &st) : ::lstat(journal.constData(), &st)) != 0)
    return false;
  if (st.st_size == 0 || (!follow && !S_ISREG(st.st_mode))) return false;
  // O_NOFOLLOW matters although lstat already looked: a link put there since makes the open fail,
  // which counts as live.
  const int fd = ::open(journal.constData(), O_RDONLY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  char first = 0;
  const bool read = fd >= 0 && ::pread(fd, &first, 1, 0) == 1;
  if (fd >= 0) ::close(fd);
  return !read || first != 0;
}

}  // namespace dao
