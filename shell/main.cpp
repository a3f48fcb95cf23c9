// The main program: the start-up window, then the main window on the
// configured database.

#include <QApplication>
#include <memory>

#include "platform/ui/text_fit.h"
#include "shell/frm_main.h"
#include "shell/frm_splash.h"
#include "shell/main_startup.h"
#include "shell/message_window.h"
#include "shell/program_hooks.h"
#include "shell/shutdown/shut_down.h"
#include "shell/shutdown/signal_notifier.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Our font is wider than the one the forms' designed sizes were made for.
  ui::InstallTextFitting();
  // A termination signal closes the main window as the task manager would;
  // before the window exists the start-up ends cleanly.
  shell::SignalNotifier terminations;
  if (frmSplash::Initialize()) {
    frmSplash::Unload();
    return 0;
  }
  shell::InstallProgramHooks();
  std::unique_ptr<frmMain> main;
  std::unique_ptr<shell::MainStartup> startup;
  QObject::connect(&terminations, &shell::SignalNotifier::Received, &app, [&main] {
    if (main) {
      shell::ExpectCloseMode(shell::vbAppTaskManager);
      main->close();
    } else {
      QCoreApplication::quit();
    }
  });
  const bool started = frmSplash::Load([&](bool hidden) {
    if (shell::SignalNotifier::Requested()) return;
    main = std::make_unique<frmMain>();
    startup = std::make_unique<shell::MainStartup>(*main);
    startup->Create(!hidden);
  });
  int result = 1;
  if (started) result = main && !shell::SignalNotifier::Requested() ? app.exec() : 0;
  startup.reset();
  main.reset();
  frmSplash::Unload();
  shell::CloseMessageWindow();
  return result;
}
