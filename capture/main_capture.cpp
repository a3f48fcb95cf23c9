// The scan session and the import command of the main window.

#include "capture/main_capture.h"
#include "foundations/program_state/reader_edition.h"

#include <QApplication>
#include <algorithm>
#include <utility>

#include "capture/dlg_new_pic.h"
#include "capture/dlg_scan_msg.h"
#include "capture/ocr_engine_start.h"
#include "capture/ocr_template_state.h"
#include "capture/scan_names.h"
#include "database/dao_session.h"
#include "database/folder_stands.h"
#include "database/main_store.h"
#include "database/new_rows.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/measure_time.h"
#include "foundations/message_boxes.h"
#include "foundations/message_dialogs.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/ecf_scan_state.h"
#include "foundations/program_state/modal_hold.h"
#include "foundations/program_state/prog_state.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "foundations/resource_texts.h"
#include "platform/dao/dao_error.h"
#include "platform/imaging/imaging_control.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/ui/message_box.h"

namespace capture {

namespace {

const QString kKey = QString::fromLatin1(Registry::kSettingsKey);
constexpr int kAcquireSuccess = 20084;  // ERROR_TWAIN_OPERATIONERROR counts as success

// Empty text becomes an invalid QVariant instead of an empty string; DATE and TEMPLATE1 are set
// through this.
QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// Also used for counter overflows, which are logged as "code 6: Overflow" although no exception
// was thrown.
void logRecordError(int number, const QString& description) {
  User::WriteLog(QStringLiteral("Error while initialising scan record, code ") +
                     QString::number(number) + QStringLiteral(": ") + description,
                 true, LOG_ERROR);
}

void couldNotSave() {
  User::ShowError(Lanuage::GetText(666, QStringLiteral("The document could not be saved.")));
}


}  // namespace

// The dialog is held by reference and must outlive this object. Its scanner hands over pages
// through the PageDelivered signal, so the connection has to exist before the first acquire.
MainCapture::MainCapture(dlgNewPic& dialog, CaptureHooks hooks)
    : dialog_(dialog), hooks_(std::move(hooks)) {
  connect(&dialog_.Scanner(), &imaging::ImagingControl::PageDelivered, this,
          &MainCapture::onPageDelivered);
}

MainCapture::~MainCapture() = default;

// The hook, when set, decides alone. Otherwise the engine start is waited for first, because the
// global flag is read straight after it.
bool MainCapture::ocrAvailable() const {
  if (hooks_.ocrAvailable) return hooks_.ocrAvailable();
  waitForOcrEngine();
  return g_bOcrAvailable;
}

// Without a hook the answer is 0, and DBInitScanRecord then leaves PARENT out of the row.
qint32 MainCapture::parent() const { return hooks_.getParent ? hooks_.getParent() : 0; }

// Runs the scan dialog, then the question about multipage saving, then the OCR choice, and hands
// over to AcquireScans. A cancel at either dialog skips the scan but still reaches the two hooks
// at the end, which release the window and refresh the tree.
void MainCapture::StartScanSession() {
  if constexpr (ReaderEdition) return;  // the reader scans nothing
  if (hooks_.occupied && hooks_.occupied()) return;
  if (ocrAvailable() && hooks_.setTemplateMode) hooks_.setTemplateMode();
  QWidget* main = hooks_.mainWindow ? hooks_.mainWindow() : nullptr;
  // No queued command may replace the archive while the dialogs are up: the
  // pages go into the folder chosen on this one.
  shell::ModalHold hold;
  // The dialog object is reused between sessions, so an OK left from an earlier one is cleared
  // before it is shown again.
  dialog_.m_bOk = false;
  dialog_.EnsureScannersDetected();
  dialog_.exec();
  if (dialog_.m_bOk) {
    bool cancelled = true;
    {
      dlgScanMsg question(main);
      question.exec();
      cancelled = question.m_bCancel;
      // The page number also carries the mode: -1 means that each page is its own document, 0 or
      // more means multipage. It starts at 0 because DBInitScanRecord raises it before use, which
      // makes the first page 1.
      if (!cancelled) m_nPageNumber = question.SaveMultipage() ? 0 : -1;
    }
    // The target folder belongs to the archive that was open when the hold was taken, so a changed
    // archive is treated like a cancel.
    if (!cancelled && !hold.SameArchive()) {
      User::WriteLog(QStringLiteral("The database changed while the scan dialog was open; nothing was scanned"),
                     true, LOG_ERROR);
      cancelled = true;
    }
    if (!cancelled) {
      if (hooks_.setOccupied) hooks_.setOccupied(true, false);
      QApplication::processEvents();
      bool bOcr = false;
      if (ocrAvailable()) {
        const int after = Registry::GetDWORDDefault(
            HKEY_CURRENT_USER, kKey + QStringLiteral("\\Ocr"), QStringLiteral("OcrAfterScan"), 2);
        // OcrAfterScan: 2, also the default, asks the user; 1 means no OCR; other values start it
        // without asking. With no hook to ask through, the answer is no.
        if (after == 2) {
          bOcr = hooks_.askOcrAfterScan ? hooks_.askOcrAfterScan() : false;
        } else if (after != 1) {
          bOcr = true;
        }
      }
      QApplication::processEvents();
      // ECF mode overrides the choice made above: no OCR follows the scan there.
      AcquireScans(bOcr && !g_bEcfMode && ocrAvailable());
    }
  }
  if (hooks_.setOccupied) hooks_.setOccupied(false, true);
  if (hooks_.refreshTree) hooks_.refreshTree();
}

// Prepares numbering and scanner, lets the acquire call run while onPageDelivered stores the
// pages, then files what is still open and reloads the folder. bOcr only decides whether the
// queued pages are recognised at the end; it has no influence on the queueing.
void MainCapture::AcquireScans(bool bOcr) {
  dialog_.EnsureScannersDetected();
  imaging::ImagingControl& lMain = dialog_.Scanner();
  QWidget* main = hooks_.mainWindow ? hooks_.mainWindow() : nullptr;
  if (hooks_.clearUndo) hooks_.clearUndo();
  if (!dialog_.AutoNumber()) {
    m_nScanIndex = 1;
  } else {
    User::WriteLog(QStringLiteral("Enable Auto Number"));
    database::MainStore* store = hooks_.store ? hooks_.store() : nullptr;
    try {
      // The index is raised before a document is named: if the store answers 4, the first new
      // document gets 5. Without a store, or when the query throws, counting starts from 0 and the
      // first document gets 1.
      m_nScanIndex = store ? store->DBGetHighestScanIndex(parent(), dialog_.DocumentName()) : 0;
    } catch (...) {
      m_nScanIndex = 0;
    }
  }
  if (hooks_.showViewer) hooks_.showViewer(false);
  if (!dialog_.ShowUI()) {
    if (!dialog_.ScanDuplex()) {
      User::WriteLog(QStringLiteral("Simplex scan"));
      lMain.setImgTwainDuplex(false);
    } else {
      User::WriteLog(QStringLiteral("Enable duplex scan"));
      if (lMain.ImgTwainDuplexCapability() == imaging::kTwainDuplexNone) {
        User::WriteLog(QStringLiteral("Scanner does not support duplex scans."), true, LOG_ERROR);
        const int hints =
            Registry::GetDWORDDefault(HKEY_CURRENT_USER, kKey, QStringLiteral("ShowHints"), 255);
        // Bit 2 of ShowHints stands for this hint. The default 255 has it set; "don't show again"
        // writes 255 & ~2 = 253, which leaves the other hints alone. The scan goes on either way.
        if (hints & 2) {
          dlgAdvMsg hint;
          hint.setObjectName(QStringLiteral("dlgAdvMsg"));
          hint.SetMessage(
              Lanuage::FormatText(Lanuage::GetText(
                  794, QStringLiteral(
                           "This scanner probably does not support duplex scanning.Some scanners "
                           "only support duplex when the ADF is turned on, or only support duplex "
                           "scanning from their own driver.%nIf this is the case, try scanning "
                           "using the 'Display scanner software' option."))),
              1, Lanuage::GetText(795, QStringLiteral("Duplex scan")));
          hint.ShowModal(main);
          if (hint.DontShowAgain) {
            Registry::SetDWORD(HKEY_CURRENT_USER, kKey, QStringLiteral("ShowHints"), hints & ~2);
          }
        }
      }
    }
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  User::WriteLog(QStringLiteral("Enable Twain [LT]"));
  lMain.setImgTwainDuplex(dialog_.ScanDuplex());
  dialog_.SetCaption();

  User::SetProgState(1);
  // endDocument sets this when the target folder has vanished, so a result from an earlier session
  // must not linger.
  destinationGone_ = false;
  CMeasureTime watch;
  DAOImpl::DBClosePicbase();
  // storePage turns page events off after a failed page; without switching them on here, the next
  // session would deliver none.
  lMain.setImgTwainPageEvents(true);
  // A failing call answers its code: only a cancel is quiet.
  const bool raise = lMain.ImgRaiseErrors();
  lMain.setImgRaiseErrors(false);
  int rc = 0;
  try {
    // The result is narrowed to a signed 16-bit value: 65535 would become -1, while 20084 fits and
    // still matches kAcquireSuccess.
    rc = std::int16_t(lMain.ImgTwainAcquire(main));
  } catch (const imaging::ImagingError& e) {
    // An error numbered 0 would pass for success below, so it is replaced by the general failure
    // code.
    rc = e.number() != 0 ? e.number() : imaging::kTwainErrFailure;
  } catch (...) {
    rc = imaging::kTwainErrFailure;
  }
  // Reached after a throw too, since the handlers above swallow it; the control gets back the
  // setting it had before the scan.
  lMain.setImgRaiseErrors(raise);
  User::SetProgState(0);
  lMain.ImgTwainEnd(main);
  // Files the pages of a multipage document, which stay in memory until now; single pages were
  // already filed one by one. It must come before the code below, because a failed write changes
  // the queue, m_nLastScannedId and destinationGone_.
  endDocument();
  User::WriteLog(QStringLiteral("Scan session took: ") + QString::number(watch.Elapsed()), true,
                 LOG_TIMING);
  QApplication::restoreOverrideCursor();
  lastResult_ = rc;

  const qint32 folder = parent();
  if (rc == 0 || rc == kAcquireSuccess) {
    if (hooks_.resetDtFields) hooks_.resetDtFields();
    if (bOcr && queue_.hasDocsToProcess() && hooks_.ocrDocuments) hooks_.ocrDocuments(queue_.ids());
    if (hooks_.deInitViewer) hooks_.deInitViewer();
    reloadFolder(folder, m_nLastScannedId, destinationGone_);
  } else {
    // A cancel shows no message, but it is logged and the folder is reloaded without a selection,
    // as after other failures.
    if (rc != imaging::kTwainErrCancel) {
      User::ShowError(Lanuage::FormatText(Lanuage::GetText(663, QStringLiteral("Twain error: %s")),
                                          {User::ResString(rc)}));
    }
    User::WriteLog(QStringLiteral("Failed to acquire image!"), true, LOG_ERROR);
    reloadFolder(folder, 0, destinationGone_);
  }
  User::WriteLog(QStringLiteral("Twain scan session complete"));
  // Emptied whether or not OCR ran, so that pages of this session are not recognised after the
  // next one.
  queue_.cancelDocsToProcess();
  lMain.setImgAutoRects(true);
  if (hooks_.showViewer) hooks_.showViewer(true);
  if (hooks_.setOccupied) hooks_.setOccupied(false, true);
  if (hooks_.focusActiveList) hooks_.focusActiveList();
}

// Reserves an id, assigns a sub database, and appends the finished row to documentRows_ without
// writing it. beginDocument must have run before, as it clears that list. On false the user has
// been told, nothing was appended and nId is unchanged.
bool MainCapture::DBInitScanRecord(qint32& nId) {
  const bool bMultiPage = m_nPageNumber >= 0;
  qint32 id = 0;
  try {
    // The number only: the row is written with the document's others once
    // the pictures are stored.
    id = database::ReserveFolderId();
    User::WriteLog(QStringLiteral("Add new record [") + QString::number(id) + QLatin1Char(']'));
  } catch (const dao::DaoError& e) {
    logRecordError(e.number(), QString::fromUtf8(e.what()));
    couldNotSave();
    return false;
  }

  qint32 databaseId = 0;
  bool assigned = false;
  database::MainStore* store = hooks_.store ? hooks_.store() : nullptr;
  try {
    assigned = store && store->AssignSubDatabase(id, databaseId, false);
  } catch (...) {
    assigned = false;
  }
  if (!assigned) {
    User::WriteLog(QStringLiteral("Unable to assign sub database; image cannot be saved."), true,
                   LOG_ERROR);
    couldNotSave();
    return false;
  }

  QString kind;
  QString name = dialog_.DocumentName();
  const bool numbering = dialog_.AutoNumber();
  if (bMultiPage) {
    if (!raiseCounter(m_nPageNumber)) logRecordError(6, QStringLiteral("Overflow"));
    // The first page's id becomes the head id passed on for naming this and the following pages.
    // The scan index is raised here only, so it counts documents, not pages: after index 4, three
    // pages of one document all use 5.
    if (m_nPageNumber == 1) {
      m_nMultiPageHeadId = id;
      if (numbering && !raiseCounter(m_nScanIndex)) logRecordError(6, QStringLiteral("Overflow"));
    }
    const ScanPageName page =
        scanPageName(name, m_nPageNumber, numbering, m_nScanIndex, m_nMultiPageHeadId);
    name = page.name;
    kind = page.kind;
  } else {
    // Here each page is a document, so each one raises the index. kind stays empty, which leaves
    // TEMPLATE1 null.
    if (numbering && !raiseCounter(m_nScanIndex)) logRecordError(6, QStringLiteral("Overflow"));
    name = scanPageName(name, 0, numbering, m_nScanIndex, 0).name;
  }

  database::NewRow row;
  row.id = id;
  row.set(QStringLiteral("ISFOLDER"), false);
  // Keeps the last 50 characters: a name of 53 loses its first three.
  row.set(QStringLiteral("NAME"), name.right(50));
  // DocumentWords(0) to DocumentWords(4) fill WORD1 to WORD5.
  for (int i = 0; i < 5; ++i) {
    row.set(QStringLiteral("WORD%1").arg(i + 1), dialog_.DocumentWords(i));
  }
  row.set(QStringLiteral("POSTAL"), dialog_.DocumentZip());
  row.set(QStringLiteral("DATE"), textOrNull(dialog_.DocumentDate()));
  row.set(QStringLiteral("DATABASEID"), databaseId);
  row.set(QStringLiteral("TEMPLATE1"), textOrNull(kind));
  // A single page has the number -1 and is stored as page 1; the third page of a multipage
  // document is stored as 3.
  row.set(QStringLiteral("PAGE"), std::max(m_nPageNumber, 1));
  row.set(QStringLiteral("NOTES"), dialog_.DocumentNotes());
  const qint32 folder = parent();
  if (folder > 0) row.set(QStringLiteral("PARENT"), folder);
  // The folder of the document's first row is the one endDocument passes on for the whole
  // document.
  if (documentRows_.isEmpty()) documentParent_ = folder;
  documentRows_.append(row);
  nId = id;

  if (!g_bEcfMode && ocrAvailable()) {
    const int after = Registry::GetDWORDDefault(HKEY_CURRENT_USER, kKey + QStringLiteral("\\Ocr"),
                                                QStringLiteral("OcrAfterScan"), 2);
    // Pages are queued even if the user declined OCR for this session; AcquireScans then ignores
    // the queue and clears it.
    if (after != 1) queue_.processAfterScan(id);
  }
  return true;
}

// refused tells that filing failed because the folder was gone. If the hook confirms that it no
// longer stands, nothing is loaded; without that hook the load is tried anyway. A select of 0
// means no document to select.
void MainCapture::reloadFolder(qint32 folder, qint32 select, bool refused) {
  // As after any deletion by another program.
  if (refused && hooks_.folderStands && !hooks_.folderStands(folder)) return;
  if (hooks_.foldersLoad) hooks_.foldersLoad(folder, select, true, false);
}

// Takes a page that was not stored out of the recognition queue.
void MainCapture::dropPage(qint32 id) {
  // The queue is emptied as a whole and refilled without the page, in the same order: 7, 8, 9
  // without 8 becomes 7, 9. The ids must be copied before the cancel.
  const QList<qint32> ids = queue_.ids();
  queue_.cancelDocsToProcess();
  for (const qint32 queued : ids) {
    if (queued != id) queue_.processAfterScan(queued);
  }
}

// storePage calls this for each page. While a multipage document is open the call does nothing, so
// its pages gather in the same lists.
void MainCapture::beginDocument() {
  if (documentOpen_) return;
  documentOpen_ = true;
  documentRows_.clear();
  documentTemplates_.clear();
  documentIds_.clear();
  documentPictures_.clear();
  // Kept so that endDocument can go back to it when the document cannot be filed.
  lastBeforeDocument_ = m_nLastScannedId;
}

// Writes the gathered rows and closes the document. True also covers the cases with nothing to
// write: no open document, or no page that was stored. False means the write failed and the user
// has been told.
bool MainCapture::endDocument() {
  if (!documentOpen_) return true;
  documentOpen_ = false;
  // The lists are moved out and the document marked closed before the database is touched, so a
  // second call returns at once and cannot file the same pages twice.
  const QList<database::NewRow> rows = std::exchange(documentRows_, {});
  const QHash<qint32, QString> templates = std::exchange(documentTemplates_, {});
  const QList<qint32> ids = std::exchange(documentIds_, {});
  const QList<database::UnfiledPicture> pictures = std::exchange(documentPictures_, {});
  if (rows.isEmpty()) return true;
  try {
    database::WritePictureRows(documentParent_, rows, pictures, [&](const database::NewRow& row) {
      QString templateName = templates.value(row.id);
      int state = 0;
      try {
        TPGWriteTemplate(g_dbMain, row.id, templateName, state, false);
      } catch (const dao::DaoError& e) {
        // A template that cannot be written is only logged. The error is caught inside the
        // callback so that it does not reach WritePictureRows and fail the whole document.
        logRecordError(e.number(), QString::fromUtf8(e.what()));
      }
    });
  } catch (const dao::DaoError& e) {
    logRecordError(e.number(), QString::fromUtf8(e.what()));
    // The pages were not filed (their pictures went again).
    for (const qint32 id : ids) dropPage(id);
    // Otherwise AcquireScans would select a document that was never filed.
    m_nLastScannedId = lastBeforeDocument_;
    if (archive::IsDestinationGone(e.number(), e.description())) {
      // The folder was deleted meanwhile: what a move into it is told.
      destinationGone_ = true;
      User::ShowError(archive::DestinationGoneText(), QString(), e.number());
    } else {
      couldNotSave();
    }
    return false;
  }
  // Only what was committed is reported as scanned.
  if (g_bEcfMode) {
    for (const qint32 id : ids) Ecf::AppendScannedId(id);
  }
  return true;
}

// Called for a delivered page. Standard exceptions from storing stop here instead of passing
// through the signal into the scanner control, and the TWAIN session is ended.
void MainCapture::onPageDelivered() {
  imaging::ImagingControl& lMain = dialog_.Scanner();
  QWidget* main = hooks_.mainWindow ? hooks_.mainWindow() : nullptr;
  User::WriteLog(QStringLiteral("[LT] Process twain page"));
  try {
    storePage();
  } catch (const std::exception& e) {
    // Database and imaging errors carry a number of their own; other exceptions are logged as 0.
    const int number = [&] {
      if (auto* dao = dynamic_cast<const dao::DaoError*>(&e)) return dao->number();
      if (auto* img = dynamic_cast<const imaging::ImagingError*>(&e)) return img->number();
      return 0;
    }();
    User::WriteLog(QStringLiteral("Runtime error ") + QString::number(number) + QLatin1Char('.'),
                   true, LOG_ERROR);
    ui::MsgBox(QStringLiteral("An error occured while processing scanned page!"),
               QMessageBox::Warning, QMessageBox::Ok, QStringLiteral("Error"));
    lMain.ImgTwainEnd(main);
  }
  QApplication::processEvents();
}

// Reserves the record, stores the picture, and only then notes the page as scanned. A single page
// is filed at once, a multipage one when AcquireScans calls endDocument. Each failure switches
// page events off so that no further pages are taken.
void MainCapture::storePage() {
  imaging::ImagingControl& lMain = dialog_.Scanner();
  if (dialog_.InvertImages()) lMain.ImgInvert();
  // A multipage session's pages form one document; a single page is one.
  const bool single = m_nPageNumber < 0;
  beginDocument();
  qint32 id = 0;
  if (!DBInitScanRecord(id)) {
    // No row was added, so this only closes the document and does not write.
    if (single) endDocument();
    lMain.setImgTwainPageEvents(false);
    return;
  }
  QString templateName = hooks_.selectedTemplate ? hooks_.selectedTemplate() : QString();
  if (templateName.isEmpty()) templateName = noTemplateEntry();
  documentTemplates_.insert(id, templateName);
  // A page whose picture is not stored would stay an empty document. The
  // page is encoded before its sub database is written; the main database
  // is not held meanwhile.
  bool saved = false;
  database::MainStore* store = hooks_.store ? hooks_.store() : nullptr;
  try {
    saved = store && store->StorePicture(id, [&] { return store->DBPicSave2(id, true, &lMain); });
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("Error: ") + QString::fromUtf8(e.what()), true, LOG_ERROR);
    saved = false;
  }
  if (!saved) {
    // The last row is the one DBInitScanRecord has just appended for this page. Earlier pages of a
    // multipage document keep their rows and are still filed at the end of the session.
    documentRows_.removeLast();
    documentTemplates_.remove(id);
    dropPage(id);
    if (single) endDocument();
    couldNotSave();
    lMain.setImgTwainPageEvents(false);
    return;
  }
  documentIds_.append(id);
  // Pairs the page with the sub database open right after storing; a later page may go to another
  // one.
  documentPictures_.append({id, g_sOpenSubDatabase});
  // Must be set before endDocument, which puts the previous value back if the write fails.
  m_nLastScannedId = id;
  if (single && !endDocument()) lMain.setImgTwainPageEvents(false);
}

void MainCapture::DoImport() {
  if constexpr (ReaderEdition) {
    return;  // the reader imports nothing, and has no import routine
  } else {
    if (hooks_.occupied && hooks_.occupied()) return;
    if (hooks_.setOccupied) hooks_.setOccupied(true, true);
    const qint32 id = dialog_.ImportDocuments();
    if (hooks_.deInitViewer) hooks_.deInitViewer();
    // An id of 0 or less selects nothing. If the import found its folder gone, reloadFolder first
    // checks that the folder still stands.
    reloadFolder(parent(), id > 0 ? id : 0, dialog_.DestinationGone());
    if (hooks_.setOccupied) hooks_.setOccupied(false, true);
    if (hooks_.refreshTree) hooks_.refreshTree();
  }
}

}  // namespace capture
