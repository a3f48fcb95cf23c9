#pragma once
// The wait window as the system operations reach it: made when a waiting
// open shows it, destroyed when it is unloaded. The main window keeps one
// for its lifetime; it registers itself with the system operations.

#include <memory>

#include "foundations/message_dialogs.h"
#include "foundations/sys_operations_links.h"

class ExViewerWaitLink : public SysOperations::WaitWindowLink {
 public:
  ExViewerWaitLink();
  ~ExViewerWaitLink() override;
  ExViewerWaitLink(const ExViewerWaitLink&) = delete;
  ExViewerWaitLink& operator=(const ExViewerWaitLink&) = delete;

  void ShowExternalViewerWait(QWidget* owner) override;
  void Hide() override;
  void Unload() override;

  // The window while it is loaded, else null.
  frmExViewer* Window() const { return window_.get(); }

 private:
  std::unique_ptr<frmExViewer> window_;
};
