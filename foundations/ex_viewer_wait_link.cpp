/*
 * Creates the window at the first show and reuses it after Hide, until Unload destroys it; the
 * registration lasts from constructor to destructor.
 */
#include "foundations/ex_viewer_wait_link.h"

ExViewerWaitLink::ExViewerWaitLink() { SysOperations::SetWaitWindowLink(this); }

ExViewerWaitLink::~ExViewerWaitLink() { SysOperations::SetWaitWindowLink(nullptr); }

void ExViewerWaitLink::ShowExternalViewerWait(QWidget* owner) {
  if (!window_) window_ = std::make_unique<frmExViewer>();
  window_->EViewMode(owner);
}

void ExViewerWaitLink::Hide() {
  if (window_) window_->hide();
}

void ExViewerWaitLink::Unload() { window_.reset(); }
