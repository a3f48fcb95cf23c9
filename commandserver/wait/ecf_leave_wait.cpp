#include "commandserver/wait/ecf_leave_wait.h"

#include <cstdint>
#include <memory>

#include "commandlib/trovecfc.h"
#include "foundations/log_writer.h"
#include "platform/com/variant.h"
#include "platform/files/library_loader.h"

namespace ECF {
namespace {

// The channel is loaded once for the run, as the command server loads it;
// the same library instance holds the clients' connections.
LoadedLibrary& channel() {
  static const auto library = std::make_unique<LoadedLibrary>(QStringLiteral("trovecfc.dll"));
  return *library;
}

// 0 until a request noted its client; the library then answers the client
// that connected last.
std::uint64_t g_waitingClient = 0;

}  // namespace

void NoteWaitingClient() {
  if (!channel().isLoaded()) return;
  if (auto client = channel().function<trovecfc::PFN_ECFGetCommandClient>("ECFGetCommandClient"))
    g_waitingClient = client();
}

void LeaveWaitState(int answer) {
  User::WriteLog(QStringLiteral("ECF: Leaving waitstate"), true, LOG_NOTICE);
  if (!channel().isLoaded()) return;
  const std::uint64_t client = g_waitingClient;
  g_waitingClient = 0;
  if (auto reply = channel().function<trovecfc::PFN_ECFReplyTo>("ECFReplyTo"))
    reply(client, trovecfc::ECF_REPLY_NUM, com::MakeI4(answer));
}

}  // namespace ECF
