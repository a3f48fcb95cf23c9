#pragma once
// The recognition driver without its window: the queue, the recognition
// image lOcr and one run over the queue. Each queued document's page is
// brought into lOcr (the shown image, the row's picture, or the command
// server's image), recognised by the engine library, and its text stored
// with the document and, when asked, written to a text file.
//
// A document counts as recognised (state 1) only after its text was
// stored; a cancelled or failed page stays unrecognised.
//
// User-interface thread only. The engine recognises on its own thread while
// ApplyOcr waits in a local event loop, so windows keep working during a
// run; the caller holds the busy state so no command starts meanwhile.

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>

#include "capture/ocr_queue.h"
#include "capture/ocr_template_state.h"
#include "platform/imaging/image_holder.h"

namespace dao {
class Database;
}

namespace capture {

// What the driver needs of the main window. A hook left empty counts as
// absent: no database, no shown image, not multipage, no box.
struct OcrDriverHooks {
  std::function<dao::Database*()> database;          // g_dbMain; absent: the global
  std::function<imaging::ImageHolder*()> lMain;      // the working image
  std::function<bool()> multiPageView;               // m_bMultiPageView
  std::function<bool()> setAppropriateBitmap;        // SetAppropriateBitmap
  std::function<qint32()> viewerDocumentId;          // g_nViewerDocumentId
  std::function<bool(qint32)> loadPicture;           // LoadPicture into lMain
  std::function<void(bool)> setShowErrors;           // m_bShowErrors
  std::function<imaging::ImageHolder*()> lEcf;       // the command server's image
  std::function<void(const QString&)> openTextFile;  // absent: the user's text editor
  std::function<void()> templateErrorBox;            // box 1047
  std::function<void(const QString&, const QString&)> cannotMakeFolder;  // box 1044
  std::function<void()> nothingToDoBox;                                  // box 1048
  std::function<void(const QString&)> runErrorBox;  // box 1039 (error text given)
  std::function<bool()> readOnly;                   // the reader build or a read-only database
};

// The options of a run, as the dialog's controls hold them.
struct OcrRunOptions {
  bool unprocessedOnly = false;  // chkUnprocessedOnly
  QString exportFolder;          // txtExpFolder
};

class OcrDriver {
 public:
  explicit OcrDriver(OcrDriverHooks hooks = {});

  OcrDriverHooks hooks;
  OcrQueue queue;
  imaging::ImageHolder lOcr;  // the image handed to the engine; empty between documents
  bool m_bShowTemplateError = false;

  // One run over the queue (see the file comment). templates: the list and
  // the chosen entry; a document's own template is looked up through it.
  // The progress window is closed, the queue emptied and the loaders' boxes
  // switched back on however the run ends. Always true.
  bool ApplyOcr(bool bSelection, bool bShowResult, const OcrRunOptions& options,
                TemplateList& templates);

  // Whether the last run stopped because another program held the archive
  // past the wait when a document's picture was to be read or its
  // recognition state or text stored: nothing of that document and the
  // ones after it was stored.
  bool StoppedForHeldArchive() const { return stoppedForHeld_; }

  // The queue without the documents already recognised; false when the user
  // cancelled in the progress window.
  bool FilterUnprocessed();

  // The text file for document Id's recognised text: in sPath when it is
  // given, else in the export folder (ExportMode 1) or the temporary folder;
  // nExportFormat becomes 0, plain text. exportFolder: txtExpFolder's text.
  QString GetFileOut(qint32 Id, int& nExportFormat, const QString& sPath,
                     const QString& exportFolder);
  // A packed bitmap of lOcr's image for the engine (freed by the caller
  // with imaging::GlobalFree); false, logged, when lOcr holds none.
  bool GetOcrDib(std::intptr_t& handle);

 private:
  dao::Database& db() const;
  bool readOnly() const;
  void run(bool bSelection, bool bShowResult, const OcrRunOptions& options,
           TemplateList& templates);
  bool bringPage(qint32 id, int count, bool bSelection, TemplateList& templates);
  void storeText(qint32 id, const QString& text, bool bSelection, bool bShowResult,
                 const OcrRunOptions& options);

  bool stoppedForHeld_ = false;
  bool pageHeld_ = false;  // the last page's picture was held past its wait
};

// The Ocr settings the run reads.
int ocrExportMode();

}  // namespace capture
