#include "foundations/app_help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "platform/ui/message_box.h"
#include "foundations/program_state/program_globals.h"

namespace AppHelp {

QString DefaultHelpFile() { return FileOperations::GetAppPath() + "/Help/sortavo5.chm"; }

void ShowHelp(QWidget* /*caller*/, const QString& /*topic*/) {
  if (g_bEcfMode) return;
  const QString file = g_sHelpFile.isEmpty() ? DefaultHelpFile() : g_sHelpFile;
  // A missing file is not handed on: the desktop would report it in its own
  // way, or not at all.
  if (QFileInfo(file).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(file))) return;
  User::WriteLog(QStringLiteral("Unable to display help: 0"), false, LOG_INFO);
  ui::MsgBox(QStringLiteral("Unable to display help!"), QMessageBox::Critical);
}

}  // namespace AppHelp
