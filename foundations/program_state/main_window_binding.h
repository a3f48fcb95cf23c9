#pragma once
// Links a main window to the foundations' system operations for its
// lifetime: the busy state, Enabled and the pointer through the busy-state
// module, the focus of the list on show through the given function.

#include <functional>

#include "foundations/sys_operations_links.h"

namespace shell {

class MainWindowBinding : public SysOperations::MainWindowLink {
 public:
  MainWindowBinding(QWidget* mainWindow, std::function<void()> focusActiveList);
  ~MainWindowBinding() override;
  MainWindowBinding(const MainWindowBinding&) = delete;
  MainWindowBinding& operator=(const MainWindowBinding&) = delete;

  QWidget* Window() const override { return window_; }
  void SetOccupied(bool occupied, bool setFocus) override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() const override;
  void SetBusyPointer(bool busy) override;
  void FocusActiveList() override;

 private:
  QWidget* window_;
  std::function<void()> focusActiveList_;
};

}  // namespace shell
