#include "platform/dao/file_presence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "platform/dao/dao_error.h"

namespace dao::detail {
namespace {

// Well past SQLite's lock bytes (0x40000000 to 0x400001FF); locks there never
// touch SQLite's own.
constexpr off_t kPresenceByte = 0x40010000;

bool setLock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kPresenceByte;
  fl.l_len = 1;
  fl.l_pid = 0;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

struct FilePresence::Entry {
  std::pair<dev_t, ino_t> key;
  int fd = -1;
  bool writable = false;
  int shared = 0;
  int exclusive = 0;
  std::atomic<unsigned long long> changes{0};
};

namespace {

// Both live until the process is gone: a database still open in a
// program-wide value (made before the first open, so ended after these)
// closes through them while the process ends.
std::mutex& registryMutex() {
  static std::mutex& m = *new std::mutex;
  return m;
}

std::map<std::pair<dev_t, ino_t>, std::shared_ptr<FilePresence::Entry>>& registry() {
  static auto& r = *new std::map<std::pair<dev_t, ino_t>, std::shared_ptr<FilePresence::Entry>>;
  return r;
}

}  // namespace

std::unique_ptr<FilePresence> FilePresence::acquire(const QString& path, bool exclusive,
                                                    bool writeAccess) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0) {
    if (errno == ENOENT) throw DaoError::make(err::FileNotFound, path);
    if (errno == EACCES) throw DaoError::make(err::FileInUse, path);
    throw DaoError::make(err::InvalidPath, path);
  }
  if (!S_ISREG(st.st_mode)) throw DaoError::make(err::InvalidPath, path);

  std::lock_guard lock(registryMutex());
  const auto key = std::pair{st.st_dev, st.st_ino};
  auto& reg = registry();
  if (auto it = reg.find(key); it != reg.end()) {
    const auto& entry = it->second;
    if (entry->exclusive > 0 || exclusive) throw DaoError::heldElsewhere(err::FileInUse, path);
    if (writeAccess && !entry->writable) throw DaoError::make(err::FileInUse, path);
    ++entry->shared;
    return std::unique_ptr<FilePresence>(new FilePresence(entry, false));
  }

  // No descriptor of ours is open on this file, so opening and closing one
  // here cannot drop another connection's locks.
  auto entry = std::make_shared<Entry>();
  entry->key = key;
  entry->fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
  entry->writable = entry->fd >= 0;
  if (entry->fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    entry->fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
  }
  if (entry->fd < 0) {
    if (errno == ENOENT) throw DaoError::make(err::FileNotFound, path);
    if (errno == EACCES || errno == EPERM) throw DaoError::make(err::FileInUse, path);
    throw DaoError::make(err::DiskError, path);
  }
  struct stat opened {};
  const bool same =
      ::fstat(entry->fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
  // A read-only file can only carry a read lock; an exclusive read-only open
  // of it still keeps out every writer.
  const short type = exclusive && entry->writable ? F_WRLCK : F_RDLCK;
  if (!same || (writeAccess && !entry->writable)) {
    ::close(entry->fd);
    throw DaoError::make(err::FileInUse, path);
  }
  if (!setLock(entry->fd, type)) {
    ::close(entry->fd);
    throw DaoError::heldElsewhere(err::FileInUse, path);
  }
  if (exclusive) {
    entry->exclusive = 1;
  } else {
    entry->shared = 1;
  }
  reg.emplace(key, entry);
  return std::unique_ptr<FilePresence>(new FilePresence(std::move(entry), exclusive));
}

FilePresence::FilePresence(std::shared_ptr<Entry> entry, bool exclusive)
    : entry_(std::move(entry)), exclusive_(exclusive) {}

FilePresence::~FilePresence() {
  std::lock_guard lock(registryMutex());
  if (exclusive_) {
    --entry_->exclusive;
  } else {
    --entry_->shared;
  }
  if (entry_->exclusive == 0 && entry_->shared == 0) {
    ::close(entry_->fd);  // also drops the presence lock
    registry().erase(entry_->key);
  }
}

long long FilePresence::read(void* buffer, long long size, long long offset) const {
  const ssize_t n = ::pread(entry_->fd, buffer, size_t(size), off_t(offset));
  return n < 0 ? -1 : n;
}

long long FilePresence::fileSize() const {
  struct stat st {};
  return ::fstat(entry_->fd, &st) == 0 ? st.st_size : -1;
}

bool FilePresence::writable() const { return entry_->writable; }

unsigned long long FilePresence::changeCount() const { return entry_->changes.load(); }

void FilePresence::noteChange() { ++entry_->changes; }

}  // namespace dao::detail
