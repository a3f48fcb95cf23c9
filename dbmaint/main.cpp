// The maintenance tool: no command line, no settings; it shows its main
// window and ends when every window is closed.

#include <QApplication>

#include "dbmaint/frm_main.h"
#include "platform/ui/lock_wait_pump.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("dbmaint"));
  // While a statement waits for another program's lock the windows keep
  // painting under the busy pointer.
  ui::InstallLockWaitPump();
  dbmaint::frmMain window;
  window.show();
  return QApplication::exec();
}
