#include "capture/text_editor.h"

#include <QProcess>

#include "foundations/associated_program.h"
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
  SysOperations::OpenWithAssociatedProgram(file, false);
}

}  // namespace capture
