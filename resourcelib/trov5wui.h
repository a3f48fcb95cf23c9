#pragma once
// The resource and service library trov5wui (libtrov5wui.so), as the programs
// reach it. The programs load it by name ("trov5wui.dll", found beside the
// program first) and look these functions up by name. Strings cross as
// UTF-8; a null string counts as empty.
//
// Life cycle: a fresh load has thread state 0 and no log file. The text and
// picture readers keep no state and leave the library free to unload; once
// any of the service functions below (Compact to DllRegisterServer) has been
// called, the library pins itself and stays loaded until the process ends,
// so no worker's code is ever unloaded under it.
//
// Texts: ResLoadString copies the text of a number into the caller's buffer
// as UTF-16, like a string-table read: at most capacity - 1 code units,
// always terminated; the result is the count copied, 0 when the number has no
// text (or the buffer has no room). User-interface texts are 101-1216, the
// imaging control's error texts 20000-20315.
//
// Pictures: ResLoadBitmap hands out the bytes of a BMP file (8 bits per pixel
// with a 256-colour palette); the bytes belong to the library and stay valid
// while it is loaded, so a caller copies them before freeing it. nullptr when
// the number has no picture.
//
// Version: VerQueryValue answers the version block as the Windows one is
// queried: "\VarFileInfo\Translation" gives the translation block name
// ("040904B0"), "\StringFileInfo\040904B0\FileVersion" gives "5, 0, 0, 4",
// and so on for the other text fields; nullptr for a name the block lacks.
//
// Compaction and repair: one operation at a time on a worker thread; the
// caller starts no operation while GetThreadState gives -1, and polls it.
// Log lines, each ended by CR LF on disk, when a log file is set:
//   "Compact: Executing thread <kernel thread id of the worker>"
//   "Compact: Done executing thread return value = <state>"
// ("Repair: ..." likewise). Both are in the file before the state leaves -1,
// so DisableLog right after the poll loses neither. A worker that cannot
// start gives state 3035 and the line
// "Compact: Unable to start thread return value = 3035".
//
// Mail: through xdg-email, looked for on PATH when the library is loaded;
// without it every send fails. Mails go one at a time; a send queues behind
// the one still running. xdg-email gets --utf8, --subject and --body when
// they are not empty, --attach per file in order and --to with the
// recipient when there is one. Log lines: "Mail: Executing thread <id>",
// "Mail: Open dialog..." (only when xdg-email is there) and
// "Mail: Sent: [<code>]", 0 when xdg-email handed the mail over, 2 when it
// failed or could not start; any code but 0 (also -1, no xdg-email) adds
// "E-mail kon niet worden verstuurd!\n\n MAPI code: <code>" without a line
// end of its own. Deleting attachments logs "Mail: Removing temporary
// files..." and one "Mail: Error: could not remove temp file!" per file
// that would not go. xdg-email returns once the compose window is handed
// over: it tells neither whether the mail was sent nor whether the user
// abandoned it or could not log on.

#include <cstdint>

#include "platform/com/com_types.h"

#ifdef __cplusplus
extern "C" {
#endif

int ResLoadString(int number, char16_t* buffer, int capacity);
const unsigned char* ResLoadBitmap(int number, int* size);
const char* VerQueryValue(const char* subBlock);

// Compacts source into the new file destination, passing connect (";PWD=..."
// of the source) as given. Returns 0 at once; the outcome is GetThreadState.
std::int32_t Compact(const char* source, const char* destination, const char* connect);
// Repairs path in place; connect is not needed and not used. Returns 0.
std::int32_t Repair(const char* path, const char* connect);
// -1 while a compaction or repair runs, 0 after success (and in a fresh
// load), else the database layer's error number (3024 missing file, 3031
// wrong password, 3044 bad path, 3049 damaged, 3051 in use, 3204
// destination exists, 3343 not a database of ours, ...).
std::int32_t GetThreadState();
// Sets the log file; a path under 2 characters writes nothing. Returns 0.
std::int32_t EnableLog(const char* path);
// No log file from now on; no line goes to the old one after this returns.
std::int32_t DisableLog();
// Sends the attachments collected so far and empties the list; the mail
// program's compose window opens with the recipient (trimmed), subject and
// body. deleteAfter non-zero: the attachment files are deleted, at once when
// the mail could not be handed over, at the end of the process when it was.
// Returns 0 at once; the outcome shows only in the log.
std::int32_t MailSend(const char* recipient, const char* subject, const char* body,
                      std::int32_t deleteAfter);
// Appends a file path to the attachments of the next mail. Returns 0.
std::int32_t MailAttach(const char* path);
// Empties the attachment list. Returns 0.
std::int32_t MailClearAttach();

// The standard entry points of an in-process component server; the library
// offers no class: DllGetClassObject sets *object to null and gives
// CLASS_E_CLASSNOTAVAILABLE, DllRegisterServer registers nothing (S_OK),
// DllCanUnloadNow answers S_FALSE (the library is pinned by then).
com::HRESULT DllGetClassObject(const com::GUID* clsid, const com::GUID* iid, void** object);
com::HRESULT DllCanUnloadNow();
com::HRESULT DllRegisterServer();

#ifdef __cplusplus
}
#endif

using Trov5wuiLoadStringFn = int (*)(int, char16_t*, int);
using Trov5wuiLoadBitmapFn = const unsigned char* (*)(int, int*);
using VerQueryValueFn = const char* (*)(const char*);
using CompactFn = decltype(&Compact);
using RepairFn = decltype(&Repair);
using GetThreadStateFn = decltype(&GetThreadState);
using EnableLogFn = decltype(&EnableLog);
using DisableLogFn = decltype(&DisableLog);
using MailSendFn = decltype(&MailSend);
using MailAttachFn = decltype(&MailAttach);
using MailClearAttachFn = decltype(&MailClearAttach);
