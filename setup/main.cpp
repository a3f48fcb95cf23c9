// setup: the installation medium's launcher. Shows the language dialog and
// ends when it closes; it installs nothing itself.

#include <QApplication>

#include "setup/language_dlg.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Setup::CLanguageDlg dialog;
  dialog.exec();
  return 0;
}
