#pragma once
// The exports of libtrovecfc.so, the server half of the external command
// channel. A host binds them by name at run time (the types below name their
// signatures) and calls every one of them on its user-interface thread,
// which must run a Qt event loop: the channel's window receives the
// client's messages there and calls the host's callback from inside them.

#include "platform/com/com_types.h"

#include <cstdint>

namespace trovecfc {

enum EcfCallbackReason : std::int32_t {
  ECF_CB_CONNECT = 0,  // a client asked to connect: answer with ECFGrantRequest
  ECF_CB_COMMAND = 1,  // a complete command text arrived: one more ECFDequeue is due
};

enum EcfReplyKind : std::int32_t {
  ECF_REPLY_BOOL = 1,  // VT_BOOL
  ECF_REPLY_STR = 2,   // VT_BSTR
  ECF_REPLY_ERR = 3,   // VT_I2 or VT_I4
  ECF_REPLY_NUM = 4,   // VT_I2 or VT_I4
};

// Result codes of the library itself.
enum EcfLibraryResult : std::int16_t {
  ECF_ERR_REPLYFORMAT = 5,  // reply kind and value type do not fit
  ECF_ERR_SYNTAX = 10,      // malformed command text
  ECF_ERR_QUEUEFULL = 17,   // 255 texts pending: the text is not kept
};

// The host's callback; it must only record the event and return, since the
// client waits inside its send until it does. The result is ignored.
using EcfCallback = std::int32_t (*)(std::int32_t reason);

}  // namespace trovecfc

extern "C" {
// Returns 1; the library appends its own trace lines to this file.
std::int32_t ECFSetLogFile(const char* path);
// Creates the hidden "ECF Server" window on the first call; every call
// replaces the callback. 1 when the window exists.
std::int32_t ECFListen(trovecfc::EcfCallback callback);
// Sends a reply text built from `kind` and `value` (the value stays the
// caller's) to the client window that sent the current command, or, for a
// command of unknown origin, to the client that connected last. 0 when
// there is no such client.
std::int32_t ECFReply(std::int32_t kind, com::VARIANT value);
// The client window that sent the current command (0: not known), for an
// answer given after later commands: see ECFReplyTo.
std::uint64_t ECFGetCommandClient();
// As ECFReply, to `client`, a value ECFGetCommandClient gave. A client
// that has gone gets nothing; the result is still 1.
std::int32_t ECFReplyTo(std::uint64_t client, std::int32_t kind, com::VARIANT value);
com::HRESULT DllCanUnloadNow();
// The oldest pending text becomes the current command. Returns 0.
std::int32_t ECFDequeue();
std::int32_t ECFGetCommandArgCnt();
// A new BSTR holding the bytes of argument `index` (empty when out of
// range); the caller frees it with SysFreeString.
com::BSTR ECFGetCommandArg(std::int32_t index);
std::int32_t ECFGetCommandId();
// 1 when no command is left to dequeue.
std::int32_t ECFQueueIsEmpty();
// 1 while the recorded client window exists.
std::int32_t ECFIsConnected();
// Destroys the window with its queue. Returns 1.
std::int32_t ECFDisconnect();
// Sends the grant to the client; non-zero `allowTimeout` bounds this and
// every later reply message by its time-out. 1 when delivered.
std::int32_t ECFGrantRequest(std::int32_t allowTimeout);
com::HRESULT DllGetClassObject(const com::GUID* clsid, const com::GUID* iid, void** object);
com::HRESULT DllRegisterServer();
}

namespace trovecfc {
using PFN_ECFSetLogFile = decltype(&ECFSetLogFile);
using PFN_ECFListen = decltype(&ECFListen);
using PFN_ECFReply = decltype(&ECFReply);
using PFN_ECFGetCommandClient = decltype(&ECFGetCommandClient);
using PFN_ECFReplyTo = decltype(&ECFReplyTo);
using PFN_ECFDequeue = decltype(&ECFDequeue);
using PFN_ECFGetCommandArgCnt = decltype(&ECFGetCommandArgCnt);
using PFN_ECFGetCommandArg = decltype(&ECFGetCommandArg);
using PFN_ECFGetCommandId = decltype(&ECFGetCommandId);
using PFN_ECFQueueIsEmpty = decltype(&ECFQueueIsEmpty);
using PFN_ECFIsConnected = decltype(&ECFIsConnected);
using PFN_ECFDisconnect = decltype(&ECFDisconnect);
using PFN_ECFGrantRequest = decltype(&ECFGrantRequest);
}  // namespace trovecfc
