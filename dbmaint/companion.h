#pragma once
// The maintenance tool's companion library "dbmaint.dll" (libdbmaint.so, in
// the program folder), as the tool reaches it: loaded by name, functions
// looked up by name, strings as UTF-8 (a null string counts as empty).
//
// Texts: ResLoadString copies the text of a number into the caller's buffer
// as UTF-16, like a string-table read: at most capacity - 1 code units,
// always terminated; the result is the count copied, 0 when the number has
// no text. The texts hold "%s" for each argument their callers pass and "%n"
// for a line break (filled by Lanuage::FormatText). Reading a text keeps no
// state: the library may be freed after every text.
//
// Compaction: EnableLog, Compact, GetThreadState and DisableLog are the
// resource library's worker (resourcelib/database_worker.h) with a bare
// password: Compact hands the layer ";PWD=" + password. One compaction at a
// time; GetThreadState is -1 while it runs, then 0 or the database layer's
// error number (3035 when no thread could be started; 0 in a fresh load).
// The first call of any of these four pins the library until the process
// ends, so the worker's code is never unloaded under it. None needs a Qt
// application object. No exception leaves an export.

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

int ResLoadString(int number, char16_t* buffer, int capacity);
std::int32_t EnableLog(const char* path);
std::int32_t Compact(const char* source, const char* destination, const char* password);
std::int32_t GetThreadState();
std::int32_t DisableLog();

#ifdef __cplusplus
}
#endif

namespace dbmaint {

using LoadStringFn = int (*)(int, char16_t*, int);
using EnableLogFn = std::int32_t (*)(const char*);
using CompactFn = std::int32_t (*)(const char*, const char*, const char*);
using GetThreadStateFn = std::int32_t (*)();
using DisableLogFn = std::int32_t (*)();

// The library's name as the tool loads it.
inline constexpr const char* kCompanionLibrary = "dbmaint.dll";

}  // namespace dbmaint
