// The recognition run: pages brought from the archive, read by the engine,
// their text stored and written out. The main program only: the reader
// recognises nothing.

#include "capture/ocr_driver.h"

#include <QCoreApplication>

#include "capture/ocr_engine_start.h"
#include "capture/ocr_languages.h"
#include "capture/ocr_page_preparation.h"
#include "capture/ocr_text_output.h"
#include "capture/text_editor.h"
#include "database/document_kind.h"
#include "database/picture_load.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/ecf_acquire_text.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/dib_packed.h"
#include "platform/imaging/global_memory.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/ocr/ocr_wrapper.h"

namespace capture {

namespace {

QString ocrKey() { return QString::fromLatin1(Registry::kSettingsKey) + QStringLiteral("\\Ocr"); }

int ocrSetting(const char* name, int fallback) {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, ocrKey(), QString::fromLatin1(name),
                                   fallback);
}

void info(const QString& text) { User::WriteLog(text, true, LOG_INFO); }
void error(const QString& text) { User::WriteLog(text, true, LOG_ERROR); }

int errorNumber(const std::exception& e) {
  if (const auto* d = dynamic_cast<const dao::DaoError*>(&e)) return d->number();
  if (const auto* i = dynamic_cast<const imaging::ImagingError*>(&e)) return i->number();
  if (const auto* b = dynamic_cast<const trovocr3::BindError*>(&e)) return b->number();
  return 0;
}

// The packed bitmap of one page, freed however the page ends.
struct PackedDib {
  std::intptr_t handle = 0;
  ~PackedDib() { imaging::GlobalFree(handle); }
};

// Switches the loaders' boxes off for the run and back on at its end.
struct ShowErrorsOff {
  const std::function<void(bool)>& set;
  bool off = false;
  void now() {
    if (set) set(false);
    off = true;
  }
  ~ShowErrorsOff() {
    if (set) set(true);
  }
};

}  // namespace

int ocrExportMode() { return ocrSetting("ExportMode", 0); }

bool OcrDriver::ApplyOcr(bool bSelection, bool bShowResult, const OcrRunOptions& options,
                         TemplateList& templates) {
  waitForOcrEngine();
  ShowErrorsOff showErrors{hooks.setShowErrors};
  stoppedForHeld_ = false;
  try {
    m_bShowTemplateError = true;
    trovocr3::OcrSetCaption(3, Lanuage::GetText(1009, QStringLiteral("Preparing OCR session:")));
    trovocr3::OcrSetCaption(2, Lanuage::GetText(1008, QStringLiteral("Recognition process:")));
    bool go = true;
    if (options.unprocessedOnly) {
      go = FilterUnprocessed();
    } else {
      trovocr3::OcrSetProgress(0, 0, 1);
    }
    if (go && !queue.hasDocsToProcess()) {
      info(QStringLiteral("No documents to process in this session"));
      if (options.unprocessedOnly && !g_bEcfMode && hooks.nothingToDoBox) hooks.nothingToDoBox();
      go = false;
    }
    if (go) {
      showErrors.now();
      run(bSelection, bShowResult, options, templates);
    }
  } catch (const std::exception& e) {
    const QString description = QString::fromUtf8(e.what());
    // Another program holding the archive is told as such below, not as an
    // engine that could not start.
    const auto* dao = dynamic_cast<const dao::DaoError*>(&e);
    if (dao && dao->held()) {
      stoppedForHeld_ = true;
    } else if (hooks.runErrorBox) {
      hooks.runErrorBox(description);
    }
    error(QStringLiteral("OCR: ") + description + QStringLiteral(" (") +
          QString::number(errorNumber(e)) + QLatin1Char(')'));
  }
  // The end of every run, cancelled and failed ones included.
  try {
    trovocr3::OcrSetProgress(0, 0, 3);
  } catch (const std::exception&) {
    // Without the library there is no window to close.
  }
  // A client learns it from the command's answer.
  if (stoppedForHeld_ && !g_bEcfMode) {
    User::ShowDatabaseInUse(QStringLiteral("Text recognition has stopped."));
  }
  queue.cancelDocsToProcess();
  lOcr.setImgHandle(0);
  return true;
}

void OcrDriver::run(bool bSelection, bool bShowResult, const OcrRunOptions& options,
                    TemplateList& templates) {
  trovocr3::OcrSetCaption(
      3, Lanuage::GetText(1188, QStringLiteral("Creating search index: Document %d / %d")));
  const OcrLanguageCodes codes =
      ocrLanguageCodes(ocrSetting("PrimLanguage", 1), ocrSetting("SecLanguage", 0));
  trovocr3::SetLanguages(codes.primary, codes.secondary);

  const QList<qint32> ids = queue.ids();
  const int count = int(ids.size());
  for (int i = 1; i <= count; ++i) {
    const qint32 id = ids[i - 1];
    info(QStringLiteral("OCR: ") + QString::number(count - i + 1) +
         QStringLiteral(" document(s) left to process."));
    info(QStringLiteral("OCR: Load image [") + QString::number(id) +
         QStringLiteral("] for processing."));
    int status = 1;
    if (bringPage(id, count, bSelection, templates)) {
      PackedDib dib;
      if (GetOcrDib(dib.handle)) {
        trovocr3::SetDocumentTotal(count);
        trovocr3::SetDocumentIndex(i);
        const QString text = trovocr3::ProcessPageMem2(dib.handle, status, 0);
        if (status == 0) storeText(id, text, bSelection, bShowResult, options);
      }
    }
    lOcr.setImgHandle(0);
    if (status == -1) break;
    if (pageHeld_) stoppedForHeld_ = true;
    if (stoppedForHeld_) {
      // Every later text would wait as long and fail the same way.
      error(QStringLiteral("OCR: Another program is using the database; recognition stops."));
      break;
    }
    QCoreApplication::processEvents();
  }
}

// Puts the page of document id on lOcr; false skips the document.
bool OcrDriver::bringPage(qint32 id, int count, bool bSelection, TemplateList& templates) {
  // A page's picture waits for another program's hold once; a hold that
  // outlasts it ends the run (see run()).
  dao::LockWaitBudget oneWait(dao::lockWaitBounds().readMs);
  struct Note {
    const dao::LockWaitBudget& wait;
    bool& held;
    ~Note() { held = wait.spent(); }
  } note{oneWait, pageHeld_};
  if (g_bEcfMode) {
    imaging::ImageHolder* ecf = hooks.lEcf ? hooks.lEcf() : nullptr;
    if (ecf == nullptr || !DAOImpl::DBLoadPicture(id, *ecf)) return false;
    lOcr.setImgHandle(ecf->ImgHandle());
    return lOcr.ImgHandle() != 0;
  }
  imaging::ImageHolder* page = hooks.lMain ? hooks.lMain() : nullptr;
  if (page == nullptr) return false;
  if (count == 1 && hooks.multiPageView && hooks.multiPageView() && hooks.setAppropriateBitmap) {
    hooks.setAppropriateBitmap();
  }
  // The shown image stands for the document only when it is that document's.
  const bool shown = count == 1 && page->ImgHandle() != 0 && hooks.viewerDocumentId &&
                     hooks.viewerDocumentId() == id;
  if (!shown) {
    dao::Recordset rs = db().openRecordset(
        QStringLiteral("SELECT TEMPLATE1 FROM FOLDERS WHERE ID = ?1"), {QVariant(id)});
    const bool picture =
        !rs.eof() &&
        archive::documentKind(rs.value(QStringLiteral("TEMPLATE1")).toString().trimmed()) !=
            archive::DocumentKind::StoredFile;
    rs.close();
    if (!picture) {
      // No row, or a stored file: whatever lMain holds is not its page.
      error(QStringLiteral("OCR: Unable to load picture for recognition."));
      return false;
    }
    if (!hooks.loadPicture || !hooks.loadPicture(id)) {
      error(QStringLiteral("OCR: Unable to load picture for recognition."));
    }
    if (oneWait.spent()) return false;
  }
  OcrRun run{db(), readOnly(), templates, m_bShowTemplateError, hooks.templateErrorBox};
  return PrepareOcrImage(run, id, bSelection, templates.selected, *page, lOcr);
}

void OcrDriver::storeText(qint32 id, const QString& text, bool bSelection, bool bShowResult,
                          const OcrRunOptions& options) {
  dao::Database& d = db();
  if (g_bEcfMode) {
    if (g_bEcfAcquireText) {
      g_sEcfAcquiredText = text;
    } else if (storeOcrText(d, id, text, true, &stoppedForHeld_)) {
      // The whole page was read, without a template.
      QString none = QString::fromLatin1(archive::kNoOcrTemplate);
      int state = 1;
      TPGWriteTemplate(d, id, none, state, readOnly());
    }
    return;
  }
  // A region adds to the text and leaves the state as it was.
  if (storeOcrText(d, id, text, !bSelection, &stoppedForHeld_) && !bSelection)
    markRecognised(d, id, readOnly());
  const int exportMode = ocrExportMode();
  const std::function<void(const QString&)> open =
      hooks.openTextFile ? hooks.openTextFile
                         : std::function<void(const QString&)>(OpenInTextEditor);
  int format = 0;
  if (exportMode == 1) {
    const QString path = GetFileOut(id, format, QString(), options.exportFolder);
    WriteOcrTextFile(path, text, bShowResult, open);
  } else if (bShowResult) {
    const QString path = GetFileOut(id, format, FileOperations::GetTempDir(), options.exportFolder);
    WriteOcrTextFile(path, text, true, open);
  }
}

QString OcrDriver::GetFileOut(qint32 Id, int& nExportFormat, const QString& sPath,
                              const QString& exportFolder) {
  nExportFormat = 0;
  return ocrTextFilePath(
      db(), Id, ocrOutputFolder(ocrExportMode(), sPath, exportFolder, hooks.cannotMakeFolder));
}

bool OcrDriver::GetOcrDib(std::intptr_t& handle) {
  handle = lOcr.ImgHandle() != 0 ? lOcr.ImgGetDib(imaging::kDibPackedGlobal) : 0;
  if (handle == 0) {
    error(QStringLiteral("OCR: Bitmap contains no data!"));
    return false;
  }
  return true;
}

}  // namespace capture
