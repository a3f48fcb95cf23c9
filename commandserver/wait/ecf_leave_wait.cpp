#include "commandserver/wait/ecf_leave_wait.h"

#include <memory>

#include "commandlib/trovecfc.h"
#include "foundations/log_writer.h"
#include "platform/com/variant.h"
#include "platform/files/library_loader.h"

namespace ECF {

void LeaveWaitState(int answer) {
  User::WriteLog(QStringLiteral("ECF: Leaving waitstate"), true, LOG_NOTICE);
  // The channel is loaded once for the run, as the command server loads it;
  // the same library instance holds the client's connection.
  static const auto channel = std::make_unique<LoadedLibrary>(QStringLiteral("trovecfc.dll"));
  if (!channel->isLoaded()) return;
  if (auto reply = channel->function<trovecfc::PFN_ECFReply>("ECFReply"))
    reply(trovecfc::ECF_REPLY_NUM, com::MakeI4(answer));
}

}  // namespace ECF
