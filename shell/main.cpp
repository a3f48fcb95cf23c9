// The main program: the start-up window, then the main window on the
// configured database.

#include <QApplication>
#include <memory>

#include "shell/frm_main.h"
#include "shell/frm_splash.h"
#include "shell/main_startup.h"
#include "shell/message_window.h"
#include "shell/program_hooks.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (frmSplash::Initialize()) {
    frmSplash::Unload();
    return 0;
  }
  shell::InstallProgramHooks();
  std::unique_ptr<frmMain> main;
  std::unique_ptr<shell::MainStartup> startup;
  const bool started = frmSplash::Load([&](bool hidden) {
    main = std::make_unique<frmMain>();
    startup = std::make_unique<shell::MainStartup>(*main);
    startup->Create(!hidden);
  });
  int result = started ? app.exec() : 1;
  startup.reset();
  main.reset();
  frmSplash::Unload();
  shell::CloseMessageWindow();
  return result;
}
