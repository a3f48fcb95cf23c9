// Page images between the imaging control and the Pictures table.

#include "database/document_kind.h"
#include "database/main_store.h"
#include "database/picture_load.h"
#include "database/store_format.h"
#include "database/store_transaction.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_control.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/view_geometry.h"
#include "platform/ui/message_box.h"

namespace database {

namespace {

QString loadErrorText(const QString& description) {
  return Lanuage::FormatText(
      Lanuage::GetText(761, QStringLiteral("An error occured while loading the document.%n%s")),
      {description});
}

}  // namespace

// Returns a reference, so assignments go through it to the neighbour's variable when there is one.
// Use it instead of m_nShownDocumentId, which is out of use in that case.
qint32& MainStore::shownId() {
  return n_.shownDocumentId ? *n_.shownDocumentId : m_nShownDocumentId;
}

qint32& MainStore::viewerId() {
  return n_.viewerDocumentId ? *n_.viewerDocumentId : g_nViewerDocumentId;
}

// Checks the image, chooses a format, encodes, and only then writes. The row is looked for in
// whichever sub database is open, so the caller must have opened the document's own. A null LCtl
// means lMain.
bool MainStore::DBPicSave2(qint32 nPicID, bool Force, imaging::ImageHolder* LCtl) {
  imaging::ImageHolder& control = LCtl ? *LCtl : static_cast<imaging::ImageHolder&>(*n_.lMain);
  // Counts as success: true from this method does not prove that anything was written.
  if (!control.ImgChanged() && !Force) {
    User::WriteLog(QStringLiteral("No need to save data... no changes"), true, LOG_ERROR);
    return true;
  }
  if (control.ImgHandle() == 0) {
    User::WriteLog(QStringLiteral("No bitmap to save"), true, LOG_ERROR);
    return false;
  }
  User::WriteLog(QStringLiteral("Save image [") + QString::number(control.ImgBits()) +
                 QStringLiteral(" bpp]"));
  const StoreFormat chosen = storeFormatFor(control.ImgBits(), control.ImgIsGreyscale());
  control.setImgSaveFormat(chosen.format);
  control.setImgSaveBits(chosen.bits);
  if (!control.ImgChanged() && !Force) return false;
  QByteArray bytes;
  int rc = 0;
  // A page that came already encoded in the stored form is not encoded again.
  if (const QByteArray* kept = control.ImgEncoded(control.ImgSaveFormat(), control.ImgSaveBits())) {
    bytes = *kept;
  } else {
    // With raising off, a failed encoding comes back as rc and is handled below together with the
    // other route, where rc stays 0. The control's own setting is put back afterwards.
    const bool raise = control.ImgRaiseErrors();
    control.setImgRaiseErrors(false);
    rc = control.ImgSaveMemory(bytes, control.ImgSaveFormat(), control.ImgSaveBits(), -2);
    control.setImgRaiseErrors(raise);
  }
  if (rc != 0) {
    User::WriteLog(QStringLiteral("Error: image could not be encoded (") + QString::number(rc) +
                       QStringLiteral(")"),
                   true, LOG_ERROR);
    return false;
  }
  // The bytes are ready: only now is the sub database written, the row
  // read and changed in one short write (a store's level opens first).
  beginPictureWrite(nPicID);
  StoreTransaction write(g_dbSub);
  dao::Recordset rs = g_dbSub.openRecordset(QStringLiteral("SELECT * FROM PICTURES WHERE ID = ?1"),
                                            {QVariant(nPicID)});
  if (!rs.updatable()) {
    User::WriteLog(QStringLiteral("Cannot update record, possible cause: unsupported dublex!"),
                   true, LOG_ERROR);
    return false;
  }
  // Covers the edit up to the commit. A DaoError from opening the recordset above is outside it
  // and reaches the caller.
  try {
    rs.edit();
    rs.setValue(QStringLiteral("PICTURE"), bytes);
    rs.update();
    rs.close();
    write.commit();
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Error: ") + e.description() + QStringLiteral(" (") +
                       QString::number(e.number()) + QStringLiteral(")"),
                   true, LOG_ERROR);
    // Only database errors caught here leave a number; failed encoding is told by the log and the
    // false result.
    saveError_ = e.number();
    return false;
  }
  return true;
}

// The ids become -1 rather than 0, because 0 is itself a request that LoadPictureFromPicbase
// answers by clearing.
void MainStore::clearImage() {
  if (n_.lMain) n_.lMain->setImgHandle(0);
  shownId() = -1;
  viewerId() = -1;
  clearUndo();
}

// A picture row that gives no image: the line, and for an error of the
// layer or the control (logged with its number by the loader) the load
// error's box, once while the same document is shown again.
void MainStore::reportUnreadable(qint32 id) {
  User::WriteLog(QStringLiteral("Picture was not loaded: its data cannot be read."), true, LOG_ERROR);
  const DAOImpl::PictureLoadFailure& failure = DAOImpl::LastPictureLoadFailure();
  // Number 0 means that the loader met no error, for example a row without data: that is logged
  // but gets no box.
  if (failure.number == 0 || !showErrors() || unreadableReported_ == id) return;
  unreadableReported_ = id;
  User::ShowWarning(loadErrorText(failure.description), QString(), failure.number);
}

// Tries DBLoadPicture first, which looks in the open sub database and then in the document's own.
// If that finds nothing without an error, OpenPicbase locates the sub database again and the load
// is repeated once.
bool MainStore::LoadPictureFromPicbase(qint32 id) {
  imaging::ImagingControl& lMain = *n_.lMain;
  try {
    if (id == 0) {
      clearImage();
      return true;
    }
    // The id alone is not enough: without an image in the control the document is loaded again.
    if (shownId() == id && lMain.ImgHandle() != 0) return true;
    // Showing unreadable document 5 twice running gives one box. With 7 in between, this line
    // resets the mark, so 5 is reported again. A request for id 0 has returned before this and
    // keeps the mark.
    if (id != unreadableReported_) unreadableReported_ = 0;
    clearUndo();
    // Set before the load has succeeded, so each return of false below goes through clearImage to
    // take the ids back.
    shownId() = id;
    viewerId() = id;
    if (g_sOpenSubDatabase.isEmpty() && !OpenPicbase(id, false)) {
      User::WriteLog(QStringLiteral("Error: Unable to open sub database"), true, LOG_ERROR);
      clearImage();
      return false;
    }
    if (DAOImpl::DBLoadPicture(id, lMain)) return true;
    // Its bytes were read and cannot be decoded: no other sub database helps.
    if (DAOImpl::LastPictureLoadFailure().number != 0) {
      reportUnreadable(id);
      clearImage();
      return false;
    }
    // No error was recorded, so the link itself may be at fault. OpenPicbase goes through
    // LocateSubDatabase, which can put back a missing DATABASES row and tells the user what
    // failed.
    if (!OpenPicbase(id, false)) {
      User::WriteLog(QStringLiteral("Requested sub database could not be opened."), true,
                     LOG_ERROR);
      clearImage();
      return false;
    }
    // The row is there after all: load it now, so lMain never keeps an
    // earlier document's image under this id.
    if (DAOImpl::DBLoadPicture(id, lMain)) return true;
    // Separates a missing row, which points to a wrong or replaced sub database, from a row that
    // is there but gave no image. A lookup that throws counts as missing.
    bool found = false;
    try {
      found = !g_dbSub
                   .openRecordset(QStringLiteral("SELECT PICTURE FROM PICTURES WHERE ID = ?1"),
                                  {QVariant(id)})
                   .eof();
    } catch (...) {
    }
    if (!found) {
      if (showErrors()) {
        ui::MsgBox(Lanuage::FormatText(
                       Lanuage::GetText(
                           834, QStringLiteral("Sortavo was unable to load this document from the "
                                               "following subdatabase:%n%s%n%nThis file might have "
                                               "accidently been replaced by an older backup.")),
                       {QStringLiteral("\t") + g_sOpenSubDatabase}),
                   QMessageBox::Critical, QMessageBox::Ok);
      }
      User::WriteLog(
          QStringLiteral("Picture was not loaded. Possible error: bad sub database reference."),
          true, LOG_ERROR);
    } else {
      reportUnreadable(id);
    }
    clearImage();
    return false;
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Error loading: ") + QString::number(e.number()), true,
                   LOG_ERROR);
    if (showErrors()) User::ShowWarning(loadErrorText(e.description()), QString(), e.number());
    clearImage();
    return false;
  }
}

// A folder is selected only when the list shows folders without mixed content; otherwise the tree
// loses its selection. Exceptions stop here, so trouble in the tree cannot undo a picture that is
// already loaded.
void MainStore::syncTree() {
  try {
    if (n_.activeListIsFolders && n_.activeListIsFolders() &&
        !(n_.mixedContent && n_.mixedContent())) {
      const qint32 folder = n_.getParent ? n_.getParent() : 0;
      if (n_.selectFolderNode) n_.selectFolderNode(folder, n_.mayExpand && n_.mayExpand());
    } else if (n_.unselectTreeNode) {
      n_.unselectTreeNode();
    }
  } catch (...) {
  }
}

// The kind read from TEMPLATE1 decides the route: a stored file leaves early, while other
// documents and id 0 go to LoadPictureFromPicbase.
bool MainStore::LoadPicture(qint32 nId) {
  setState();
  if (n_.resizedBefore && !n_.resizedBefore()) return false;
  bool result = false;
  try {
    if (nId != 0) {
      dao::Recordset rs = g_dbMain.openRecordset(
          QStringLiteral("SELECT TEMPLATE1 FROM FOLDERS WHERE ID = ?1"), {QVariant(nId)});
      const QVariant template1 = rs.eof() ? QVariant() : rs.value(QStringLiteral("TEMPLATE1"));
      // A stored file has no page image to show: only its row is checked, and lMain and the shown
      // ids stay as they were.
      if (archive::documentKind(template1) == archive::DocumentKind::StoredFile) {
        clearUndo();
        try {
          return !OpenPicbase(nId, false);
        } catch (const dao::DaoError& e) {
          // The sub database was open already and another program holds
          // it now: its row cannot be read, though nothing is broken.
          if (!e.held()) throw;
          tellSubDatabaseHeld(g_sOpenSubDatabase);
          return true;
        }
      }
    }
    if (!LoadPictureFromPicbase(nId)) {
      setState();
      return false;
    }
    result = true;
    imaging::ImagingControl& lMain = *n_.lMain;
    lMain.setImgRepaint(false);
    if (n_.activeListVisible && n_.activeListVisible()) {
      syncTree();
      if (nId == 0 || lMain.isHidden() || lMain.ImgHandle() == 0) {
        // A control in fit mode keeps its zoom; other modes return to 100 when there is no visible
        // image.
        if (lMain.ImgSizeMode() != imaging::kSizeFit) lMain.setImgZoom(100);
        lMain.setImgRepaint(true);
      }
    }
  } catch (const dao::DaoError& e) {
    // LoadPictureFromPicbase handles its own DaoErrors, so this mainly serves the TEMPLATE1 lookup
    // and the stored-file check, where result is still false.
    if (showErrors()) User::ShowWarning(loadErrorText(e.description()), QString(), e.number());
  }
  setState();
  return result;
}

}  // namespace database
