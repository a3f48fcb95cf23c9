// Image edits of the shown page, written back to the picture store at once,
// and the undo copy (kept and named, never restored).

#include <QAction>
#include <QCoreApplication>
#include <QRect>
#include <QWidget>

#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/modal_hold.h"
#include "foundations/program_state/reader_edition.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/imaging/imaging_control.h"
#include "platform/ui/message_box.h"
#include "viewer/active_list.h"
#include "viewer/edit_scope.h"
#include "viewer/main_viewer.h"
#include "viewer/page_rows.h"
#include "viewer/picture_sink.h"

namespace viewer {

namespace {
// Edits the picture held in lMain, as a whole-page change or a crop, and saves it straight away.
// Both paths turn back while the viewer is busy, hold an EditScope for the pointer and the
// occupied state, change lMain and then save it through writeBack. In the multi-page view the
// page's own control has to be brought in line as well, since the strip shows that control and not
// lMain. Whether the save worked is passed on to pageSizeChanged, which then either stores the new
// page size or resets the stored one.
void caption(QAction* item, int number, const char* text) {
  if (item) item->setText(Lanuage::GetText(number, QString::fromUtf8(text)));
}
}  // namespace

// The list counts from 1 here: an index of 0 or less means nothing is selected, and so does a
// missing list.
bool MainViewer::hasSelectedItem() const {
  return n_.activeList && n_.activeList->SelectedIndex() > 0;
}

// May return null, when neither the hook nor the container is there; callers have to allow for
// that.
QWidget* MainViewer::mainWindow() const {
  if (n_.mainWindow) return n_.mainWindow;
  return container_ ? container_->window() : nullptr;
}

void MainViewer::occupy(bool occupied, bool setFocus) {
  if (n_.setOccupied) n_.setOccupied(occupied, setFocus);
}

// Takes the handle lMain has at the moment of the call, so it must run before the picture is
// changed. When read-only, the flag is cleared even if an earlier edit had set it.
void MainViewer::StoreUndo() {
  if (readOnly()) {
    m_bUndoAvailable = false;
    return;
  }
  lUndo->setImgHandle(lMain->ImgHandle());
  m_bUndoAvailable = true;
}

// Gives false in three cases: there is no sink, the sink refuses, or it throws. The user is warned
// here, so callers use the result to decide about sizes and need no message of their own.
bool MainViewer::writeBack() {
  const qint32 id = g_nViewerDocumentId;
  bool saved = false;
  try {
    saved = n_.pictureSink && n_.pictureSink->DBPicSave2(id, false, *lMain);
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("Error: ") + QString::fromUtf8(e.what()), true, LOG_ERROR);
  }
  if (!saved) {
    // The edit shows on screen but is not in the archive: say so.
    User::WriteLog(QStringLiteral("The edited image [%1] was not saved").arg(id), true, LOG_ERROR);
    User::ShowWarning(
        Lanuage::GetText(764, QStringLiteral("The document was not saved successfully.")));
  }
  return saved;
}

// Zeros stand for a size not yet known. A database error is logged and goes no further, so the
// edit that led here still finishes.
void MainViewer::resetSizeCache(qint32 id) {
  dao::Database* db = database();
  if (!db) return;
  try {
    db->execute(QStringLiteral("UPDATE FOLDERS SET WIDTH = 0, HEIGHT = 0 WHERE ID = ?1"), {id});
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Unable to reset the page size of [%1]: %2 (%3)")
                       .arg(id)
                       .arg(e.description())
                       .arg(e.number()),
                   true, LOG_ERROR);
  }
}

void MainViewer::pageSizeChanged(bool saved) {
  // Entry 0 of PageTable is not a page: with a table of 4 entries, the valid indexes are 1 to 3.
  if (!m_bMultiPageView || CurrentPageIndex < 1 || CurrentPageIndex >= int(PageTable.size()) ||
      lMain->ImgHandle() == 0)
    return;
  PageRecord& page = PageTable[CurrentPageIndex];
  page.nWidth = lMain->ImgWidth();
  page.nHeight = lMain->ImgHeight();
  bool stored = false;
  // The size may go into the row only if the picture did too; otherwise the row would describe a
  // picture the archive does not hold.
  if (saved && !readOnly()) {
    if (dao::Database* db = database()) {
      try {
        storeSize(*db, page.nId, page.nWidth, page.nHeight);
        stored = true;
      } catch (const dao::DaoError& e) {
        User::WriteLog(QStringLiteral("Unable to store the page size of [%1]: %2 (%3)")
                           .arg(page.nId)
                           .arg(e.description())
                           .arg(e.number()),
                       true, LOG_ERROR);
      }
    }
  }
  // Not stored: the row is measured again from its picture next time.
  if (!stored) resetSizeCache(page.nId);
  // Worked out afresh, because an edit can shrink the page that set the maximum. With pages of
  // 1000 x 700 and 800 x 600, turning the first makes it 700 x 1000, and the document goes from
  // 1000 x 700 to 800 x 1000.
  g_nDocWidth = 0;
  g_nDocHeight = 0;
  for (std::size_t i = 1; i < PageTable.size(); ++i) {
    g_nDocWidth = std::max<long long>(PageTable[i].nWidth, g_nDocWidth);
    g_nDocHeight = std::max<long long>(PageTable[i].nHeight, g_nDocHeight);
  }
  UpdateViewerLayout();
}

void MainViewer::RotateImage() { wholePageEdit(Edit::Rotate); }
void MainViewer::InvertImage() { wholePageEdit(Edit::Invert); }
void MainViewer::DespeckleImage() { wholePageEdit(Edit::Despeckle); }
void MainViewer::SharpenImage() { wholePageEdit(Edit::Sharpen); }

// Runs in a fixed order: undo copy and caption, SetAppropriateBitmap, the change to lMain, the
// same change on the strip's control, the save, and for a rotation the new layout.
void MainViewer::wholePageEdit(Edit edit) {
  if (busy()) return;
  if (!hasSelectedItem() || lMain->ImgHandle() == 0) return;
  // Declared outside the try, so that the two calls at the end reach it after a caught exception
  // too.
  EditScope scope([this](bool occupied, bool setFocus) { occupy(occupied, setFocus); });
  try {
    scope.occupy(false);
    if (edit != Edit::Sharpen) lMain->setImgRepaint(true);
    if (edit == Edit::Despeckle) scope.occupy(true);
    if (edit == Edit::Rotate)
      scope.hourglassOver(mainWindow());
    else
      scope.hourglassEverywhere();
    // The undo copy has to be made before the second switch edits the picture. Rotation makes
    // none, so an earlier copy and its caption stay as they were.
    switch (edit) {
      case Edit::Rotate:
        User::WriteLog(QStringLiteral("Rotating 90 deg"), true, LOG_INFO);
        break;
      case Edit::Invert:
        StoreUndo();
        caption(n_.miUndo, 1067, "Undo invert");
        User::WriteLog(QStringLiteral("Inverting image... "), true, LOG_INFO);
        break;
      case Edit::Despeckle:
        StoreUndo();
        caption(n_.miUndo, 1068, "Undo despeckle");
        User::WriteLog(QStringLiteral("Despeckle image... "), true, LOG_INFO);
        break;
      case Edit::Sharpen:
        StoreUndo();
        caption(n_.miUndo, 1069, "Undo sharpen");
        User::WriteLog(QStringLiteral("Sharpen image... "), true, LOG_INFO);
        break;
    }
    if (edit == Edit::Rotate && !m_bMultiPageView) ShowViewer(false);

    // The edits below work on lMain's picture, so this comes first; if it reports false, they are
    // skipped.
    const bool loaded = SetAppropriateBitmap();
    if (loaded) {
      switch (edit) {
        case Edit::Rotate:
          // A quarter turn exchanges the sides: in the single-page view a document of 800 x 1100
          // becomes 1100 x 800 through the swap below.
          lMain->ImgRotate(90);
          // The strip's frame follows its pages' sizes (below, once saved).
          if (!m_bMultiPageView) std::swap(g_nDocWidth, g_nDocHeight);
          break;
        case Edit::Invert:
          lMain->ImgInvert();
          break;
        case Edit::Despeckle:
          lMain->ImgDespeckle();
          break;
        case Edit::Sharpen:
          lMain->ImgSharpen(500);
          break;
      }
      if (m_bMultiPageView && CurrentPageIndex >= 1 && CurrentPageIndex < int(PageTable.size())) {
        const PageRecord& page = PageTable[CurrentPageIndex];
        // Rotate and invert hand lMain's finished picture to the page's control; despeckle and
        // sharpen are run a second time on the control's own picture. A page without a control has
        // nothing on screen to update, but is still saved.
        if (imaging::ImagingControl* c = pageControl(page.nControlIndex)) {
          switch (edit) {
            case Edit::Rotate:
            case Edit::Invert:
              c->setImgHandle(lMain->ImgHandle());
              break;
            case Edit::Despeckle:
              c->ImgDespeckle();
              break;
            case Edit::Sharpen:
              c->ImgSharpen(500);
              break;
          }
          c->ImgForceRepaint();
        }
      }
    }

    const bool saved = writeBack();
    // Of the four edits, rotation is the one that changes the page's size. In the single-page view
    // the call returns at once, and the layout is redone below instead.
    if (edit == Edit::Rotate && loaded) pageSizeChanged(saved);

    if (edit == Edit::Sharpen) lMain->setImgRepaint(true);
    if (edit == Edit::Rotate && !m_bMultiPageView) {
      UpdateViewerLayout();
      ShowViewer(true);
    }
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("Image edit failed: ") + QString::fromUtf8(e.what()), true,
                   LOG_ERROR);
  }
  scope.normalPointer();
  scope.free();
}

void MainViewer::CropToSelection() {
  if (busy()) return;
  EditScope scope([this](bool occupied, bool setFocus) { occupy(occupied, setFocus); });
  try {
    // In the strip, lMain must be set to the current page before its handle and region are looked
    // at.
    if (m_bMultiPageView) SetAppropriateBitmap();
    lMain->setImgSelectMode(0);
    if (n_.focusActiveList) n_.focusActiveList();
    if (lMain->ImgHandle() == 0 || !hasSelectedItem()) {
      // A picture with no selected item cannot be cropped; a region left on it is removed.
      if (lMain->ImgHandle() != 0) {
        lMain->setImgRubberBand(0);
        if (lMain->ImgRegionExists()) lMain->ImgFreeRegion();
      }
      return;
    }
    if (!lMain->ImgRegionExists()) return;
    const QString question = Lanuage::FormatText(Lanuage::GetText(
        826, QStringLiteral("Are you sure you want to replace this image with the current "
                            "selection?%nWARNING: This option can not be  undone!")));
    {
      // No queued command may replace the archive, and the page with it,
      // while the question is up.
      shell::ModalHold hold;
      if (ui::MsgBox(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                     Lanuage::GetText(827, QStringLiteral("Replace?")), QMessageBox::No,
                     mainWindow()) != QMessageBox::Yes)
        return;
      // Events ran while the question was up, so what was checked before it is checked again.
      if (!hold.SameArchive() || lMain->ImgHandle() == 0 || !lMain->ImgRegionExists()) return;
    }
    User::WriteLog(QStringLiteral("Crop selection"), true, LOG_INFO);

    scope.occupy(true);
    ShowViewer(false);
    // Lets the hiding of the view take effect before the crop begins.
    QCoreApplication::processEvents();
    scope.hourglassOver(mainWindow());

    // 32-bit values, and only the part of the region that lies on the image.
    const QRect cut = QRect(lMain->ImgRegionLeft(), lMain->ImgRegionTop(), lMain->ImgRegionWidth(),
                            lMain->ImgRegionHeight()) &
                      QRect(0, 0, lMain->ImgWidth(), lMain->ImgHeight());
    // A region of 200 x 300 at (900, 700) on a 1000 x 800 image is cut down to 100 x 100. One that
    // starts at x = 999 leaves a width of 1 and is refused, as is one wholly off the image, whose
    // width is 0.
    if (cut.width() >= 2 && cut.height() >= 2) {
      lMain->setImgRepaint(true);
      StoreUndo();
      caption(n_.miUndo, 1071, "Undo crop");
      lMain->ImgTrim(cut.x(), cut.y(), cut.width(), cut.height());
      const bool saved = writeBack();
      if (m_bMultiPageView) {
        if (CurrentPageIndex >= 1 && CurrentPageIndex < int(PageTable.size())) {
          const PageRecord& page = PageTable[CurrentPageIndex];
          if (imaging::ImagingControl* c = pageControl(page.nControlIndex)) {
            c->ImgTrim(cut.x(), cut.y(), cut.width(), cut.height());
            // The control's region was drawn on the uncropped picture and no longer fits it.
            if (c->ImgHandle() != 0 && c->ImgRegionExists()) {
              c->setImgRubberBand(0);
              c->ImgFreeRegion();
            }
          }
          // Needed even when the page has no control, since its entry in PageTable still holds the
          // old size.
          pageSizeChanged(saved);
        }
      } else {
        // Without the hook an item is made from the shown id, "PK42" for 42. A hook that returns
        // no item leaves the view as it is.
        std::optional<ViewerItem> item;
        if (n_.selectedItem)
          item = n_.selectedItem();
        else
          item = ViewerItem{QStringLiteral("PK%1").arg(m_nShownDocumentId), m_nShownDocumentId};
        if (item) InitViewer(&*item, true);
      }
      scope.free();
      ShowViewer(true);
      scope.normalPointer();
      lMain->ImgFreeRegion();
      setState();
    } else {
      // Too small a cut: nothing was changed or saved, so the view just comes back.
      scope.normalPointer();
      scope.free();
      ShowViewer(true);
      if (QWidget* w = mainWindow(); w && w->isEnabled() && w->isVisible()) w->setFocus();
    }
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("Crop failed: ") + QString::fromUtf8(e.what()), true, LOG_ERROR);
    // The view may have been hidden above when the exception came.
    ShowViewer(true);
  }
}

}  // namespace viewer
