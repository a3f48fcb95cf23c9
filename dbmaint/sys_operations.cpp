/*
 * Opens a file either by handing it to the desktop or by running its associated program to the
 * end, and shows a warning box when the start fails.
 */
#include "dbmaint/sys_operations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "platform/ui/message_box.h"

namespace dbmaint::SysOperations {
namespace {

// Error numbers of the system's shell for the two failures we can tell.
constexpr int kFileNotFound = 2;
constexpr int kNoAssociation = 31;

void showFailure(int number, const QString& description) {
  ui::MsgBox(QString::number(number) + " (" + description + ")", QMessageBox::Warning,
             QMessageBox::Ok, QStringLiteral("Error..."));
}

}  // namespace

void ShellOpenFile(const QString& file, bool wait) {
  if (!wait) {
    // Success means only that xdg-open started; what it then makes of the file is not reported.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {file})) {
      showFailure(kFileNotFound, QStringLiteral("The opener xdg-open could not be started"));
    }
    return;
  }
  const QString program = FindAssociatedProgram(file);
  if (program.isEmpty() || !QFileInfo(program).isFile()) {
    showFailure(kNoAssociation, QStringLiteral("No program is associated with ") + file);
    return;
  }
  QProcess process;
  process.setProgram(program);
  process.setArguments({file});
  process.start();
  if (!process.waitForStarted(5000)) {
    showFailure(kFileNotFound, process.errorString());
    return;
  }
  // Handling events between waits keeps the windows responsive, but lets their handlers run before
  // this returns. Leaving while the program runs would kill it, as QProcess does in its
  // destructor.
  while (process.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents();
    process.waitForFinished(100);
  }
}

}  // namespace dbmaint::SysOperations
