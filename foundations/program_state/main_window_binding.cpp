/*
 * Forwards the system operations' calls on the main window to the busy-state functions, from
 * construction, which registers this object as the link, until destruction, which clears it.
 */
#include "foundations/program_state/main_window_binding.h"

#include "foundations/program_state/occupied.h"

namespace shell {

MainWindowBinding::MainWindowBinding(QWidget* mainWindow, std::function<void()> focusActiveList)
    : window_(mainWindow), focusActiveList_(std::move(focusActiveList)) {
  SysOperations::SetMainWindowLink(this);
}

MainWindowBinding::~MainWindowBinding() { SysOperations::SetMainWindowLink(nullptr); }

void MainWindowBinding::SetOccupied(bool occupied, bool setFocus) {
  // The qualifier is needed: unqualified, the name finds this two-argument member and the call
  // does not compile.
  shell::SetOccupied(window_, occupied, setFocus);
}

void MainWindowBinding::SetEnabled(bool enabled) { SetMainWindowEnabled(window_, enabled); }

bool MainWindowBinding::IsEnabled() const { return IsMainWindowEnabled(window_); }

void MainWindowBinding::SetBusyPointer(bool busy) { shell::SetBusyPointer(window_, busy); }

void MainWindowBinding::FocusActiveList() {
  if (focusActiveList_) focusActiveList_();
}

}  // namespace shell
