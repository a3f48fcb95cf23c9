#pragma once
// The main window's export part: the command frmMain.ExportSelection, the
// batch ExportDocuments that writes rows of the archive into a folder (one
// image or stored file per document, one TIFF per multipage document, each
// optionally with its properties text file), the writer of one document
// ExportDocument, and ExportToMultipageTiff, which gathers the pages of
// several selected documents into one TIFF file.
//
// Every file is written under a hidden name in its folder and published by
// a rename that never replaces; nothing is written outside the destination
// the user chose. The files a batch writes as bytes of their own (stored
// pictures, properties files) are published a batch of them at a time,
// after one flush to the disk for all of them. User-interface thread only;
// boxes are modal.
//
// A document whose sub database another program holds is waited for once
// per command (viewer::PictureReads): the command then stops there, leaves
// nothing it wrote for that document (its properties file, its pages, the
// folders made for it) and tells the user why; the documents written before
// it are whole and stay.

#include <QByteArray>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "database/sub_tree.h"
#include "output/export_leftovers.h"

namespace folders {
class ListView;
class ListRow;
}  // namespace folders
class QWidget;
class frmProgress;

namespace dao {
class Database;
}
namespace imaging {
class ImageHolder;
class MultipageTiffWriter;
class PublishBatch;
}  // namespace imaging
namespace viewer {
class MainViewer;
class PictureReads;
}

namespace output {

struct ExportHooks {
  std::function<QWidget*()> mainWindow;
  std::function<folders::ListView*()> activeList;      // lvActiveRef
  std::function<dao::Database*()> mainDatabase;  // the open main database
  std::function<bool()> occupied;                // g_bOccupied
  std::function<void(bool occupied, bool setFocus)> setOccupied;
  std::function<bool()> multiExport;  // frmMain.m_bMultiExport ("multi_export" 1)
  // dlgSearch.FindPath(parent, file-safe, base id): "/A/B" from the top
  // level (below the base folder) down to the row's folder; "" for none.
  std::function<QString(std::int32_t parent, bool fileSafe, std::int32_t baseId)> findPath;
  // frmMain.OpenDocument: writes a stored file's bytes to the name given
  // (its format's extension added, made free); the name written back.
  std::function<bool(std::int32_t id, QString& fileName)> openDocument;
  // The stored bytes of a picture row (its Pictures.Picture, not decoded);
  // absent or false: every page is loaded and saved again.
  std::function<bool(std::int32_t id, QByteArray& bytes)> storedPicture;
  // Whether row id's picture cannot be read now because another program
  // holds its file (looked up, not read; within the command's one wait).
  // Absent: never.
  std::function<bool(std::int32_t id)> pictureHeld;
  // The folder picker (text 765); absent: SysOperations::BrowseForFolder.
  std::function<QString(QWidget* owner, const QString& title)> browseForFolder;
  // FilePrint's save half, set up by the caller from the values given
  // (InitDir, DialogTitle, DefaultExt, Filter, Flags, CancelError): the
  // file chosen. A cancel throws database::FileDialogCancel.
  struct SaveDialog {
    QString InitDir, DialogTitle, DefaultExt, Filter;
    std::int32_t Flags = 0;
    bool CancelError = false;
  };
  std::function<QString(const SaveDialog&)> showSave;
  // frmOcr.lOcr, the scratch image of the multipage TIFF; absent: one of
  // this part's own.
  std::function<imaging::ImageHolder*()> ocrImage;
  // Whether the entries keyed so in the list on show still are the
  // documents they show; when not, the user was told and the list shows
  // what is there now, and nothing is done. Absent: they stand.
  std::function<bool(const QStringList& keys)> entriesStand;
};

class MainExport {
 public:
  MainExport(viewer::MainViewer& viewer, ExportHooks hooks);
  ~MainExport();

  // frmMain.ExportSelection: the selection of the list on show (or the
  // current page of the multipage view) into a folder the user picks.
  void ExportSelection(bool bCurrentPage);
  // frmMain.ExportDocuments: rows ids[1..] (element 0 unused) into sFolder.
  void ExportDocuments(const std::vector<DAOImpl::SubTreeItem>& ids, const QString& sFolder,
                       std::int32_t nBaseId, bool bCurrentPage);
  // frmMain.ExportDocument: one document (mode 1), the first page of a
  // multipage document (2: a new TIFF) or a further page (3: appended to
  // it). The TIFF of modes 2 and 3 is published by FinishMultipage.
  void ExportDocument(std::int32_t nId, QString& sFilename, int nMode);
  // Publishes the TIFF of the pages written in modes 2 and 3 (the pages so
  // far when stopped early); the name published, empty when none.
  QString FinishMultipage();
  // frmMain.WriteExportPropertiesFile: the properties file of the base
  // path; the name written, empty when it could not be written.
  QString WriteExportPropertiesFile(const QString& sDate, const QString& sName,
                                    const QString& sWord1, const QString& sWord2,
                                    const QString& sWord3, const QString& sWord4,
                                    const QString& sWord5, const QString& sNotes,
                                    const QString& sPostal, const QString& sFilename);
  // frmMain.ExportToMultipageTiff: every page of the selected pictures and
  // multipage documents into one TIFF file chosen in the save dialog.
  void ExportToMultipageTiff();

  // The progress window of the batch (made on first use).
  frmProgress& Progress();

  ExportHooks hooks;

 private:
  QWidget* window() const;
  dao::Database* database() const;
  // The destination of the current batch, against which every path written
  // is checked; empty outside a batch (no check then).
  bool insideDestination(const QString& path, bool real) const;
  void refuseOutside(const QString& path);
  // The folder of a row's file with the switch: sFolder + the row's folder
  // path, each component made safe.
  QString folderPathOf(const QVariant& parent, std::int32_t nBaseId) const;
  bool exportStoredFile(std::int32_t nId, QString& sFilename);
  // The steps of ExportDocuments. A batch's shared state; the progress
  // window of two rows or more, or the hourglass of one (steps 2 and 3).
  struct Batch;
  void showBatchProgress(Batch& batch, QWidget* owner);
  // Step 4 for row i: false when the batch stops (Cancel).
  bool exportRow(Batch& batch, std::int32_t i, std::int32_t id, const QString& sFolder,
                 std::int32_t nBaseId, bool bCurrentPage);
  // Publishes the files waiting in later_: all of them, or those whose
  // wait for the disk ran while the next were written (starting the wait of
  // these). Each that could not be is reported as a file not written. A
  // file of a document given up (withdrawn_) is removed once published.
  void publishWaiting(bool all);
  // --- Files another program holds ---
  // Whether the command's reads found a held file.
  bool readsHeld() const;
  // Asks the hook whether row id's picture is held; counts it for the
  // command when it is.
  bool heldNow(std::int32_t id);
  // Takes back what the row given up wrote: its properties file (removed,
  // or once published when it waits in later_), the folders made for it.
  void withdrawRow(const QString& properties);
  // The user is told once that the command stopped at held document id.
  void tellHeld(std::int32_t id);
  // A free name for a new file, none promised to a file waiting in later_.
  QString freeName(const QString& path) const;
  // Step 4.4: the directory of a folder row, made when missing.
  void makeFolderRowDirectory(const QString& dir);
  // Step 4.5: the folder of a row's file with its trailing "/", made when
  // missing; empty when it lies outside the destination.
  QString rowFolder(const QString& sFolder, const QVariant& parent, std::int32_t nBaseId,
                    bool multiExport);
  // Step 4.6: the file-safe base name of a row (a current page by its
  // head's name and its page number).
  QString rowBaseName(dao::Database& db, const QString& name, const QString& template1,
                      const QString& page, bool bCurrentPage) const;
  // Step 6 of ExportToMultipageTiff: busy, the viewer hidden, the progress
  // window of the file shown.
  void showTiffProgress(const QString& file, std::int32_t count, QWidget* owner);
  // ExportDocument, telling a document whose image could not be loaded
  // from one that could not be written.
  // `template1`, when given, is the row's Template1 as already read.
  // Held: another program holds the picture's file; nothing was written.
  enum class ExportOutcome { Written, NotLoaded, NotWritten, Held };
  ExportOutcome exportDocument(std::int32_t nId, QString& sFilename, int nMode,
                               const QString* template1 = nullptr);
  // exportDocument of a page whose stored bytes are the file it writes
  // (WritesStoredBytes): those bytes, not loaded; none when they are not
  // or the copy failed (the page then goes the usual way).
  std::optional<ExportOutcome> exportStoredBytes(std::int32_t nId, QString& sFilename,
                                                 int nMode);
  // A multipage document into one TIFF: its head starts the file, or, when
  // the head cannot be loaded, the first page that can; every page that
  // cannot is reported and left out. False when Cancel stopped it.
  bool exportMultipage(std::int32_t head, const QString& basePath,
                       const std::function<bool()>& cancelled);

  viewer::MainViewer& viewer_;
  std::unique_ptr<frmProgress> progress_;
  std::unique_ptr<imaging::MultipageTiffWriter> tiff_;
  // The page last written from its stored bytes and not loaded since: a
  // batch of one row loads it at its end, so the main image control holds
  // the last page exported as after a load.
  std::int32_t copiedNotLoaded_ = 0;
  QString destination_;
  // The files of the batch that wait to be published together; none
  // outside ExportDocuments, where each file is flushed and published at
  // once. The properties files among them, told apart when reported.
  std::unique_ptr<imaging::PublishBatch> later_;
  QSet<QString> laterProperties_;
  // Partial files of killed exports, removed from each folder written to.
  PartialFileSweep sweep_;
  // The reads of the command in progress; null outside one.
  viewer::PictureReads* reads_ = nullptr;
  // Properties files of rows given up that wait in later_ to be published.
  QSet<QString> withdrawn_;
  // The folders made for the row in progress, outermost first, and those of
  // rows given up, removed once their files are gone.
  QStringList madeForRow_;
  QStringList withdrawnDirs_;
};

// The selected items of a list in list order (key and id); the one place
// the export reads list items.
struct ExportListEntry {
  QString key;
  std::int32_t id = 0;
};
std::vector<ExportListEntry> SelectedListEntries(folders::ListView* list);
// Whether the entries still are what they show (the hook entriesStand).
bool EntriesStand(const ExportHooks& hooks, const std::vector<ExportListEntry>& entries);

}  // namespace output
