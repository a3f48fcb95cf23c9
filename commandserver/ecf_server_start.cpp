/*
 * Loads the command channel library by name, resolves its exports into one shared table and
 * registers the routine that passes channel events on to the command server. StartServer fills the
 * table that Channel() hands out read-only; until then its pointers are null. Events come in
 * through notificationEntry, then ServerNotification, then the server's Callback.
 */
#include "commandserver/ecf_server_start.h"

#include <QFile>
#include <memory>

#include "commandserver/ecf_host.h"
#include "commandserver/ecf_server_core.h"
#include "commandserver/ecf_state.h"
#include "commandserver/ecf_trace.h"
#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "platform/files/library_loader.h"

bool g_bEcfAllowUserClose = false;

namespace ECF {
namespace {

using SetLogFileFn = std::int32_t (*)(const char*);
using NotificationFn = std::int32_t (*)(std::int32_t);
using ListenFn = std::int32_t (*)(NotificationFn);

// The channel stays loaded for the rest of the run: its window and callback
// live in it.
std::unique_ptr<LoadedLibrary>& channel() {
  static std::unique_ptr<LoadedLibrary> library;
  return library;
}

ChannelExports& exports() {
  static ChannelExports functions;
  return functions;
}

// The function pointer given to the channel. An exception must not unwind into the library's
// frames, and under noexcept it would end the process, so it is swallowed here and 0 returned, as
// after a normal call.
std::int32_t notificationEntry(std::int32_t reason) noexcept {
  try {
    return ServerNotification(reason);
  } catch (...) {
    return 0;
  }
}

}  // namespace

QString LogFilePath() { return FileOperations::GetTempDir() + QStringLiteral("/ecf.log"); }

const ChannelExports& Channel() { return exports(); }

std::int32_t ServerNotification(std::int32_t reason) {
  Server().Callback(reason);
  return 0;
}

bool StartServer() {
  bool listening = false;
  const QByteArray log = QFile::encodeName(LogFilePath());
  const bool traced = StartTraceFile(LogFilePath());
  // A repeated start keeps the library already held and only looks its exports up again.
  if (!channel()) channel() = std::make_unique<LoadedLibrary>(QStringLiteral("trovecfc.dll"));
  LoadedLibrary& library = *channel();
  if (library.isLoaded()) {
    ChannelExports& f = exports();
    f.grant = library.function<trovecfc::PFN_ECFGrantRequest>("ECFGrantRequest");
    f.dequeue = library.function<trovecfc::PFN_ECFDequeue>("ECFDequeue");
    f.commandId = library.function<trovecfc::PFN_ECFGetCommandId>("ECFGetCommandId");
    f.arg = library.function<trovecfc::PFN_ECFGetCommandArg>("ECFGetCommandArg");
    f.reply = library.function<trovecfc::PFN_ECFReply>("ECFReply");
    f.disconnect = library.function<trovecfc::PFN_ECFDisconnect>("ECFDisconnect");
    // With the trace off the channel gets no file either.
    if (auto setLogFile = library.function<SetLogFileFn>("ECFSetLogFile"); setLogFile && traced)
      setLogFile(log.constData());
    Server();  // the timer exists before the first callback
    // Listening comes after the table is filled, so that a command can be fetched and answered
    // once events arrive. A missing export or a result other than 1 leaves the return value false.
    if (auto listen = library.function<ListenFn>("ECFListen"))
      listening = listen(&notificationEntry) == 1;
  } else {
    User::WriteLog(QStringLiteral("Failed to load library trovecfc.dll"),
                   true, LOG_ERROR);
  }
  // The resets below run even when the library failed to load.
  ClearSearchDescription();
  ResetScannerFlags(!CurrentHost().reader);
  g_bEcfSearchAllFolders = true;
  g_bEcfAllowUserClose = true;
  ResetIdList(g_alEcfOcrList);
  ResetIdList(g_alEcfPrintList);
  ResetIdList(g_alEcfMergeList);
  ResetIdList(g_alEcfSelectionList);
  return listening;
}

}  // namespace ECF
