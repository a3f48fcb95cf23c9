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
// - except that a plain decimal number written into the file by hand
//   ("LogLevel=1") reads as that number, and as its text when a text is
//   read (the layer itself stores a number as "dword:00000001" and keeps its
//   own texts of that form apart);
// - a number that reads -32768 and a text that reads empty count as missing;
//   the readers with a default then write the default;
// - a text of 1024 bytes (UTF-8) or more reads as missing.
//
// User-interface thread only; each call opens the settings, works and closes
// them again. No call raises: reads give the missing marker, writes report
// through their result. A write that a settings lock keeps out fails after
// a short wait (see MakeWayForWrite) and says so in the log; so does one
// the file cannot take (a read-only folder, a full disk), with the reason.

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
// whether every write of the batch reached the file. Batches nest: the outermost
// writes. A process that ends inside a batch (exit()) writes what it
// gathered as it ends. User-interface thread only.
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

// Removes the lock file a settings writer that is gone left beside
// `settingsFile`: a plain file that no process holds a file lock on (a live
// writer holds one for as long as it writes; the kernel drops a dead one's),
// whatever it names: the process it names may be gone, or its number reused
// by a live program that is not writing. An empty lock younger than
// `deadAfterMs` is watched until it is that old first (for that long at
// most), since a writer makes its lock a moment before it takes the file
// lock and names itself; one that changes meanwhile is left for the next
// look. A link, a folder, anything else that is not a plain file and one
// that cannot be opened are never touched. True when it removed one. In a
// program asked to end, the watch lasts two seconds at most.
bool ClearDeadWriterLock(const QString& settingsFile, qint64 deadAfterMs = 2000);

// Makes way for a write of `settingsFile`: true once no lock stands beside
// it, a dead writer's being cleared (ClearDeadWriterLock). False, with a line
// in the log, when the same lock still stands after `waitMs` (a live writer
// still at work, or a lock that cannot be cleared: a folder, a link, one
// that cannot be read), and at once when the same lock already outlasted a
// whole wait: a stuck lock costs one wait, not one for every write. Each
// lock is waited for on its own: a writer that takes its turn after the one
// waited for gets its own `waitMs`. A program asked to end waits as any
// write does, for two seconds a lock at most (a longer wait is cut there),
// so that its last settings survive other programs' writes of a moment;
// only a lock that cannot be cleared refuses its write at once.
// Each write of this layer runs it first, so that QSettings, which would
// wait for a lock without end, never finds one.
bool MakeWayForWrite(const QString& settingsFile, qint64 waitMs = 2000);

// Tells the lock waits how to know that the program has been asked to end
// (a termination signal came): a wait then lasts two seconds at most, and a
// lock that cannot be cleared fails its write at once, so that the program
// ends within moments. Until one is set, nothing is asked.
void SetEndRequestedCheck(bool (*endRequested)());

// Writes what an open batch has gathered so far, now: for a value that must
// be on disk before a risky step (the crash marker) or before the process
// ends. True when there was nothing to write or the file took it; writes it
// could not store are dropped either way.
bool Flush();

}  // namespace Registry
