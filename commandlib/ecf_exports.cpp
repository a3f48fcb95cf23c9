// The flat exports of libtrovecfc.so over the one server object. No
// exception leaves an export.

#include "commandlib/ecf_log.h"
#include "commandlib/ecf_reply_text.h"
#include "commandlib/ecf_server.h"
#include "commandlib/trovecfc.h"
#include "platform/com/bstr.h"

#include <memory>

namespace {

using trovecfc::CEcfServerDlg;

// The single server behind the exports. It exists from the first ECFListen until ECFDisconnect;
// without it, the other exports return fixed fallback values.
std::unique_ptr<CEcfServerDlg> g_pEcfServer;
trovecfc::EcfLog g_log;

// Runs an export's body; anything it throws becomes the export's failure
// value, as no exception may reach a caller in another language.
template <typename Result, typename Body>
Result guarded(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// Passes the length along, so zero bytes inside an argument survive and the bytes are not
// converted to wide characters.
com::BSTR newBytes(const std::string& bytes) {
  return com::SysAllocStringByteLen(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace

extern "C" {

// Returns 1 even if setting the path throws, so the result does not tell whether logging works. A
// null path is passed on as an empty one.
std::int32_t ECFSetLogFile(const char* path) {
  try {
    g_log.SetPath(path ? path : "");
  } catch (...) {
  }
  return 1;
}

// May be called again: an existing server is kept and only its callback is replaced. The
// environment settings are read only when a server is created, so changes to them take effect
// after ECFDisconnect and a new call.
std::int32_t ECFListen(trovecfc::EcfCallback callback) {
  try {
    if (!g_pEcfServer) {
      g_pEcfServer = std::make_unique<CEcfServerDlg>(trovecfc::SettingsFromEnvironment(), &g_log);
    }
    g_pEcfServer->CreateServerWindow();
    g_pEcfServer->SetCallback(callback);
    return g_pEcfServer->handle() != 0 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// The reply text is formatted inside the try block too, so a value that makes formatting throw
// gives 0 and sends nothing.
std::int32_t ECFReply(std::int32_t kind, com::VARIANT value) {
  if (!g_pEcfServer) return 0;
  try {
    return g_pEcfServer->SendReply(trovecfc::FormatReplyText(kind, value));
  } catch (...) {
    return 0;
  }
}

std::uint64_t ECFGetCommandClient() {
  return guarded<std::uint64_t>(0, [] { return g_pEcfServer ? g_pEcfServer->CommandClient() : 0; });
}

std::int32_t ECFReplyTo(std::uint64_t client, std::int32_t kind, com::VARIANT value) {
  if (!g_pEcfServer) return 0;
  try {
    return g_pEcfServer->SendReplyTo(client, trovecfc::FormatReplyText(kind, value));
  } catch (...) {
    return 0;
  }
}

// Asks COM to keep the library loaded while the server exists.
com::HRESULT DllCanUnloadNow() { return g_pEcfServer ? com::S_FALSE : com::S_OK; }

// Returns 0 whether or not there was an entry; ECFQueueIsEmpty tells the two apart beforehand,
// since a rejected text also dequeues as id 0.
std::int32_t ECFDequeue() {
  return guarded<std::int32_t>(0, [] {
    if (g_pEcfServer) g_pEcfServer->queue().DequeueCommand();
    return 0;
  });
}

std::int32_t ECFGetCommandArgCnt() {
  return guarded<std::int32_t>(0, [] { return g_pEcfServer ? g_pEcfServer->queue().ArgCount() : 0; });
}

com::BSTR ECFGetCommandArg(std::int32_t index) {
  // Does not use guarded, whose failure value is built before the body runs and would allocate a
  // second string on every call.
  try {
    return newBytes(g_pEcfServer ? g_pEcfServer->queue().GetCommandArgument(index) : "");
  } catch (...) {
    return newBytes("");
  }
}

std::int32_t ECFGetCommandId() {
  return guarded<std::int32_t>(0, [] { return g_pEcfServer ? g_pEcfServer->queue().CommandId() : 0; });
}

std::int32_t ECFQueueIsEmpty() {
  // Here the failure value is 1, so that a host looping until the queue is empty stops when there
  // is no server or the check throws.
  return guarded<std::int32_t>(1, [] { return !g_pEcfServer || g_pEcfServer->queue().IsEmpty(); });
}

std::int32_t ECFIsConnected() {
  return guarded<std::int32_t>(0, [] { return g_pEcfServer && g_pEcfServer->ClientExists(); });
}

std::int32_t ECFDisconnect() {
  return guarded<std::int32_t>(1, [] {
    if (g_pEcfServer) {
      // The command getters fall back to their empty values from here on, so a host must read the
      // current command's arguments before disconnecting.
      g_pEcfServer.reset();
      g_log.Write("Disconnected");
    }
    return 1;
  });
}

std::int32_t ECFGrantRequest(std::int32_t allowTimeout) {
  if (!g_pEcfServer) return 0;
  try {
    return g_pEcfServer->GrantRequest(allowTimeout != 0);
  } catch (...) {
    return 0;
  }
}

com::HRESULT DllGetClassObject(const com::GUID*, const com::GUID*, void** object) {
  // The out pointer is cleared even though the call fails, as COM callers expect.
  if (object) *object = nullptr;
  return com::CLASS_E_CLASSNOTAVAILABLE;
}

com::HRESULT DllRegisterServer() { return com::S_OK; }

}  // extern "C"
