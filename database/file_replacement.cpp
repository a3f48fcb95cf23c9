/*
 * Swaps a file's content through a flushed temporary copy and a rename, and deals with the SQLite
 * journals that could spoil the result. ReplaceFileWith resolves links, compares the stamp,
 * copies, flushes, then checks stamp and journal again just before the rename. A failure up to and
 * including the rename removes the temporary file and returns a reason. SettleJournal and
 * RemoveOrphanJournal are separate steps for callers; the replacement itself only refuses when it
 * finds a live journal.
 */
#include "database/file_replacement.h"

#include "database/step_hook.h"
#include "platform/dao/journal_head.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace archive {
namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Reads errno, so it must run before another system call can overwrite it. In fail(lastError(...))
// the argument is evaluated first, ahead of the close and unlink inside fail.
QString lastError(const char* what) {
  return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Closes a descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and tells whether the close reported a write failure.
  bool close() {
    const int fd = fd_;
    // Forgetting the number before closing keeps the destructor, or a second close(), from closing
    // a descriptor that has since been reused.
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool syncFolder(const QString& folder) {
  Fd dir(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.valid() && ::fsync(dir.get()) == 0;
}

// write may take fewer bytes than it was given, so the loop goes on from where it stopped. On
// false, errno still holds the cause for lastError.
bool writeAll(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// The real file a path names, every link in it resolved; "" when it cannot be
// resolved (missing, a loop).
QString realFile(const QString& path) {
  char* resolved = ::realpath(native(path).constData(), nullptr);
  if (resolved == nullptr) return {};
  const QString real = QFile::decodeName(resolved);
  std::free(resolved);
  return real;
}

}  // namespace

std::optional<FileStamp> StampOf(const QString& path) {
  struct stat st {};
  if (path.isEmpty() || ::stat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  FileStamp stamp;
  stamp.size = st.st_size;
  // Seconds and nanoseconds are joined into one number, so 5 s and 20 ns give 5000000020 and two
  // writes within the same second can still differ.
  stamp.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.inode = st.st_ino;
  return stamp;
}

QString ReplacementTempPath(const QString& databasePath) { return databasePath + QStringLiteral(".$$$"); }

QString JournalPath(const QString& databasePath) { return databasePath + QStringLiteral("-journal"); }

bool HasLiveJournal(const QString& databasePath) {
  return !databasePath.isEmpty() && dao::JournalIsLive(databasePath, dao::JournalLinks::Refuse);
}

bool SettleJournal(const QString& databasePath) {
  if (!HasLiveJournal(databasePath)) return true;
  struct stat st {};
  if (::lstat(native(databasePath).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(native(databasePath).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 4000);
    // The first read takes the shared lock, and with it SQLite rolls back a
    // journal no writer holds.
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  }
  // Closing is needed after a failed open too, since SQLite usually hands out a handle even then.
  // Errors of the open and the read are not looked at; the journal check below decides the result.
  sqlite3_close(db);
  return !HasLiveJournal(databasePath);
}

bool RemoveOrphanJournal(const QString& databasePath) {
  if (databasePath.isEmpty()) return false;
  struct stat st {};
  // lstat sees the link itself, so even a link leading nowhere counts as something bearing the
  // name, and its journal stays.
  if (::lstat(native(databasePath).constData(), &st) == 0) return false;
  const QByteArray journal = native(JournalPath(databasePath));
  if (::lstat(journal.constData(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(journal.constData()) == 0;
}

bool RemoveLeftoverReplacement(const QString& databasePath) {
  if (databasePath.isEmpty()) return false;
  const QByteArray temp = native(ReplacementTempPath(databasePath));
  struct stat st {};
  if (::lstat(temp.constData(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(temp.constData()) == 0;
}

std::optional<QString> ReplaceFileWith(const QString& databasePath, const QString& newFile,
                                       const std::optional<FileStamp>& expected) {
  // A file reached through a link is replaced where it really lies, in its
  // own folder; the link stays as it was and leads to the new bytes.
  const QString target = realFile(databasePath);
  if (target.isEmpty()) return QStringLiteral("the file is gone");
  // The temporary name is built from the resolved target, which puts it in the same folder: rename
  // cannot move a file across file systems.
  const QString tempPath = ReplacementTempPath(target);
  const QByteArray temp = native(tempPath);
  const QString folder = QFileInfo(target).absolutePath();

  struct stat original {};
  if (::lstat(native(target).constData(), &original) != 0 || !S_ISREG(original.st_mode))
    return QStringLiteral("the file is gone");
  if (expected && StampOf(target) != expected) return QStringLiteral("the file was changed meanwhile");

  Fd in(::open(native(newFile).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat source {};
  if (!in.valid() || ::fstat(in.get(), &source) != 0 || !S_ISREG(source.st_mode))
    return lastError("open new file");

  // O_EXCL below fails on any existing name, so a leftover has to go first. A folder at that name
  // is not removed and makes the open fail.
  RemoveLeftoverReplacement(target);
  Fd out(::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                original.st_mode & 07777));
  if (!out.valid()) return lastError("create temporary file");
  auto fail = [&](const QString& why) -> std::optional<QString> {
    out.close();
    ::unlink(temp.constData());
    return why;
  };

  std::vector<char> buffer(1 << 20);
  std::int64_t copied = 0;
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(lastError("read new file"));
    }
    if (n == 0) break;
    if (!writeAll(out.get(), buffer.data(), n)) return fail(lastError("write temporary file"));
    copied += n;
  }
  struct stat written {};
  // The size taken at opening must match both the bytes read and the file written. A source of 100
  // bytes cut to 60 during the copy is caught here, as copied is then 60.
  if (::fstat(out.get(), &written) != 0 || written.st_size != source.st_size || copied != source.st_size)
    return fail(QStringLiteral("the copy is incomplete"));
  // The mode given to open is reduced by the process's umask: 0664 under 022 would come out as
  // 0644. Setting it again restores the original bits.
  if (::fchmod(out.get(), original.st_mode & 07777) != 0) return fail(lastError("set permissions"));
  // The data must reach the disk before the rename; otherwise a crash could leave the database's
  // name on a file with missing content.
  if (::fsync(out.get()) != 0) return fail(lastError("flush temporary file"));
  // After this the descriptor is already given up, so the close inside fail does nothing on later
  // errors.
  if (!out.close()) return fail(lastError("close temporary file"));
  if (!syncFolder(folder)) return fail(lastError("flush folder"));

  // Last look before the switch: a writer that came in meanwhile keeps its file.
  if (expected && StampOf(target) != expected) return fail(QStringLiteral("the file was changed meanwhile"));
  if (HasLiveJournal(target)) return fail(QStringLiteral("a journal of unfinished changes lies beside the file"));
  PassStep("replace: new bytes flushed beside the file");
  if (::rename(temp.constData(), native(target).constData()) != 0) return fail(lastError("rename"));
  PassStep("replace: renamed over the file");
  // The result is not passed on: the new bytes already bear the name, and a returned reason would
  // tell the caller that the old file is still there.
  syncFolder(folder);
  return std::nullopt;
}

}  // namespace archive
