#pragma once
// The main database session's part of the main window: opening the main
// database and showing its top level (DBInitialise), closing it and
// emptying everything that showed it (DBDeinitialise), the version check
// that converts an old archive and reports its sub databases
// (DBCheckVersion), and the first activation's database steps.
//
// The part reaches the other parts of the main window through the hooks
// below, which the main window fills; a hook left empty is a step left out.
// Works on the session values of database_globals.h. User-interface thread
// only; boxes are modal.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class QWidget;

namespace database {

struct MainSessionHooks {
  // Folder tree and lists.
  std::function<void(qint32 id, qint32 nId, bool bSwitchTab, bool bReloadParent)>
      foldersLoad;                           // frmMain.FoldersLoad
  std::function<void()> clearTreeAndList;    // tree nodes (updates locked) and lvFolders items
  std::function<void()> clearSearchResults;  // lvSearchResults items
  // Search and capture dialogs.
  std::function<void(bool bDefaults)> searchSetSearchDescription;  // dlgSearch
  std::function<void()> searchDoRefresh;                           // dlgSearch.DoRefresh
  std::function<void(bool bDefaults)> newPicSetSearchDescription;  // dlgNewPic
  std::function<void(const QString&)> setSearchResultInfo;         // frmMain.m_sSearchResultInfo
  // Viewer.
  std::function<void()> clearUndo;       // frmMain.ClearUndo
  std::function<void()> clearMainImage;  // lMain emptied (image handle 0)
  std::function<void()> deInitViewer;    // frmMain.DeInitViewer
  std::function<void(bool)> showViewer;  // frmMain.ShowViewer
  // Shell.
  std::function<void()> setCaption;       // frmMain.SetCaption
  std::function<void(bool)> setUserMode;  // frmMain.SetUserMode
  std::function<bool()> adminMode;        // frmMain.m_bAdminMode; absent: true
  std::function<void()> setupMRU;         // frmMain.SetupMRU
  std::function<QWidget*()> mainWindow;   // owner of the check's wait window
  // The free bytes of a path's drive; absent: SysInfo::GetDiskFreeBytes.
  std::function<qint64(const QString& path)> diskFreeBytes;
  // The engine error of the lock test's trial open; absent:
  // SysOperations::DatabaseTrialOpenError. For errors the database layer
  // never gives on an open (3050, 3061).
  std::function<int(const QString& path)> trialOpenError;
  // The edition; absent: the build's ReaderEdition.
  std::optional<bool> readerEdition;
};

class MainSession {
 public:
  explicit MainSession(MainSessionHooks hooks = {});

  // Opens sDatabaseName as the main database and shows its top level. An
  // empty name closes instead (True). False, with no database open, after
  // the box or log line that tells why.
  bool DBInitialise(const QString& sDatabaseName);
  // Closes the main and sub database and empties the window's views.
  void DBDeinitialise();
  // Makes sure the main database and its sub databases carry the current
  // password and layout, converting a version-4 archive, and reports the
  // sub databases that are damaged, unconverted, missing or misplaced (all
  // of them when bCheckValid, else only the unconverted). A sub database
  // another program holds past the wait for it is reported as in use, never
  // as damaged, logged with the lock's error, and left alone. True when
  // there was nothing to do or everything is in order. A read-only archive
  // is left untouched (True).
  bool DBCheckVersion(const QString& sDatabaseName, bool bCheckValid);

  // The first activation's database steps: unless the reader runs or the
  // archive is read-only, the version check (registry DatabaseCheck, 1
  // when missing) and the memo table; outside command mode the open; then
  // "Database loaded" or "Database not loaded".
  void FirstActivationDatabase(const QString& sConfiguredDatabase);

  // Opens sDatabaseName read-only and closes it again, to learn before the
  // archive on show is closed whether DBInitialise could open this one; a
  // version-4 archive, which the version check converts, counts as one
  // except in the reader. 0, or the error number after the log line and box
  // that DBInitialise shows for it. Nothing of the session changes.
  static int TryArchive(const QString& sDatabaseName, bool reader = false);
  // The same for the archive on show, chosen again under the name
  // sDatabaseName: read through its own connection, since a trial open
  // would meet this process's own exclusive open. 0, or 3218 after the log
  // line and box of an archive another program holds past the wait; any
  // other failure is left to the reopening, as before.
  static int TryArchiveOnShow(const QString& sDatabaseName);

  // Adds the memo table and logs whether it is there. False also when the
  // component could not be made, and for a read-only archive
  // (IsReadOnlyArchive), which is left as it is.
  static bool AddMemoSupport(const QString& path);
  // The same without the log line, for a caller that logs the outcome.
  static bool EnableMemoSupport(const QString& path);

  // The archive file cannot be changed by this process: its attribute, a
  // folder it may not write to, a read-only medium, or a lock held
  // elsewhere.
  static bool IsReadOnlyArchive(const QString& path);

  bool readerEdition() const;
  const MainSessionHooks& hooks() const { return h_; }

 private:
  void failureSteps();
  qint64 diskFree(const QString& path) const;
  int trialOpenError(const QString& path) const;
  // What the trial open's error decides before the open: false after its
  // box when the archive cannot be opened.
  bool acceptTrialOpen(int error, const QString& path);

  MainSessionHooks h_;
};

// The configured main database at start-up: registry Database, the program
// folder + "/Scanbases/Scanbase30.dat" (written) when missing.
QString ConfiguredDatabase();

}  // namespace database
