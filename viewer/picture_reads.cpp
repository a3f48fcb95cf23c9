/*
 * Chains nested read tasks from the viewer's reads_ outwards; they must end in the reverse order
 * of their creation.
 */
#include "viewer/picture_reads.h"

#include "viewer/main_viewer.h"

namespace viewer {

PictureReads::PictureReads(MainViewer& viewer)
    : viewer_(viewer), outer_(viewer.reads_), budget_(dao::lockWaitBounds().readMs) {
  viewer_.reads_ = this;
}

PictureReads::~PictureReads() { viewer_.reads_ = outer_; }

void PictureReads::noteHeld() {
  for (PictureReads* r = this; r; r = r->outer_) r->held_ = true;
}

}  // namespace viewer
