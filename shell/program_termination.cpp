#include "shell/program_termination.h"

#include "commandserver/ecf_state.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/window_task.h"

namespace shell {

TerminationHooks ProgramTerminationHooks(std::function<QWidget*()> mainWindow) {
  return {
      .mainWindow = std::move(mainWindow),
      .holding =
          [] { return g_bOccupied || g_bEcfBusy || !g_bActivated || User::WindowTaskRunning(); },
      // A command that has replied is done for its client: a signal that
      // finds only its last steps finds the program idle.
      .working =
          [] {
            return !g_bActivated || (g_bEcfBusy ? !g_bEcfReplied : g_bOccupied) ||
                   User::WindowTaskRunning();
          },
      // A window action whose wait the signal ended was at work too.
      .cutShort = [] { return User::WindowTaskCutShort(); },
  };
}

}  // namespace shell
