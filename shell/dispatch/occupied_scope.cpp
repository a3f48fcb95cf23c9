#include "shell/dispatch/occupied_scope.h"

#include "foundations/program_state/occupied.h"

namespace shell {

OccupiedScope::OccupiedScope(QWidget* mainWindow, bool setFocus)
    : window_(mainWindow), setFocus_(setFocus) {
  SetOccupied(window_.data(), true, setFocus_);
}

OccupiedScope::~OccupiedScope() { Release(); }

void OccupiedScope::Release() {
  if (!held_) return;
  held_ = false;
  // A window destroyed meanwhile still gets its flag cleared.
  try {
    SetOccupied(window_.data(), false, setFocus_);
  } catch (...) {
    g_bOccupied = false;
  }
}

}  // namespace shell
