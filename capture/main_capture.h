#pragma once
// The main window's capture part: the scan command (id 11), one
// acquisition with its page handler and page record, and the import
// command (id 29). The dispatcher calls StartScanSession and DoImport; the
// command server calls AcquireScans after preparing the session itself.
// User-interface thread only.

#include <QHash>
#include <QList>
#include <QObject>
#include <QtGlobal>
#include <memory>

#include "capture/capture_hooks.h"
#include "capture/ocr_queue.h"
#include "database/new_rows.h"
#include "database/unfiled_pictures.h"

class dlgNewPic;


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
  // Takes one page's number (in a short write of its own), assigns it a
  // sub database and fills its Folders row, which is written with the
  // document's other rows once their pictures are stored (endDocument);
  // False (nothing kept) after the box when it cannot.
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
  // The document being stored: its rows are written together, in one
  // short write of the main database that finds the folder still there,
  // when it ends, the pictures having committed page by page before them.
  // A multipage session's document ends with the acquisition, a single
  // page's with the page. False after the box when the rows could not be
  // written ("The destination folder no longer exists." when the folder
  // was deleted meanwhile); their pictures are then removed again.
  void beginDocument();
  bool endDocument();
  bool ocrAvailable() const;
  qint32 parent() const;
  // The lists open folder again, select chosen; when a store was refused
  // for the folder's deletion (refused) and it is gone, the window shows
  // the folder above it instead (hooks_.folderStands).
  void reloadFolder(qint32 folder, qint32 select, bool refused);

  dlgNewPic& dialog_;
  CaptureHooks hooks_;
  OcrQueue queue_;
  int lastResult_ = 0;
  bool documentOpen_ = false;
  qint32 documentParent_ = 0;
  QList<database::NewRow> documentRows_;       // its rows, kept back
  QHash<qint32, QString> documentTemplates_;   // their recognition templates
  QList<qint32> documentIds_;       // pages stored in it, in delivery order
  QList<database::UnfiledPicture> documentPictures_;  // their pictures
  qint32 lastBeforeDocument_ = 0;  // m_nLastScannedId before it
  bool destinationGone_ = false;   // the acquisition's folder was found deleted
};

}  // namespace capture
