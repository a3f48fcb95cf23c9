#include "commandserver/ecf_work_windows.h"

#include "commandserver/ecf_state.h"
#include "foundations/program_state/program_globals.h"

namespace ECF {

ui::WorkWindowPermission WorkWindowsPermitted() {
  if (!g_bEcfMode) return {};
  // Nobody is meant to see a hidden program: its windows stay hidden like
  // its main window, whoever started the work.
  if (g_bEcfHidden) return {false, false};
  // A command runs: the user is most likely typing elsewhere.
  return {true, !g_bEcfBusy};
}

void InstallWorkWindowRule() { ui::SetWorkWindowRule(&WorkWindowsPermitted); }

}  // namespace ECF
