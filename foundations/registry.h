#pragma once
// Settings of the main program and the reader, kept as registry-style values:
// a root key, a backslash-separated key path and a value name, each value a
// 32-bit number or a text.
//
// Where the values live: HKEY_CURRENT_USER "Software\Velmora\Sortavo 5" and
// its subkeys are QSettings("Velmora", "Sortavo 5") and its groups (on Linux
// the INI file $XDG_CONFIG_HOME/Velmora/Sortavo 5.conf). Nothing else has a
// home here: any other key path or root key reads as missing and refuses
// writes, like a key that cannot be opened. The callers that read other roots
// take their values elsewhere instead: the processor line reads the kernel's
// cpuinfo (SysInfo), and component classes come from the registration store
// of the COM layer.
//
// Rules kept from the registry:
// - key and value names match without regard to case ("\OCR" and "\Ocr" are
//   one subkey); the first spelling written is kept;
// - a number and a text are different kinds of value; a number read from a
//   text value gives the text's first four bytes (UTF-8 and the closing NUL),
//   little-endian, and a text read from a number value gives the number's
//   four bytes up to the first NUL;
// - a number that reads -32768 and a text that reads empty count as missing;
//   the readers with a default then write the default;
// - a text of 1024 bytes (UTF-8) or more reads as missing.
//
// User-interface thread only; each call opens the settings, works and closes
// them again. No call raises or logs: reads give the missing marker, writes
// report through their result.

#include <QString>
#include <cstdint>

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine, Users };

inline constexpr RootKey HKEY_CLASSES_ROOT = RootKey::ClassesRoot;
inline constexpr RootKey HKEY_CURRENT_USER = RootKey::CurrentUser;
inline constexpr RootKey HKEY_LOCAL_MACHINE = RootKey::LocalMachine;
inline constexpr RootKey HKEY_USERS = RootKey::Users;

namespace Registry {

// The key of all settings, below HKEY_CURRENT_USER; subkeys append "\Ocr",
// "\Geometry", "\Debug", "\MRU".
inline constexpr char kSettingsKey[] = "Software\\Velmora\\Sortavo 5";

// A number read gives this when the value is missing.
inline constexpr std::int32_t kMissingNumber = -32768;

// Result codes of the two query steps, as the system gives them.
inline constexpr long kErrorFileNotFound = 2;  // no such key or value
inline constexpr long kErrorMoreData = 234;    // a text longer than the reader's buffer

// The readers' query steps: the result code (0 for success) and, on
// success, the number (up to four data bytes, little-endian, whatever the
// value's kind) or the text (up to its first NUL; one filling the whole
// 1024-byte buffer without a NUL reads as empty). `value` is left alone on
// failure. The key is the settings key opened for the call.
long QueryDWORDValue(RootKey root, const QString& keyPath, const QString& valueName,
                     std::int32_t& value);
long QueryStringValue(RootKey root, const QString& keyPath, const QString& valueName,
                      QString& value);

// The stored number, or kMissingNumber.
std::int32_t GetDWORD(RootKey root, const QString& keyPath, const QString& valueName);
// The stored number; when missing, `defaultValue`, written first (the
// write's outcome does not matter).
std::int32_t GetDWORDDefault(RootKey root, const QString& keyPath, const QString& valueName,
                             std::int32_t defaultValue);
// Writes a number, creating the key path; true when it was stored.
bool SetDWORD(RootKey root, const QString& keyPath, const QString& valueName, std::int32_t value);

// The stored text, or the empty text when missing.
QString GetString(RootKey root, const QString& keyPath, const QString& valueName);
// The stored text; when missing or empty, `defaultValue`, written first.
QString GetStringDefault(RootKey root, const QString& keyPath, const QString& valueName,
                         const QString& defaultValue);
// Writes a text, creating the key path; true when it was stored.
bool SetString(RootKey root, const QString& keyPath, const QString& valueName,
               const QString& value);

// Gathers the settings writes made while it lives into one write of the
// settings file at its end (start-up and shut-down write a few dozen
// values; each would rewrite the whole file). Reads inside see the writes.
// A write the file cannot take still answers false at once; end() answers
// whether the gathered writes reached the file. Batches nest: the outermost
// writes. User-interface thread only.
class WriteBatch {
 public:
  WriteBatch();
  ~WriteBatch();
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;
  bool end();

 private:
  bool ended_ = false;
  bool ok_ = true;
};

// Removes the lock file QSettings left beside `settingsFile` when a writer
// ended between making it and writing its name into it: nothing could tell
// that lock from a live one, so every later write would wait out the lock's
// half-minute stale time. An empty lock younger than `deadAfterMs` is
// watched until it is that old (for that long at most: a live writer names
// itself at once), then removed unless a live writer still holds it. Any
// other lock is left to QSettings. Each write of this layer runs it first.
// True when it removed one.
bool ClearDeadWriterLock(const QString& settingsFile, qint64 deadAfterMs = 2000);

// Writes what an open batch has gathered so far, now: for a value that must
// be on disk before a risky step (the crash marker) or before the process
// ends. True when there was nothing to write or the file took it.
bool Flush();


}  // namespace Registry
