#include "commandserver/ecf_export.h"

#include <QCoreApplication>

#include "commandserver/ecf_command_services.h"
#include "commandserver/ecf_state.h"
#include "database/document_kind.h"
#include "database/document_pages.h"
#include "database/picture_load.h"
#include "foundations/database_in_use.h"
#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/resource_texts.h"
#include "output/export_leftovers.h"
#include "output/export_writer.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/multipage_writer.h"

namespace ECF {
namespace {

void info(const QString& text) { User::WriteLog(text, true, LOG_INFO); }
void red(const QString& text) { User::WriteLog(text, true, LOG_ERROR); }

// A name the writer may use: absolute, with a last component that can be a
// file. The empty name goes on to the writer's own refusal (14).
bool usableName(const QString& file) {
  if (file.isEmpty()) return true;
  if (!file.startsWith(QLatin1Char('/'))) return false;
  const QString last = FileOperations::GetFileName(file);
  return !last.isEmpty() && last != QLatin1String(".") && last != QLatin1String("..");
}

bool notSaved() {
  red(QStringLiteral("This document was not succesfully saved! [Cancelled]"));
  return false;
}

// The save's failure: logged, the warning shown whatever the error-box
// switch says.
bool saveFailed(const QString& file, int code, SaveFailure& why) {
  output::ReportExportSaveFailure(file, code);
  why = code == imaging::kImgErrFileOpen ? SaveFailure::FileNotMade : SaveFailure::Other;
  return false;
}

// A picture whose sub database another program holds: the client is told
// busy, the log says why (the loader's line names the lock).
bool heldNotSaved(std::int32_t id, SaveFailure& why) {
  const DAOImpl::PictureLoadFailure& failure = DAOImpl::LastPictureLoadFailure();
  red(QStringLiteral("This document cannot be exported now. ") + User::DatabaseInUseText() +
      QStringLiteral(" [id = ") + QString::number(id) + QStringLiteral("] ") + failure.description +
      QStringLiteral(" (") + QString::number(failure.number) + QLatin1Char(')'));
  why = SaveFailure::Held;
  return false;
}

bool pictureHeld() { return DAOImpl::LastPictureLoadFailure().held; }

}  // namespace

bool SaveDocumentFile(std::int32_t id, QString& file, int mode,
                      std::unique_ptr<imaging::MultipageTiffWriter>& pages, SaveFailure& why) {
  why = SaveFailure::None;
  const QString folder = FileOperations::GetParentDir(file);
  if (!file.isEmpty() && !FileOperations::DirExists(folder)) {
    info(QStringLiteral("Create Folder: [") + folder + QStringLiteral("] "));
    FileOperations::MakePath(folder);
  }
  // Once per folder for the channel's life: a client exporting thousands of
  // documents into one folder must not read that folder thousands of times.
  if (!file.isEmpty()) {
    static output::PartialFileSweep sweep;
    sweep.Folder(folder);
  }
  info(QStringLiteral("Save: [") + file + QStringLiteral("]"));
  imaging::ImageHolder& image = HiddenImage();
  image.setImgHandle(0);
  // A page stored as the very file written goes as its bytes, not loaded.
  QByteArray stored;
  if (!file.isEmpty()) {
    if (DAOImpl::DBReadPicture(id, stored) && output::WriteStoredExportPage(stored, file, mode, pages)) {
      if (mode != 1) QCoreApplication::processEvents();
      return true;
    }
    if (pictureHeld()) return heldNotSaved(id, why);
  }
  bool loaded = false;
  {
    output::QuietDebugWindow quiet;
    loaded = DAOImpl::DBLoadPicture(id, image);
  }
  // Not taken for a stored file: that would open the same held file again.
  if (!loaded && pictureHeld()) return heldNotSaved(id, why);
  if (!loaded) {
    why = SaveFailure::Other;
    info(QStringLiteral("Export document"));
    const auto& open = Services().openDocument;
    if (mode == 1 && !file.isEmpty() && open && open(id, file)) return true;
    info(QStringLiteral("Error saving image ") + file +
         QStringLiteral(", it was not loaded from sub database."));
    return notSaved();
  }
  QCoreApplication::processEvents();
  if (image.ImgHandle() == 0 || file.isEmpty()) {
    red(QStringLiteral(" Error saving image ") + file +
        QStringLiteral(", invalid filename or document contains no data."));
    image.setImgHandle(0);
    why = SaveFailure::Other;
    return notSaved();
  }
  if (mode == 3 && !pages) {
    image.setImgHandle(0);
    why = SaveFailure::Other;
    return notSaved();
  }
  const int code = output::WriteExportPage(image, file, mode, pages);
  image.setImgHandle(0);
  if (mode != 1) QCoreApplication::processEvents();
  if (code > 0) return saveFailed(file, code, why);
  return true;
}

EcfResult ExportDocument(std::int32_t id, QString& file) {
  if (const auto& set = Services().setOccupied) set(false, true);
  QCoreApplication::processEvents();
  if (!usableName(file)) {
    red(QStringLiteral("Error saving file. [") + file + QStringLiteral("]"));
    return ECF_ERR_INVALIDFILE;
  }
  EcfResult result = ECF_OK;
  SaveFailure why = SaveFailure::None;
  std::unique_ptr<imaging::MultipageTiffWriter> pages;
  // A sub database another program holds is waited for once for the whole
  // document, not once for each of its pages.
  dao::LockWaitBudget budget(dao::lockWaitBounds().readMs);
  try {
    dao::Recordset row = g_dbMain.openRecordset(
        QStringLiteral("SELECT Template1 FROM Folders WHERE Id = ?1 AND NOT IsFolder"), {id});
    const bool exists = !row.eof();
    const bool multipage = exists && archive::documentKind(row.value(QStringLiteral("Template1"))) ==
                                         archive::DocumentKind::MultipageHead;
    row.close();
    if (!exists) {
      red(QStringLiteral("Error saving file. [id = ") + QString::number(id) + QStringLiteral("]"));
      result = ECF_ERR_DOCUMENT;
    } else if (multipage) {
      if (!SaveDocumentFile(id, file, 2, pages, why)) {
        result = ECF_ERR_DOCUMENT;
      } else {
        for (const std::int32_t page : archive::DocumentPageIds(g_dbMain, id, false)) {
          QString same = file;
          if (!SaveDocumentFile(page, same, 3, pages, why)) {
            result = ECF_ERR_DOCUMENT;
            break;
          }
        }
      }
      if (why == SaveFailure::Held) {
        // The document could not be read whole now: none of it is left.
        if (pages) pages->Discard();
        pages.reset();
      } else if (pages && pages->PagesWritten() > 0) {
        // The pages written so far make the file, also when a later one failed.
        const QString published = pages->Publish();
        if (published.isEmpty()) result = ECF_ERR_DOCUMENT;
        else file = published;
      }
    } else if (!SaveDocumentFile(id, file, 1, pages, why)) {
      result = ECF_ERR_DOCUMENT;
    }
  } catch (const std::exception& e) {
    red(QStringLiteral("Error code 0: ") + QString::fromLocal8Bit(e.what()));
    if (g_bEcfErrorMessages) User::ShowWarning(QStringLiteral("Error saving file: ") + file, QString(), 0);
    result = ECF_ERR_UNDEFINED;
  }
  if (const auto& set = Services().setOccupied) set(false, true);
  // A file that could not be made (a folder that could not be made, a name
  // that is a folder) is the client's fault, not the document's; a held sub
  // database is nobody's: busy, try again later.
  if (result == ECF_ERR_DOCUMENT && why == SaveFailure::FileNotMade) result = ECF_ERR_INVALIDFILE;
  if (result == ECF_ERR_DOCUMENT && why == SaveFailure::Held) result = ECF_ERR_UNDEFINED;
  return result;
}

}  // namespace ECF
