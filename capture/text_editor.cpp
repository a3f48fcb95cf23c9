#include "capture/text_editor.h"

#include <QProcess>

#include "foundations/associated_program.h"
#include "foundations/log_writer.h"
#include "foundations/sys_operations.h"

namespace capture {

void OpenInTextEditor(const QString& file) {
  // The editor is the one for a plain-text name, given the real file: its
  // Exec line may quote the path, so no name is put in afterwards.
  const std::optional<SysOperations::AssociatedCommand> command =
      SysOperations::ResolveAssociatedCommand(file, file + QStringLiteral(".txt"));
  if (command && QProcess::startDetached(command->program, command->arguments)) return;
  // The desktop's opener would start and then show nothing without a word,
  // so the user is told, and the log keeps where the text is.
  User::WriteLog(QStringLiteral("No program could open the text file '") + file +
                     QStringLiteral("'"),
                 true, LOG_ERROR);
  SysOperations::ShowOpenFailure(file);
}

}  // namespace capture
