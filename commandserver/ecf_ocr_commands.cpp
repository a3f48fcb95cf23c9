/*
 * Runs text recognition by filling the OCR form's queue and then letting the form work through it.
 * ApplyOcr is the one entry to the form: it turns ids into queued documents, by way of queueList
 * for an ordinary run or directly for a single document when g_bEcfAcquireText is set. AcquireText
 * wraps it, raising that global flag for the length of the call and judging the outcome by
 * g_sEcfAcquiredText. Events run in between and may destroy the form, so it is held by QPointer
 * and tested again after such steps.
 */
#include "commandserver/ecf_ocr_commands.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QComboBox>
#include <QWidget>
#include <vector>

#include "capture/frm_ocr.h"
#include "capture/ocr_engine_start.h"
#include "commandserver/ecf_command_services.h"
#include "database/document_kind.h"
#include "database/sub_tree.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/ecf_acquire_text.h"
#include "platform/dao/recordset.h"
#include "platform/ocr/ocr_wrapper.h"
#include "platform/ui/work_windows.h"

namespace ECF {
namespace {

using archive::DocumentKind;

void notice(const char* text) { User::WriteLog(QString::fromLatin1(text), true, LOG_NOTICE); }

// The kind of row id, or nothing when there is none (a folder counts as
// none when documentsOnly).
struct RowKind {
  bool exists = false;
  bool folder = false;
  DocumentKind kind = DocumentKind::Picture;
};

RowKind readRow(std::int32_t id, bool documentsOnly) {
  dao::Recordset row = g_dbMain.openRecordset(
      documentsOnly ? QStringLiteral("SELECT IsFolder, Template1 FROM Folders WHERE Id = ?1 AND NOT IsFolder")
                    : QStringLiteral("SELECT IsFolder, Template1 FROM Folders WHERE Id = ?1"),
      {id});
  RowKind r;
  if (row.eof()) return r;
  r.exists = true;
  r.folder = row.value(QStringLiteral("IsFolder")).toInt() != 0;
  r.kind = archive::documentKind(row.value(QStringLiteral("Template1")));
  return r;
}

// Queues a document by its kind: a picture or page alone, a multipage
// head with its pages; a stored file is logged and passed over.
void queueDocument(frmOcr& form, std::int32_t id, DocumentKind kind) {
  switch (kind) {
    case DocumentKind::Picture:
    case DocumentKind::MultipageFollow:
      form.ProcessAfterScan(id);
      return;
    case DocumentKind::MultipageHead: {
      form.ProcessAfterScan(id);
      // Follow-up pages carry their head's id in Template1: for head 57 the query looks for
      // "MC57". The head itself does not match and is queued separately above.
      dao::Recordset pages = g_dbMain.openRecordset(
          QStringLiteral("SELECT Id FROM Folders WHERE Template1 = ?1"), {QStringLiteral("MC%1").arg(id)});
      for (; !pages.eof(); pages.moveNext()) form.ProcessAfterScan(pages.value(QStringLiteral("Id")).toInt());
      return;
    }
    // Passing over a stored file does not fail the run by itself; ApplyOcr reports a document
    // error only if the queue is still empty at the end.
    case DocumentKind::StoredFile:
      notice("ECF: OCR -> Can not process this document");
      return;
  }
}

void queueList(frmOcr& form, QList<std::int32_t>& ids, bool subtrees) {
  // The list {0, 0} becomes {0, a, b, ...} with the top-level rows, in the caller's own list.
  // Element 0 is kept because the loop below starts at 1. In a longer list an id of 0 is looked up
  // like any other.
  if (ids.size() == 2 && ids[1] == 0) {
    ids = {ids[0]};
    dao::Recordset top =
        g_dbMain.openRecordset(QStringLiteral("SELECT Id FROM Folders WHERE Parent IS NULL"));
    for (; !top.eof(); top.moveNext()) ids.append(top.value(QStringLiteral("Id")).toInt());
  }
  for (int i = 1; i < ids.size(); ++i) {
    const std::int32_t id = ids[i];
    const RowKind row = readRow(id, false);
    if (!row.exists) {
      // An unknown id is logged and skipped, so the remaining ids are still queued.
      notice("ECF: OCR -> Invalid reference");
    } else if (row.folder && subtrees) {
      std::vector<DAOImpl::SubTreeItem> items;
      DAOImpl::DBGetSubTree(id, items, false, true, false);
      // Subtree items are queued one by one, without queueDocument's lookup of a head's pages.
      for (const DAOImpl::SubTreeItem& item : items)
        if (!item.IsStoredFile) form.ProcessAfterScan(item.ID);
    } else if (row.folder) {
      // Without subtrees, just the documents directly in the folder are taken; its subfolders are
      // left out.
      dao::Recordset docs = g_dbMain.openRecordset(
          QStringLiteral("SELECT Id, Template1 FROM Folders WHERE Parent = ?1 AND NOT IsFolder"), {id});
      for (; !docs.eof(); docs.moveNext())
        queueDocument(form, docs.value(QStringLiteral("Id")).toInt(),
                      archive::documentKind(docs.value(QStringLiteral("Template1"))));
    } else {
      queueDocument(form, id, row.kind);
    }
  }
}

// The end of every run that set the busy state.
class RunTidyUp {
 public:
  explicit RunTidyUp(frmOcr& form) : form_(&form) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (const auto& set = Services().setOccupied) set(true, true);
  }
  // Runs on each way out of ApplyOcr once the busy state is set, early returns and exceptions
  // included. Override cursors stack in Qt, so the one set in the constructor needs exactly one
  // restore here. The progress call is wrapped because an exception leaving a destructor would end
  // the program.
  ~RunTidyUp() {
    if (form_) form_->CancelDocsToProcess();
    try {
      trovocr3::OcrSetProgress(0, 0, 3);
    } catch (...) {
      // The library went: there is no progress window to close.
    }
    if (const auto& set = Services().setOccupied) set(false, false);
    QApplication::restoreOverrideCursor();
    if (const auto& state = Services().setState) state();
  }
  RunTidyUp(const RunTidyUp&) = delete;
  RunTidyUp& operator=(const RunTidyUp&) = delete;

 private:
  // Becomes null if the form is destroyed during the run, and the destructor then skips the queue
  // but still frees the rest.
  QPointer<frmOcr> form_;
};

}  // namespace

EcfResult ApplyOcr(QList<std::int32_t>& ids, bool unprocessedOnly, bool subtrees) {
  capture::waitForOcrEngine();
  frmOcr* found = Services().ocr ? Services().ocr() : nullptr;
  // Tested after the wait above, and before RunTidyUp exists, so a refusal here leaves cursor and
  // busy state untouched.
  if (!g_bOcrAvailable || !g_bOcrInitialised || found == nullptr) return ECF_ERR_BUSY;
  QPointer<frmOcr> form(found);
  RunTidyUp tidy(*form);
  EcfResult result = ECF_OK;
  try {
    form->chkUnprocessedOnly->setChecked(unprocessedOnly);
    if (form->cmbTemplates->count() > 0) form->cmbTemplates->setCurrentIndex(0);
    if (QWidget* main = Services().mainWindow ? Services().mainWindow() : nullptr;
        main && ui::MayTakeFocus())
      main->raise();
    QCoreApplication::processEvents();
    if (!form) return ECF_ERR_BUSY;

    // The global flag, not a parameter, selects the single-document road; subtrees has no effect
    // on it, and ids beyond element 1 are ignored.
    if (g_bEcfAcquireText) {
      const std::int32_t id = ids.size() > 1 ? ids[1] : 0;
      // With documentsOnly set, a folder's id is answered like a missing one. The same goes for id
      // 0, used when the list holds nothing but its placeholder, unless a document has that id.
      const RowKind row = readRow(id, true);
      if (!row.exists) {
        notice("ECF: OCR -> Invalid reference");
        return ECF_ERR_DOCUMENT;
      }
      if (row.kind == DocumentKind::StoredFile) {
        notice("ECF: OCR -> Cannot process this document");
        return ECF_ERR_DOCUMENT;
      }
      form->ProcessAfterScan(id);
    } else {
      trovocr3::OcrSetCaption(3, Lanuage::GetText(1009, QStringLiteral("Bezig met voorbereiden OCR:")));
      trovocr3::OcrSetCaption(2, Lanuage::GetText(1008, QStringLiteral("Herkenningsproces:")));
      trovocr3::OcrSetProgress(0, 0, 4);
      queueList(*form, ids, subtrees);
      if (!form) return ECF_ERR_BUSY;
    }
    // The queue can be empty although ids were given, for instance when they were all unknown or
    // stored files.
    if (form->HasDocsToProcess()) {
      form->ApplyOcr(false, false);
      // A text that could not be stored is no success.
      if (form && form->driver.StoppedForHeldArchive()) {
        notice("ECF: OCR -> Another program is using the database; the text was not stored");
        result = ECF_ERR_BUSY;
      }
    } else {
      notice("ECF: OCR -> No documents to process");
      result = ECF_ERR_DOCUMENT;
    }
  } catch (const std::exception& e) {
    // Standard exceptions end here as a busy result; other types pass on to the caller, after the
    // tidy-up has run.
    User::WriteLog(QStringLiteral("OCR: ") + QString::fromLocal8Bit(e.what()) + QStringLiteral(" (0)"),
                   true, LOG_ERROR);
    result = ECF_ERR_BUSY;
  }
  return result;
}

EcfResult AcquireText(std::int32_t id) {
  // An earlier document's text must never stand in for this one's.
  g_sEcfAcquiredText.clear();
  // The leading 0 fills the placeholder element, so the document sits at index 1, where ApplyOcr
  // reads it.
  QList<std::int32_t> one{0, id};
  g_bEcfAcquireText = true;
  EcfResult result = ECF_ERR_BUSY;
  try {
    result = ApplyOcr(one, false, false);
  } catch (...) {
    // The flag has to drop on this road too, or the next ordinary run would take the
    // single-document branch.
    g_bEcfAcquireText = false;
    throw;
  }
  g_bEcfAcquireText = false;
  // A run can succeed without yielding text, and that counts as a document error.
  if (result == ECF_OK && g_sEcfAcquiredText.isEmpty()) result = ECF_ERR_DOCUMENT;
  return result;
}

}  // namespace ECF
