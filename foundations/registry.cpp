#include "foundations/registry.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundations/log_writer.h"
#include "foundations/settings_write_failure.h"

namespace Registry {
namespace {

// A text read offers this many bytes; longer data does not fit and reads as
// missing.
constexpr qsizetype kTextBufferBytes = 1024;

// How a value is kept in the settings file. A number is "dword:" and eight
// hex digits, as a .reg file writes it, so its kind survives a new process
// (QSettings hands every plain value back as a text). A text is kept as it
// stands, except that one which would look like a number (either form) or
// like an escaped text gets the prefix "sz:".
const QString kNumberPrefix = QStringLiteral("dword:");
const QString kTextPrefix = QStringLiteral("sz:");

// A value as the registry keeps it: its kind and its data bytes.
struct StoredValue {
  enum class Kind { Missing, Number, Text, Binary };
  Kind kind = Kind::Missing;
  QByteArray data;
  // What a plain decimal text written by hand stands for where a number is
  // read.
  std::optional<std::uint32_t> plainNumber;
};

// The number of a plain decimal text ("1", "-5"), as a user writes one into
// the file by hand; one that does not fit 32 bits is no number.
std::optional<std::uint32_t> plainDecimal(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^-?[0-9]+$"));
  if (!form.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qlonglong n = text.toLongLong(&ok, 10);
  if (!ok || n < std::numeric_limits<std::int32_t>::min() ||
      n > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

QByteArray numberBytes(std::uint32_t value) {
  QByteArray data(4, '\0');
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return data;
}

QString encodeNumber(std::int32_t value) {
  return kNumberPrefix +
         QStringLiteral("%1").arg(static_cast<std::uint32_t>(value), 8, 16, QChar('0'));
}

QString encodeText(const QString& text) {
  if (text.startsWith(kNumberPrefix, Qt::CaseInsensitive) ||
      text.startsWith(kTextPrefix, Qt::CaseInsensitive) || plainDecimal(text)) {
    return kTextPrefix + text;
  }
  return text;
}

StoredValue decode(const QVariant& stored) {
  if (stored.metaType().id() == QMetaType::QByteArray) {
    return {StoredValue::Kind::Binary, stored.toByteArray(), std::nullopt};
  }
  const QString text = stored.toString();
  static const QRegularExpression numberForm(QStringLiteral("^dword:[0-9a-f]{8}$"),
                                             QRegularExpression::CaseInsensitiveOption);
  if (numberForm.match(text).hasMatch()) {
    return {StoredValue::Kind::Number,
            numberBytes(text.mid(kNumberPrefix.size()).toUInt(nullptr, 16)), std::nullopt};
  }
  if (text.startsWith(kTextPrefix, Qt::CaseInsensitive)) {
    return {StoredValue::Kind::Text, text.mid(kTextPrefix.size()).toUtf8() + '\0', std::nullopt};
  }
  return {StoredValue::Kind::Text, text.toUtf8() + '\0', plainDecimal(text)};
}

// The groups below the settings key that `keyPath` names; nothing when the
// path lies elsewhere or holds a name QSettings cannot keep as a group.
std::optional<QStringList> settingsSubkeys(RootKey root, const QString& keyPath) {
  if (root != RootKey::CurrentUser) return std::nullopt;
  QStringList parts = keyPath.split('\\', Qt::SkipEmptyParts);
  const QStringList base = QString::fromLatin1(kSettingsKey).split('\\');
  if (parts.size() < base.size()) return std::nullopt;
  for (qsizetype i = 0; i < base.size(); ++i) {
    if (parts[i].compare(base[i], Qt::CaseInsensitive) != 0) return std::nullopt;
  }
  parts.remove(0, base.size());
  for (const QString& part : parts) {
    if (part.contains('/')) return std::nullopt;
  }
  return parts;
}

bool usableValueName(const QString& name) {
  return !name.isEmpty() && !name.contains('/') && !name.contains('\\');
}

// The existing spelling of `wanted` among `names`, compared without case.
QString existingSpelling(const QStringList& names, const QString& wanted) {
  for (const QString& name : names) {
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) return name;
  }
  return {};
}

// A write gathered by an open batch: where it goes and the value as stored.
struct PendingWrite {
  QStringList subkeys;
  QString valueName;
  QString stored;
};

// The open write batches: how deeply they nest and what they gathered. The
// gathered writes reach QSettings only when they are stored: a value set on
// a settings object that cannot be saved stays pending in QSettings'
// process-wide cache, and every settings object made after it would try to
// save it again and wait for the lock without end.
int g_batchDepth = 0;
std::vector<PendingWrite> g_gathered;
// A write of the open batches was refused or lost.
bool g_batchFailed = false;
// The log named a write the file refused to the open batches.
bool g_batchRefusalLogged = false;

bool (*g_endRequested)() = nullptr;

// The settings lock opened for a look at it; closing it drops the file lock
// taken on it.
class OpenedLock {
 public:
  explicit OpenedLock(int opened) : fd(opened) {}
  OpenedLock(const OpenedLock&) = delete;
  OpenedLock& operator=(const OpenedLock&) = delete;
  ~OpenedLock() {
    if (fd >= 0) ::close(fd);
  }
  const int fd;
};

bool endRequested() { return g_endRequested != nullptr && g_endRequested(); }

// The program's own file only, never the organisation-wide or system-wide
// fallbacks.
std::unique_ptr<QSettings> openSettings() {
  auto settings = std::make_unique<QSettings>(QStringLiteral("Velmora"), QStringLiteral("Sortavo 5"));
  settings->setFallbacksEnabled(false);
  return settings;
}

// The settings key opened for one call on `settings`.
class OpenKey {
 public:
  explicit OpenKey(QSettings& settings) : settings_(settings) {}
  ~OpenKey() {
    for (; groups_ > 0; --groups_) settings_.endGroup();
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  // Walks into the subkeys, matching existing names without case. With
  // `create` a missing subkey is entered under the caller's spelling;
  // without, a missing one ends the walk with false.
  bool enter(const QStringList& subkeys, bool create) {
    for (const QString& name : subkeys) {
      const QString existing = existingSpelling(settings_.childGroups(), name);
      if (existing.isEmpty() && !create) return false;
      settings_.beginGroup(existing.isEmpty() ? name : existing);
      ++groups_;
    }
    return true;
  }

  StoredValue read(const QString& valueName) {
    const QString existing = existingSpelling(settings_.childKeys(), valueName);
    if (existing.isEmpty()) return {};
    return decode(settings_.value(existing));
  }

  void set(const QString& valueName, const QString& stored) {
    const QString existing = existingSpelling(settings_.childKeys(), valueName);
    settings_.setValue(existing.isEmpty() ? valueName : existing, stored);
  }

 private:
  QSettings& settings_;
  int groups_ = 0;
};

bool sameSubkeys(const QStringList& a, const QStringList& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i].compare(b[i], Qt::CaseInsensitive) != 0) return false;
  }
  return true;
}

// A write the settings file refused, said in the log as a lock's refusal is.
bool refuseStore(const QString& settingsFile, const QString& reason) {
  User::WriteLog(QStringLiteral("Settings not saved: the settings file '%1' cannot be written: %2.")
                     .arg(settingsFile, reason),
                 true, LOG_ERROR);
  return false;
}

bool refuseStore(const QString& settingsFile) {
  return refuseStore(settingsFile, SettingsWriteFailure(settingsFile));
}

// The most the settings file can grow to with `writes`: a value's
// characters escaped, and a block to spare.
qint64 grownFileBytes(const QString& settingsFile, const std::vector<PendingWrite>& writes) {
  qint64 bytes = QFileInfo(settingsFile).size() + 4096;
  for (const PendingWrite& write : writes) {
    bytes += 16 + 6 * (write.subkeys.join(QLatin1Char('/')).size() + write.valueName.size() +
                       write.stored.size());
  }
  return bytes;
}

// Stores `writes` in the file in one write, once no lock stands in the way;
// nothing reaches QSettings otherwise.
bool store(const std::vector<PendingWrite>& writes) {
  if (writes.empty()) return true;
  const std::unique_ptr<QSettings> settings = openSettings();
  // Checked first: a write QSettings cannot save stays pending in its
  // process-wide cache and would read back as if stored.
  if (!settings->isWritable()) return refuseStore(settings->fileName());
  // QSettings would cut a file that does not fit short, and say nothing.
  if (const QString room = SettingsRoomFailure(settings->fileName(),
                                               grownFileBytes(settings->fileName(), writes));
      !room.isEmpty())
    return refuseStore(settings->fileName(), room);
  if (!MakeWayForWrite(settings->fileName())) return false;
  for (const PendingWrite& write : writes) {
    OpenKey key(*settings);
    key.enter(write.subkeys, true);
    key.set(write.valueName, write.stored);
  }
  settings->sync();
  if (settings->status() != QSettings::NoError) return refuseStore(settings->fileName());
  return true;
}

// Stores what the open batches gathered; what could not be stored is
// dropped, as a single write that fails is.
bool storeGathered() {
  const std::vector<PendingWrite> writes = std::exchange(g_gathered, {});
  return store(writes);
}

// A process ending inside a batch (exit(), as the display's loss ends it)
// stores what the batch gathered. Made once the first batch opens, after
// QSettings' own process-wide state, so it runs before that goes.
struct StoreGatheredAtExit {
  ~StoreGatheredAtExit() {
    if (g_batchDepth > 0) storeGathered();
  }
};

StoredValue readValue(RootKey root, const QString& keyPath, const QString& valueName) {
  const auto subkeys = settingsSubkeys(root, keyPath);
  if (!subkeys || !usableValueName(valueName)) return {};
  // An open batch's own writes first, the latest one.
  for (auto write = g_gathered.rbegin(); write != g_gathered.rend(); ++write) {
    if (sameSubkeys(write->subkeys, *subkeys) &&
        write->valueName.compare(valueName, Qt::CaseInsensitive) == 0)
      return decode(write->stored);
  }
  const std::unique_ptr<QSettings> settings = openSettings();
  OpenKey key(*settings);
  if (!key.enter(*subkeys, false)) return {};
  return key.read(valueName);
}

bool writeValue(RootKey root, const QString& keyPath, const QString& valueName,
                const QString& stored) {
  const auto subkeys = settingsSubkeys(root, keyPath);
  if (!subkeys || !usableValueName(valueName)) return false;
  PendingWrite write{*subkeys, valueName, stored};
  if (g_batchDepth == 0) return store({std::move(write)});
  // A file that cannot take the write refuses it at once, batch or not; the
  // log says so once for the batch.
  if (const std::unique_ptr<QSettings> settings = openSettings(); !settings->isWritable()) {
    if (!std::exchange(g_batchRefusalLogged, true)) refuseStore(settings->fileName());
    g_batchFailed = true;
    return false;
  }
  g_gathered.push_back(std::move(write));
  return true;
}

}  // namespace

long QueryDWORDValue(RootKey root, const QString& keyPath, const QString& valueName,
                     std::int32_t& value) {
  const StoredValue stored = readValue(root, keyPath, valueName);
  if (stored.kind == StoredValue::Kind::Missing) return kErrorFileNotFound;
  if (stored.plainNumber) {
    value = static_cast<std::int32_t>(*stored.plainNumber);
    return 0;
  }
  // Up to four data bytes, little-endian, whatever the value's kind.
  std::uint32_t number = 0;
  for (qsizetype i = 0; i < std::min<qsizetype>(4, stored.data.size()); ++i) {
    number |= static_cast<std::uint32_t>(static_cast<unsigned char>(stored.data[i])) << (8 * i);
  }
  value = static_cast<std::int32_t>(number);
  return 0;
}

long QueryStringValue(RootKey root, const QString& keyPath, const QString& valueName,
                      QString& value) {
  const StoredValue stored = readValue(root, keyPath, valueName);
  if (stored.kind == StoredValue::Kind::Missing) return kErrorFileNotFound;
  if (stored.data.size() > kTextBufferBytes) return kErrorMoreData;
  const qsizetype end = stored.data.indexOf('\0');
  // Data that fills the whole buffer without an end reads as empty.
  if (end < 0 && stored.data.size() == kTextBufferBytes) {
    value.clear();
  } else {
    value = QString::fromUtf8(end < 0 ? stored.data : stored.data.left(end));
  }
  return 0;
}

std::int32_t GetDWORD(RootKey root, const QString& keyPath, const QString& valueName) {
  std::int32_t value = 0;
  return QueryDWORDValue(root, keyPath, valueName, value) == 0 ? value : kMissingNumber;
}

std::int32_t GetDWORDDefault(RootKey root, const QString& keyPath, const QString& valueName,
                             std::int32_t defaultValue) {
  const std::int32_t stored = GetDWORD(root, keyPath, valueName);
  if (stored != kMissingNumber) return stored;
  SetDWORD(root, keyPath, valueName, defaultValue);
  return defaultValue;
}

bool SetDWORD(RootKey root, const QString& keyPath, const QString& valueName, std::int32_t value) {
  return writeValue(root, keyPath, valueName, encodeNumber(value));
}

QString GetString(RootKey root, const QString& keyPath, const QString& valueName) {
  QString value;
  return QueryStringValue(root, keyPath, valueName, value) == 0 ? value : QString();
}

QString GetStringDefault(RootKey root, const QString& keyPath, const QString& valueName,
                         const QString& defaultValue) {
  const QString stored = GetString(root, keyPath, valueName);
  if (!stored.isEmpty()) return stored;
  SetString(root, keyPath, valueName, defaultValue);
  return defaultValue;
}

bool SetString(RootKey root, const QString& keyPath, const QString& valueName,
               const QString& value) {
  return writeValue(root, keyPath, valueName, encodeText(value));
}

namespace {

using Clock = std::chrono::steady_clock;

// How long a write waits for a lock at most, also in a program that ends:
// a termination signal cuts only a longer wait short.
constexpr qint64 kWriteWaitMs = 2000;

// A lock the program may remove once no writer holds it: a plain file it
// can open. Anything else stands until someone else takes it away.
bool clearable(const QByteArray& path) {
  const OpenedLock lock(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat seen {};
  return lock.fd >= 0 && ::fstat(lock.fd, &seen) == 0 && S_ISREG(seen.st_mode);
}

// ClearDeadWriterLock, whose watch of an empty lock a program that ends
// gives up at `endingBound`.
bool clearDeadWriterLock(const QString& settingsFile, qint64 deadAfterMs,
                         Clock::time_point endingBound) {
  const QByteArray path = QFile::encodeName(settingsFile + QStringLiteral(".lock"));
  // Only a plain file is ours to judge; a link is never followed, and one
  // that cannot be opened cannot be told from a live writer's.
  const OpenedLock lock(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (lock.fd < 0) return false;
  struct stat seen {};
  if (::fstat(lock.fd, &seen) != 0 || !S_ISREG(seen.st_mode)) return false;

  // The lock's time, while the path still names the file looked at (and it
  // is still empty, when it was).
  const auto unchangedSince = [&]() -> std::optional<qint64> {
    struct stat now {};
    if (::lstat(path.constData(), &now) != 0 || now.st_dev != seen.st_dev ||
        now.st_ino != seen.st_ino || (seen.st_size == 0 && now.st_size != 0))
      return std::nullopt;
    return qint64{now.st_mtim.tv_sec} * 1000 + now.st_mtim.tv_nsec / 1000000;
  };
  if (seen.st_size == 0) {
    // A writer takes its file lock a moment after making its lock, so an
    // empty lock is watched until it is `deadAfterMs` old, or for that long
    // where its time lies ahead of ours: no wait for a dead writer lasts
    // longer than that.
    const auto watchStart = std::chrono::steady_clock::now();
    const auto watched = [&]() -> qint64 {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - watchStart)
          .count();
    };
    for (;;) {
      const std::optional<qint64> since = unchangedSince();
      if (!since) return false;  // named, removed or replaced meanwhile
      if (endRequested() && Clock::now() >= endingBound) return false;
      const qint64 dead = std::max(QDateTime::currentMSecsSinceEpoch() - *since, watched());
      if (dead >= deadAfterMs) break;
      const qint64 pauseMs = std::clamp<qint64>(deadAfterMs - dead, 1, 50);
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
  }
  // A live writer holds a file lock on its lock file for as long as it
  // writes; the kernel drops a dead one's. A lock still held is never taken,
  // whatever it names; one nobody holds is dead, whatever it names (the
  // process it names may be another one by now).
  if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) return false;
  return unchangedSince() && ::unlink(path.constData()) == 0;
}

// What stands at the lock's place: enough to tell a lock from a new one
// made there later.
struct LockIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  timespec changed{};
  bool operator==(const LockIdentity& other) const {
    return device == other.device && inode == other.inode && mode == other.mode &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

// Nothing when no lock stands there.
std::optional<LockIdentity> lockAt(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return LockIdentity{};  // something that cannot even be looked at
  }
  return LockIdentity{info.st_dev, info.st_ino, info.st_mode, info.st_ctim};
}

// The last lock that outlasted a whole wait, while it stands.
QByteArray g_stuckPath;
std::optional<LockIdentity> g_stuck;

constexpr char kStuck[] = "is held by another writer or cannot be cleared";

bool refuseWrite(const QString& lockPath, const char* why) {
  User::WriteLog(QStringLiteral("Settings not saved: the settings lock '%1' %2.")
                     .arg(lockPath, QString::fromLatin1(why)),
                 true, LOG_ERROR);
  return false;
}

}  // namespace

bool ClearDeadWriterLock(const QString& settingsFile, qint64 deadAfterMs) {
  return clearDeadWriterLock(settingsFile, deadAfterMs,
                             Clock::now() + std::chrono::milliseconds(kWriteWaitMs));
}

bool MakeWayForWrite(const QString& settingsFile, qint64 waitMs) {
  const QString lockPath = settingsFile + QStringLiteral(".lock");
  const QByteArray path = QFile::encodeName(lockPath);
  // Each lock is waited for on its own: once one writer is done, the next
  // writer's lock gets its own moments. Two programs ended together, one
  // behind another's write, would otherwise lose their last settings to the
  // time the first lock took.
  std::optional<LockIdentity> waitedFor;
  auto since = Clock::now();
  for (;;) {
    const std::optional<LockIdentity> standing = lockAt(path);
    if (!standing) {
      g_stuck.reset();
      return true;
    }
    if (!waitedFor || !(*waitedFor == *standing)) {
      waitedFor = standing;
      since = Clock::now();
    }
    const auto deadline = since + std::chrono::milliseconds(waitMs);
    // A program that ends still gives another program's write its moments.
    const auto endingBound = since + std::chrono::milliseconds(std::min(waitMs, kWriteWaitMs));
    if (clearDeadWriterLock(settingsFile, waitMs, endingBound)) continue;
    if (g_stuck && g_stuckPath == path && *g_stuck == *standing)
      return refuseWrite(lockPath, kStuck);
    const bool ending = endRequested();
    if (ending && !clearable(path)) {
      if (!lockAt(path)) continue;  // gone just now
      return refuseWrite(lockPath, "stands and the program is ending");
    }
    const auto now = Clock::now();
    if (now >= deadline || (ending && now >= endingBound)) {
      // Looked at again: the lock may have gone, or another writer's taken
      // its place, just now.
      const std::optional<LockIdentity> still = lockAt(path);
      if (!still) return true;
      if (!(*still == *standing)) continue;
      g_stuckPath = path;
      g_stuck = *still;
      return refuseWrite(lockPath, kStuck);
    }
    // A live writer is done within moments.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void SetEndRequestedCheck(bool (*check)()) { g_endRequested = check; }

bool Flush() {
  if (g_batchDepth == 0) return true;
  const bool stored = storeGathered();
  if (!stored) g_batchFailed = true;
  return stored;
}

WriteBatch::WriteBatch() {
  if (g_batchDepth++ == 0) {
    // QSettings' process-wide state exists before the guard is made.
    openSettings();
    static StoreGatheredAtExit storeAtExit;
  }
}

WriteBatch::~WriteBatch() { end(); }

bool WriteBatch::end() {
  if (ended_) return ok_;
  ended_ = true;
  if (--g_batchDepth > 0) return ok_;
  g_batchRefusalLogged = false;
  const bool stored = storeGathered();
  ok_ = !std::exchange(g_batchFailed, false) && stored;
  return ok_;
}

}  // namespace Registry
