// The maintenance tool: no command line, no settings; it shows its main
// window and ends when every window is closed.

#include <QApplication>

#include "dbmaint/frm_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("dbmaint"));
  dbmaint::frmMain window;
  window.show();
  return QApplication::exec();
}
