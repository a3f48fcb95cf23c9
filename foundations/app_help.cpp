#include "foundations/app_help.h"

#include <QDir>
#include <QFileInfo>

#include "foundations/associated_program.h"
#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "platform/ui/message_box.h"
#include "foundations/program_state/program_globals.h"

namespace AppHelp {

QString DefaultHelpFile() { return FileOperations::GetAppPath() + "/Help/sortavo5/index.htm"; }

void ShowHelp(QWidget* /*caller*/, const QString& topic) {
  if (g_bEcfMode) return;
  const QString helpFile = g_sHelpFile.isEmpty() ? DefaultHelpFile() : g_sHelpFile;
  // Only a plain page name is a topic: nothing outside the help's folder.
  const QString page = QFileInfo(helpFile).dir().filePath(topic);
  const bool plainName = !topic.isEmpty() && !topic.contains('/') && !topic.startsWith('.');
  const QString file = plainName && QFileInfo(page).isFile() ? page : helpFile;
  // A missing file is not handed on: the program would report it in its own
  // way, or not at all. The desktop's opener is not used: it would start,
  // find no program for the page and show nothing.
  if (QFileInfo(file).isFile() && SysOperations::StartAssociatedProgram(file)) return;
  User::WriteLog(QStringLiteral("Unable to display help: 0"), false, LOG_INFO);
  ui::MsgBox(QStringLiteral("Unable to display help!"), QMessageBox::Critical);
}

}  // namespace AppHelp
