/*
 * Claims the busy flag for a scope and compares session counts to notice a change of archive.
 */
#include "foundations/program_state/modal_hold.h"

#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"

namespace shell {

ModalHold::ModalHold()
    : session_(g_nMainDatabaseSession), took_(!g_bOccupied) {
  if (took_) g_bOccupied = true;
}

ModalHold::~ModalHold() { Release(); }

void ModalHold::Release() {
  if (!took_) return;
  // A later call, as from the destructor, then changes nothing.
  took_ = false;
  g_bOccupied = false;
}

bool ModalHold::SameArchive() const {
  return g_nMainDatabaseSession == session_;
}

}  // namespace shell
