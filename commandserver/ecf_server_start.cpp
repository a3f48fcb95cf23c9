#include "commandserver/ecf_server_start.h"

#include <QFile>
#include <memory>

#include <unistd.h>

#include "foundations/file_operations.h"
#include "foundations/library_loader.h"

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

std::int32_t notificationEntry(std::int32_t reason) noexcept {
  try {
    return ServerNotification(reason);
  } catch (...) {
    return 0;
  }
}

}  // namespace

QString LogFilePath() { return FileOperations::GetTempDir() + QStringLiteral("/ecf.log"); }

std::int32_t ServerNotification(std::int32_t) { return 0; }

bool StartServer() {
  bool listening = false;
  const QByteArray log = QFile::encodeName(LogFilePath());
  ::unlink(log.constData());
  if (!channel()) channel() = std::make_unique<LoadedLibrary>(QStringLiteral("trovecfc.dll"));
  if (channel()->isLoaded()) {
    if (auto setLogFile = channel()->function<SetLogFileFn>("ECFSetLogFile"))
      setLogFile(log.constData());
    if (auto listen = channel()->function<ListenFn>("ECFListen"))
      listening = listen(&notificationEntry) == 1;
  }
  g_bEcfAllowUserClose = true;
  return listening;
}

}  // namespace ECF
