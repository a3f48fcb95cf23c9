#pragma once
// The main window's capture part: the scan command (id 11), one
// acquisition with its page handler and page record, and the import
// command (id 29). The dispatcher calls StartScanSession and DoImport; the
// command server calls AcquireScans after preparing the session itself.
// User-interface thread only.

#include <QList>
#include <QObject>
#include <QtGlobal>
#include <memory>

#include "capture/capture_hooks.h"
#include "capture/ocr_queue.h"

class dlgNewPic;

namespace database {
class StoreTransaction;
}

namespace capture {

class MainCapture : public QObject {
  Q_OBJECT
 public:
  // The dialog's imaging control scans; its PageDelivered is handled here.
  MainCapture(dlgNewPic& dialog, CaptureHooks hooks);
  ~MainCapture() override;

  // Command 11.
  void StartScanSession();
  // One acquisition into the current folder with the session settings in
  // place; the caller has set the busy state, which this clears at its end.
  void AcquireScans(bool bOcr);
  // Adds and fills one page's Folders row with a sub database assigned;
  // False (no row left) when it cannot. The row commits with the level the
  // caller holds on the main database (the page's document).
  bool DBInitScanRecord(qint32& nId);
  // Command 29.
  void DoImport();

  // The recognition queue the pages of a session go into.
  OcrQueue& Queue() { return queue_; }

  // -1 one document per page; 0 a multipage document starts; n page n was
  // the last stored.
  int m_nPageNumber = -1;
  int m_nScanIndex = 1;
  qint32 m_nMultiPageHeadId = 0;
  qint32 m_nLastScannedId = 0;
  // The last acquisition's result code.
  int LastResult() const { return lastResult_; }

 private:
  void onPageDelivered();
  void storePage();
  void dropPage(qint32 id);
  // The document being stored: its rows commit together when it ends, the
  // pictures having committed page by page before them. A multipage
  // session's document ends with the acquisition, a single page's with
  // the page. False after the box when the rows could not be committed.
  void beginDocument();
  bool endDocument();
  bool ocrAvailable() const;
  qint32 parent() const;

  dlgNewPic& dialog_;
  CaptureHooks hooks_;
  OcrQueue queue_;
  int lastResult_ = 0;
  std::unique_ptr<database::StoreTransaction> document_;
  QList<qint32> documentIds_;       // pages stored in it, in delivery order
  qint32 lastBeforeDocument_ = 0;  // m_nLastScannedId before it
};

}  // namespace capture
