// The service functions of the resource library: compaction, repair, the
// log switch, mail and the component-server entry points. Every one pins
// the library first; no exception leaves an export.

#include <string>

#include "resourcelib/database_worker.h"
#include "resourcelib/library_log.h"
#include "resourcelib/library_pin.h"
#include "resourcelib/mail_service.h"
#include "resourcelib/trov5wui.h"

namespace {

// Turns C calls into calls of the worker, log and mail services. Each string is copied into a
// std::string first, with null becoming empty, so a caller may free its own once the call returns.
// The 0 that most exports return says nothing about success; results show in GetThreadState or the
// log.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// Copying the strings can itself throw, so that happens inside body, where the exception is
// swallowed.
template <typename F>
void guarded(F&& body) noexcept {
  trov5wui::PinLibrary();
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

#define TROV5WUI_EXPORT extern "C" __attribute__((visibility("default")))

TROV5WUI_EXPORT std::int32_t Compact(const char* source, const char* destination,
                                     const char* connect) {
  guarded([&] { trov5wui::StartCompact(text(source), text(destination), text(connect)); });
  return 0;
}

// The second argument is accepted and ignored.
TROV5WUI_EXPORT std::int32_t Repair(const char* path, const char*) {
  guarded([&] { trov5wui::StartRepair(text(path)); });
  return 0;
}

TROV5WUI_EXPORT std::int32_t GetThreadState() {
  trov5wui::PinLibrary();
  return trov5wui::ThreadState();
}

TROV5WUI_EXPORT std::int32_t EnableLog(const char* path) {
  guarded([&] { trov5wui::SetLogFile(text(path)); });
  return 0;
}

// An empty path switches the log off; EnableLog with null makes the same call.
TROV5WUI_EXPORT std::int32_t DisableLog() {
  guarded([] { trov5wui::SetLogFile({}); });
  return 0;
}

TROV5WUI_EXPORT std::int32_t MailSend(const char* recipient, const char* subject, const char* body,
                                      std::int32_t deleteAfter) {
  guarded(
      [&] { trov5wui::SendMail(text(recipient), text(subject), text(body), deleteAfter != 0); });
  return 0;
}

TROV5WUI_EXPORT std::int32_t MailAttach(const char* path) {
  guarded([&] { trov5wui::AttachMailFile(text(path)); });
  return 0;
}

TROV5WUI_EXPORT std::int32_t MailClearAttach() {
  guarded([] { trov5wui::ClearMailAttachments(); });
  return 0;
}

// The caller's pointer is cleared, so it never keeps a stale object after the refusal.
TROV5WUI_EXPORT com::HRESULT DllGetClassObject(const com::GUID*, const com::GUID*, void** object) {
  trov5wui::PinLibrary();
  if (object) *object = nullptr;
  return com::CLASS_E_CLASSNOTAVAILABLE;
}

// S_FALSE tells the host to keep the library loaded, which agrees with the pin.
TROV5WUI_EXPORT com::HRESULT DllCanUnloadNow() {
  trov5wui::PinLibrary();
  return com::S_FALSE;
}

// Reports success without registering anything.
TROV5WUI_EXPORT com::HRESULT DllRegisterServer() {
  trov5wui::PinLibrary();
  return com::S_OK;
}
