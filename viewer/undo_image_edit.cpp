// The restore of the undo copy. The program does not offer it yet (miUndo
// stays disabled and Ctrl+Z does nothing); it is kept ready for when it is.

#include "viewer/edit_scope.h"
#include "platform/imaging/imaging_control.h"
#include "viewer/main_viewer.h"

namespace viewer {

bool MainViewer::UndoImageEdit() {
  if (!m_bUndoAvailable || lUndo->ImgHandle() == 0) return false;
  EditScope scope(nullptr);
  scope.hourglassOver(mainWindow());
  ShowViewer(false);
  lMain->setImgHandle(lUndo->ImgHandle());
  ClearUndo();
  const bool saved = writeBack();
  ResetZoomIfEmpty();
  RefreshMainImage();
  ShowViewer(true);
  return saved;
}

}  // namespace viewer
