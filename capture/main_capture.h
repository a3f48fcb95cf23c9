#pragma once
// The main window's capture part: the scan command (id 11), one
// acquisition with its page handler and page record, and the import
// command (id 29). The dispatcher calls StartScanSession and DoImport; the
// command server calls AcquireScans after preparing the session itself.
// User-interface thread only.

#include <QObject>
#include <QtGlobal>

#include "capture/capture_hooks.h"
#include "capture/ocr_queue.h"

class dlgNewPic;

namespace capture {

class MainCapture : public QObject {
  Q_OBJECT
 public:
  // The dialog's imaging control scans; its PageDelivered is handled here.
  MainCapture(dlgNewPic& dialog, CaptureHooks hooks);

  // Command 11.
  void StartScanSession();
  // One acquisition into the current folder with the session settings in
  // place; the caller has set the busy state, which this clears at its end.
  void AcquireScans(bool bOcr);
  // Adds and fills one page's Folders row with a sub database assigned;
  // False (no row left) when it cannot.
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
  bool ocrAvailable() const;
  qint32 parent() const;

  dlgNewPic& dialog_;
  CaptureHooks hooks_;
  OcrQueue queue_;
  int lastResult_ = 0;
};

}  // namespace capture
