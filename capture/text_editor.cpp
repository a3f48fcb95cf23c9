#include "capture/text_editor.h"

#include <QProcess>

#include "foundations/associated_program.h"
#include "foundations/log_writer.h"
#include "foundations/sys_operations.h"

namespace capture {

void OpenInTextEditor(const QString& file) {
  // The editor is looked up for a plain-text name, then given the real file.
  const QString probe = file + QStringLiteral(".txt");
  std::optional<SysOperations::AssociatedCommand> command =
      SysOperations::ResolveAssociatedCommand(probe);
  if (command) {
    for (QString& argument : command->arguments) argument.replace(probe, file);
    if (QProcess::startDetached(command->program, command->arguments)) return;
  }
  // The desktop's opener would start and then show nothing without a word,
  // so the user is told, and the log keeps where the text is.
  User::WriteLog(QStringLiteral("No program could open the text file '") + file +
                     QStringLiteral("'"),
                 true, LOG_ERROR);
  SysOperations::ShowOpenFailure(file);
}

}  // namespace capture
