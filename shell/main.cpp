// The main program: the start-up window, then the main window on the
// configured database.

#include <QApplication>
#include <memory>
#include <optional>

#include "platform/dao/lock_wait.h"
#include "platform/ui/lock_wait_pump.h"
#include "platform/ui/text_fit.h"
#include "shell/frm_main.h"
#include "shell/frm_splash.h"
#include "shell/main_startup.h"
#include "shell/message_window.h"
#include "shell/program_hooks.h"
#include "shell/program_termination.h"
#include "shell/shutdown/shut_down.h"
#include "shell/shutdown/signal_notifier.h"
#include "shell/shutdown/termination.h"
#include "commandserver/ecf_state.h"
#include "commandserver/ecf_work_windows.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "shell/ecf_wiring.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Our font is wider than the one the forms' designed sizes were made for.
  ui::InstallTextFitting();
  // Waiting for another program's lock on the archive keeps the windows
  // painting.
  ui::InstallLockWaitPump();
  // Command mode is known before the first box: a hidden program has nobody
  // to answer one.
  frmSplash::ReadSwitches();
  shell::InstallUnattendedBoxes();
  // Nor anybody to see or type into its windows.
  ECF::InstallWorkWindowRule();
  // A termination signal closes the main window as the task manager would;
  // one that finds the program in a box, busy or starting ends it once
  // nothing holds it any more.
  shell::SignalNotifier terminations;
  // A settings write waiting for a lock gives up when the signal comes, and
  // so does a statement waiting for another program's lock on the archive:
  // it fails as one whose wait ran out, and the program ends.
  Registry::SetEndRequestedCheck(&shell::SignalNotifier::Requested);
  dao::setLockWaitStop(&shell::SignalNotifier::Requested);
  // A command's reply that leaves before the signal makes its last steps
  // idle ones; one the signal found at work ends the program with 1.
  ECF::SetEndRequestedCheck(&shell::SignalNotifier::Requested);
  std::unique_ptr<frmMain> main;
  shell::Termination termination(
      shell::ProgramTerminationHooks([&main]() -> QWidget* { return main.get(); }));
  QObject::connect(&terminations, &shell::SignalNotifier::Received, &termination,
                   [&termination] { termination.Request(); });
  if (frmSplash::Initialize()) {
    frmSplash::Unload();
    return 0;
  }
  shell::InstallProgramHooks();
  std::unique_ptr<shell::MainStartup> startup;
  const bool started = frmSplash::Load([&](bool hidden) {
    if (shell::SignalNotifier::Requested()) return;
    main = std::make_unique<frmMain>();
    startup = std::make_unique<shell::MainStartup>(*main);
    startup->Create(!hidden);
  });
  int result = 1;
  if (shell::SignalNotifier::Requested()) {
    // The signal came during the start-up: it ends here, a window made
    // meanwhile released in order.
    termination.EndStartup();
    if (main && !g_bOccupied) {
      shell::ExpectCloseMode(shell::vbAppTaskManager);
      main->close();
    }
  } else if (const std::optional<int> code = shell::StartupEnded()) {
    result = *code;
  } else if (started && main) {
    result = app.exec();
  } else if (started) {
    result = 0;
  }
  result = termination.ExitCode(result);
  startup.reset();
  main.reset();
  frmSplash::Unload();
  shell::CloseMessageWindow();
  return result;
}
