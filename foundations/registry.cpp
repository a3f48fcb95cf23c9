#include "foundations/registry.h"

#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Registry {
namespace {

// A text read offers this many bytes; longer data does not fit and reads as
// missing.
constexpr qsizetype kTextBufferBytes = 1024;

// How a value is kept in the settings file. A number is "dword:" and eight
// hex digits, as a .reg file writes it, so its kind survives a new process
// (QSettings hands every plain value back as a text). A text is kept as it
// stands, except that one which would look like a number or like an escaped
// text gets the prefix "sz:".
const QString kNumberPrefix = QStringLiteral("dword:");
const QString kTextPrefix = QStringLiteral("sz:");

// A value as the registry keeps it: its kind and its data bytes.
struct StoredValue {
  enum class Kind { Missing, Number, Text, Binary };
  Kind kind = Kind::Missing;
  QByteArray data;
};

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
      text.startsWith(kTextPrefix, Qt::CaseInsensitive)) {
    return kTextPrefix + text;
  }
  return text;
}

StoredValue decode(const QVariant& stored) {
  if (stored.metaType().id() == QMetaType::QByteArray) {
    return {StoredValue::Kind::Binary, stored.toByteArray()};
  }
  const QString text = stored.toString();
  static const QRegularExpression numberForm(QStringLiteral("^dword:[0-9a-f]{8}$"),
                                             QRegularExpression::CaseInsensitiveOption);
  if (numberForm.match(text).hasMatch()) {
    return {StoredValue::Kind::Number,
            numberBytes(text.mid(kNumberPrefix.size()).toUInt(nullptr, 16))};
  }
  const QString plain =
      text.startsWith(kTextPrefix, Qt::CaseInsensitive) ? text.mid(kTextPrefix.size()) : text;
  return {StoredValue::Kind::Text, plain.toUtf8() + '\0'};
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

// Keeps a settings object from writing its file on the next event loop
// pass after a change (its own way of gathering writes): a batch's object
// writes when the batch ends or is flushed, however often events are pumped
// meanwhile.
class HoldWrites : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::UpdateRequest;
  }
};

// The settings object of an open write batch; none outside one.
std::unique_ptr<QSettings> g_batchSettings;
std::unique_ptr<HoldWrites> g_batchHold;
int g_batchDepth = 0;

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

// Writes the settings file, past a lock a dead writer left empty.
void syncSettings(QSettings& settings) {
  ClearDeadWriterLock(settings.fileName());
  settings.sync();
}

std::unique_ptr<QSettings> openSettings() {
  auto settings = std::make_unique<QSettings>(QStringLiteral("Velmora"), QStringLiteral("Sortavo 5"));
  settings->setFallbacksEnabled(false);
  return settings;
}

// The settings key opened for one call: the program's own file only, never
// the organisation-wide or system-wide fallbacks. Inside a write batch the
// batch's settings object is used, so its writes wait for the batch's end.
class OpenKey {
 public:
  OpenKey() : own_(g_batchSettings ? nullptr : openSettings()),
              settings_(g_batchSettings ? *g_batchSettings : *own_) {}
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

  bool write(const QString& valueName, const QString& stored) {
    // Checked first: a write QSettings cannot save stays pending in its
    // process-wide cache and would read back as if stored.
    if (!settings_.isWritable()) return false;
    const QString existing = existingSpelling(settings_.childKeys(), valueName);
    settings_.setValue(existing.isEmpty() ? valueName : existing, stored);
    if (own_) syncSettings(settings_);
    return settings_.status() == QSettings::NoError;
  }

 private:
  std::unique_ptr<QSettings> own_;
  QSettings& settings_;
  int groups_ = 0;
};

StoredValue readValue(RootKey root, const QString& keyPath, const QString& valueName) {
  const auto subkeys = settingsSubkeys(root, keyPath);
  if (!subkeys || !usableValueName(valueName)) return {};
  OpenKey key;
  if (!key.enter(*subkeys, false)) return {};
  return key.read(valueName);
}

bool writeValue(RootKey root, const QString& keyPath, const QString& valueName,
                const QString& stored) {
  const auto subkeys = settingsSubkeys(root, keyPath);
  if (!subkeys || !usableValueName(valueName)) return false;
  OpenKey key;
  key.enter(*subkeys, true);
  return key.write(valueName, stored);
}

}  // namespace

long QueryDWORDValue(RootKey root, const QString& keyPath, const QString& valueName,
                     std::int32_t& value) {
  const StoredValue stored = readValue(root, keyPath, valueName);
  if (stored.kind == StoredValue::Kind::Missing) return kErrorFileNotFound;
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

bool ClearDeadWriterLock(const QString& settingsFile, qint64 deadAfterMs) {
  const QByteArray path = QFile::encodeName(settingsFile + QStringLiteral(".lock"));
  // Only a plain empty file is ours to judge; anything else, a link among
  // them, stays as QSettings handles it.
  const OpenedLock lock(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (lock.fd < 0) return false;
  struct stat seen {};
  if (::fstat(lock.fd, &seen) != 0 || !S_ISREG(seen.st_mode) || seen.st_size != 0) return false;

  // A live writer names itself in its lock at once, so an empty lock is
  // watched until it is `deadAfterMs` old, or for that long where its time
  // lies ahead of ours: no wait for a dead writer lasts longer than that.
  const auto watchStart = std::chrono::steady_clock::now();
  const auto watched = [&]() -> qint64 {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - watchStart)
        .count();
  };
  // The lock's time, while it is still the same empty file.
  const auto emptySince = [&]() -> std::optional<qint64> {
    struct stat now {};
    if (::lstat(path.constData(), &now) != 0 || now.st_dev != seen.st_dev ||
        now.st_ino != seen.st_ino || now.st_size != 0)
      return std::nullopt;
    return qint64{now.st_mtim.tv_sec} * 1000 + now.st_mtim.tv_nsec / 1000000;
  };
  for (;;) {
    const std::optional<qint64> since = emptySince();
    if (!since) return false;  // named, removed or replaced meanwhile
    const qint64 dead = std::max(QDateTime::currentMSecsSinceEpoch() - *since, watched());
    if (dead >= deadAfterMs) break;
    const qint64 pauseMs = std::clamp<qint64>(deadAfterMs - dead, 1, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  // A live writer holds a file lock on its lock file for as long as it
  // writes; the kernel drops a dead one's. A lock still held is never taken.
  if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) return false;
  return emptySince() && ::unlink(path.constData()) == 0;
}

bool Flush() {
  if (!g_batchSettings) return true;
  syncSettings(*g_batchSettings);
  return g_batchSettings->status() == QSettings::NoError;
}

WriteBatch::WriteBatch() {
  if (g_batchDepth++ == 0) {
    g_batchSettings = openSettings();
    g_batchHold = std::make_unique<HoldWrites>();
    g_batchSettings->installEventFilter(g_batchHold.get());
  }
}

WriteBatch::~WriteBatch() { end(); }

bool WriteBatch::end() {
  if (ended_) return ok_;
  ended_ = true;
  if (--g_batchDepth > 0) return ok_;
  syncSettings(*g_batchSettings);
  ok_ = g_batchSettings->status() == QSettings::NoError;
  g_batchSettings.reset();
  g_batchHold.reset();
  return ok_;
}

}  // namespace Registry
