#pragma once
// The picture store's part of the main window: locating and opening a
// document's sub database, assigning one to a new document, saving and
// loading page images in the working image lMain, stored files, the import
// of one file and the scan numbering. The main window creates it with the
// neighbours it calls; a neighbour left empty counts as absent (shows
// errors, laid out, nothing to do).
//
// Works on the session values of database_globals.h. User-interface thread
// only; boxes are modal.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "database/new_rows.h"
#include "database/unfiled_pictures.h"

namespace imaging {
class ImageHolder;
class ImagingControl;
}  // namespace imaging

namespace database {

class ImportPreparation;

struct MainStoreNeighbours {
  // The working image; required for LoadPicture and DBSavePicture.
  imaging::ImagingControl* lMain = nullptr;
  std::function<bool()> showErrors;        // frmMain.m_bShowErrors; absent: true
  std::function<bool()> resizedBefore;     // frmMain.m_bResizedBefore; absent: true
  std::function<void()> setState;          // frmMain.SetState
  std::function<void()> clearUndo;         // viewer ClearUndo
  std::function<void()> resetZoomIfEmpty;  // viewer ResetZoomIfEmpty
  // Where the viewer keeps the shown document's id and the id its edits
  // save to; absent: the part's own members below.
  qint32* shownDocumentId = nullptr;   // viewer m_nShownDocumentId
  qint32* viewerDocumentId = nullptr;  // viewer g_nViewerDocumentId
  // Folder tree and lists.
  std::function<qint32()> getParent;          // frmMain.GetParent; absent: 0
  std::function<bool()> activeListVisible;    // lvActiveRef shown; absent: false
  std::function<bool()> activeListIsFolders;  // lvActiveRef is lvFolders
  std::function<bool()> mixedContent;         // frmMain.m_bMixedContent
  std::function<bool()> mayExpand;            // frmMain.m_bMayExpand
  std::function<void(qint32 folderId, bool expand)> selectFolderNode;  // node "FK" + id
  std::function<void()> unselectTreeNode;  // tvFolders.SelectedItem unselected
  // Search and capture dialogs.
  std::function<void()> resetDtFields;  // dlgSearch.ResetDtFields
  std::function<bool()> invertImages;   // dlgNewPic.InvertImages
  // The conversion component's re-keying of a sub database; the result is
  // not used. Absent: nothing is re-keyed.
  std::function<bool(const QString& path, const QString& oldPassword, const QString& newPassword)>
      setSubDatabasePassword;  // DBConversion.SetSubDatabasePassword
};

class MainStore {
 public:
  explicit MainStore(MainStoreNeighbours neighbours);

  // --- Sub database session and location ---
  // Makes `path` the open sub database (read-only when the file, the lock
  // or the main database says so); logs "Open sub database ..." even when
  // it was open. False after the box of the error.
  bool OpenSubDatabase(const QString& path);
  // Finds document id's sub database through Folders.DatabaseID and
  // Databases, repairs a missing Databases row, opens it and rewrites a
  // stored path that differs from the derived one. False after its box.
  bool LocateSubDatabase(qint32 id, bool bForceRemove);
  // LocateSubDatabase, then checks the Pictures row: True when it exists
  // and holds data; boxes 1156/1157 otherwise (always shown).
  bool OpenPicbase(qint32 PictureID, bool ForceRemove);

  // --- Assignment ---
  // Picks the first listed sub database with room (under 671088640 bytes,
  // writable, unlocked, opening; its stored path rewritten in passing when
  // it is opened), else recycles an unused Databases row (never one whose
  // file holds pictures or is open anywhere, in this program or another) or
  // adds one, and writes a new file from the template, opened before its
  // row is stored; makes sure Pictures row nDocumentId exists (unless
  // bInitRow is false: the stores add it with the picture, in one commit).
  // nDatabaseId receives the Databases.ID. False after the error's log line
  // and box.
  bool AssignSubDatabase(qint32& nDocumentId, qint32& nDatabaseId, bool bInitRow = true);

  // --- Page images ---
  // Saves the image of LCtl (lMain when null) into Pictures row nPicID of
  // the open sub database, when changed or Force. The image is encoded
  // first; only then is the sub database's write lock taken, for the read
  // and update of the row in one short write. Errors before the update (no
  // sub database) reach the caller as dao::DaoError; a failed update of the
  // row answers False.
  bool DBPicSave2(qint32 nPicID, bool Force, imaging::ImageHolder* LCtl = nullptr);
  // Shows document nId in lMain; 0 clears it (True). For a stored file it
  // only opens the sub database and answers True when that failed.
  bool LoadPicture(qint32 nId);
  // The picture step of LoadPicture: True only when lMain holds id's image;
  // otherwise lMain is cleared and both shown ids are -1.
  bool LoadPictureFromPicbase(qint32 id);

  // --- Stored files ---
  // Stores Source's bytes as document id's picture, and marks its row, when
  // there is one already, as a stored file of format Template1 (an import
  // writes the mark with the document's row, after the bytes). True when
  // stored.
  bool StoreFileAsBlob(qint32 id, const QString& Source, const QString& Template1);
  // Stored-file document nId: with sFilename empty, a temporary copy opened
  // with its program and deleted afterwards; else written to sFilename
  // (made unique, never over a file). sFilename receives the path used.
  bool OpenDocument(qint32 nId, QString& sFilename);
  // True when the last OpenDocument stopped at a sub database another
  // program holds: its box (unless the loaders' boxes are off) said so, in
  // the in-use words, and that is all the caller has to tell.
  bool OpenStoppedHeld() const { return subDatabaseHeld_; }

  // --- Import and numbering ---
  // Imports one file (or page nPageNumber of it) as a new document in
  // folder nParentId (-1: the current folder). The new row's ID, or -1 with
  // no row left behind. The page is decoded and encoded before anything is
  // written; then its number is taken, its sub database assigned and its
  // picture committed there, each in a short write of its own, and last its
  // row is written in one short write of the main database that finds the
  // folder still there (else dao::DaoError 3021 "The destination folder no
  // longer exists." and DestinationRefused()). Between BeginImportDocument
  // and EndImportDocument the row waits for the document's other pages.
  // Other database errors outside the picture's steps reach the caller as
  // dao::DaoError. A picture stored for a row that is then not written is
  // removed again (RemoveUnfiledPictures). Not to be called inside a
  // transaction on the main database: the main database is not held while
  // the picture is stored.
  qint32 DBSavePicture(const QString& sFilename, const QString& sName, const QString& sWord1,
                       const QString& sWord2, const QString& sWord3, const QString& sWord4,
                       const QString& sWord5, const QString& sZip, const QString& sDate,
                       const QString& sNotes, bool bCopySelection, int nPageNumber,
                       qint32 nParentId);
  // True when the last DBSavePicture (or PagesImportable) stored nothing
  // and said so in a box naming the file (one the imaging control cannot
  // read), so that the import need not name it again.
  bool SaveRefusalShown() const { return saveRefusalShown_; }
  // Whether every page of a multipage image file of `pages` pages passes
  // the check of its header (its size within what the store keeps, its
  // data there), before anything of the file is stored. False after the
  // box a page that fails its load shows (naming the file and the reason)
  // and a log line naming the page: the file is refused whole.
  bool PagesImportable(const QString& sFilename, int pages);
  // The database error that kept the last DBSavePicture's picture out (its
  // number, such as 3026 for a full disk); 0 when none was met there.
  int SaveErrorNumber() const { return saveError_; }
  // True when the last DBSavePicture or EndImportDocument wrote no row
  // because the destination folder was gone by then.
  bool DestinationRefused() const { return destinationRefused_; }
  // The pages of one multipage file: each DBSavePicture until
  // EndImportDocument stores its picture and keeps its row back, and
  // EndImportDocument writes all of them in one short write, so that the
  // pages appear together or not at all. EndImportDocument throws
  // dao::DaoError when the rows could not be written (nothing was, and
  // their pictures were removed again); DropImportDocument files nothing of
  // the document: it forgets the rows kept and removes their pictures (the
  // file is refused whole).
  void BeginImportDocument();
  void EndImportDocument();
  void DropImportDocument() noexcept;
  int DBGetHighestScanIndex(qint32 nParentId, const QString& sName);
  // The files an import is about to store, in its order: their single
  // pages are loaded and encoded ahead on worker threads while the files
  // before them are written (import_preparation.h). What DBSavePicture
  // stores and shows stays what it would be without. Until
  // EndImportPreparation or the next PrepareImport.
  void PrepareImport(const QStringList& files);
  void EndImportPreparation();

  // Pictures row id of the open sub database (a row a store left behind
  // without committing its document is replaced) filled by write(), in one
  // commit of the sub database, which the stores make before the commit of
  // the document's rows. The sub database's write begins when write()
  // begins writing (DBPicSave2 after its encoding, StoreFileAsBlob), not
  // before. False, with nothing kept, when write() answers false;
  // dao::DaoError when a step of the database fails.
  bool StorePicture(qint32 id, const std::function<bool()>& write);

  // The head row of the multipage file being imported; 0 when none.
  qint32 MultipageHeadId() const { return m_lMultipageHeadId; }

  // Used when the viewer keeps none (see the neighbours).
  qint32 m_nShownDocumentId = -1;
  qint32 g_nViewerDocumentId = -1;

 private:
  bool showErrors() const;
  void setState();
  void clearUndo();
  qint32& shownId();
  qint32& viewerId();
  void clearImage();
  void syncTree();
  void reportUnreadable(qint32 id);
  // Sub database `path` is held by another program: the red line and,
  // when boxes are shown, "The sub database '<path>' cannot be opened now."
  // with the in-use sentence.
  void tellSubDatabaseHeld(const QString& path);
  bool assignExisting(qint32& nDatabaseId);
  void createSubDatabase(qint32& nDatabaseId);
  void forgetImport(qint32 id);
  int loadImage(const QString& sFilename, int nPageNumber);
  qint32 storeImage(qint32 id);
  void writeDocumentRows(qint32 parent, const QList<NewRow>& rows,
                         const QList<UnfiledPicture>& pictures);
  void refuseImage(const QString& sFilename, int nPageNumber, int rc);
  // The level StorePicture opens on the sub database once its write() begins.
  struct PictureLevel;
  void beginPictureWrite(qint32 id);

  MainStoreNeighbours n_;
  qint32 m_lMultipageHeadId = 0;
  // The document whose unreadable picture was last reported: loading it
  // again (a new layout, a refresh) shows no second box.
  qint32 unreadableReported_ = 0;
  bool saveRefusalShown_ = false;
  int saveError_ = 0;
  bool destinationRefused_ = false;
  bool subDatabaseHeld_ = false;
  PictureLevel* pictureLevel_ = nullptr;
  // The numbers of the pages of a multipage file, taken in runs: the pages
  // PagesImportable passed and not yet given a number, and those taken.
  int pagesAhead_ = 0;
  QList<qint32> idsAhead_;
  qint32 takeFolderId(int nPageNumber);
  void forgetIdsAhead();
  // The rows of the multipage document being imported, kept back.
  bool documentOpen_ = false;
  qint32 documentParent_ = 0;
  QList<NewRow> documentRows_;
  QList<UnfiledPicture> documentPictures_;  // their pictures, stored already
  std::shared_ptr<ImportPreparation> preparation_;
};

}  // namespace database
