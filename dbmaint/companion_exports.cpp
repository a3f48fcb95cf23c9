// The exports of the companion library: its texts and the compaction
// worker shared with the resource library.

#include <QString>
#include <algorithm>
#include <cstring>
#include <string>

#include "dbmaint/companion.h"
#include "dbmaint/companion_texts.h"
#include "resourcelib/database_worker.h"
#include "resourcelib/library_log.h"
#include "resourcelib/library_pin.h"

namespace {

// Building a std::string from a null pointer is undefined, so null becomes the empty string here.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// Pins the library before the body can start the worker, then swallows exceptions, which must not
// cross the C interface. The exports return 0 even then; a compaction's outcome is read through
// GetThreadState.
template <typename F>
void guarded(F&& body) noexcept {
  trov5wui::PinLibrary();
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

#define DBMAINT_EXPORT extern "C" __attribute__((visibility("default")))

DBMAINT_EXPORT int ResLoadString(int number, char16_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  const char* found = dbmaint::CompanionText(number);
  // A capacity of 1 has room for the terminator alone, which is already written.
  if (!found || capacity < 2) return 0;
  const QString value = QString::fromUtf8(found);
  // Counts UTF-16 units and keeps one for the terminator: 28 units with capacity 4 copy 3.
  const int count = static_cast<int>(std::min<qsizetype>(value.size(), capacity - 1));
  std::memcpy(buffer, value.utf16(), sizeof(char16_t) * count);
  buffer[count] = 0;
  return count;
}

DBMAINT_EXPORT std::int32_t EnableLog(const char* path) {
  guarded([&] { trov5wui::SetLogFile(text(path)); });
  return 0;
}

DBMAINT_EXPORT std::int32_t Compact(const char* source, const char* destination,
                                    const char* password) {
  guarded(
      [&] { trov5wui::StartCompact(text(source), text(destination), ";PWD=" + text(password)); });
  return 0;
}

DBMAINT_EXPORT std::int32_t GetThreadState() {
  // Pins directly because guarded passes no value back.
  trov5wui::PinLibrary();
  return trov5wui::ThreadState();
}

DBMAINT_EXPORT std::int32_t DisableLog() {
  guarded([] { trov5wui::SetLogFile({}); });
  return 0;
}
