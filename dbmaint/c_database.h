#pragma once
// The tool's one database class: the connection to the open main database,
// the one to the sub database being worked on, and the maintenance
// operations. User-interface thread only.
//
// Errors raised by the lookup queries of OpenPicbase (and by the rewrite of
// a Databases row) are dao::DaoError and go to the caller, as do failures of
// VirtualDocumentPath's and GetParentId's queries; DocumentInfo and
// RemoveDoc step over theirs.

#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <QVariantList>
#include <QVector>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "dbmaint/held_files.h"
#include "dbmaint/problem_code.h"
#include "platform/dao/ado.h"
#include "platform/dao/dao_error.h"

namespace dbmaint {

class frmProgress;
class PictureDecodeAhead;
class frmReorganize;

class CDatabase {
 public:
  CDatabase() = default;
  ~CDatabase();
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  ado::ConnectionPtr m_AdoCnMain;
  ado::ConnectionPtr m_AdoCnPdb;
  // Message boxes of the connection and open operations on or off.
  bool m_bShowErrors = true;

  // Where reported problems are listed (the main window's lvDocuments) and
  // the owner of the boxes; either may be absent.
  void SetProblemList(QTreeWidget* list) { problemList_ = list; }
  QTreeWidget* ProblemList() const { return problemList_; }
  void SetOwner(QWidget* owner) { owner_ = owner; }
  // Empties the problem list for a run and lists again the documents the
  // tool has removed since the archive was opened: the open removes them
  // before any run, and the user must still see which went.
  void StartProblemList();
  // The sub-database list a renumbering refills (the main window's lvPicbases).
  void SetPdbList(QTreeWidget* list) { refillList_ = list; }

  // The template with the file name and password put in; a value that holds
  // ";", a quote or outer blanks is quoted so the string reads back as given.
  QString ConnectString(const QString& sFileName, const QString& sPwd) const;
  // Replaces the main connection; True when the database is open and can be
  // written. A failed write test leaves the connection open.
  bool OpenDatabase(const QString& sConnectString, bool bAllowReadOnly);
  // "Data Source" of the main connection; "" without one.
  QString MainDatabaseName() const;
  // Makes the document's sub database the current sub-database connection:
  // 0, PDB_CORRUPT (no Databases row for it), PDB_NOT_FOUND, PDB_LINK_ERROR
  // (main file gone) or PDB_OPEN_ERROR. sDatabaseName gets the file name
  // reached ("" for PDB_CORRUPT). PicbaseHeld() tells a PDB_OPEN_ERROR
  // because another program holds the file past the wait for it; during a
  // check such a file is noted held and not tried again.
  ProblemCode OpenPicbase(std::int32_t nPicId, QString& sDatabaseName, std::int32_t& nDatabaseId);
  bool PicbaseHeld() const { return picbaseHeld_; }
  // Picks a listed sub database with room and makes sure it has a Pictures
  // row for nPicId; nPdbId is left alone when none qualifies.
  void AssignPicbase(std::int32_t nPicId, std::int32_t& nPdbId);
  void SetPicbase(ado::ConnectionPtr AdoCn);
  // While one lives, the sub databases OpenPicbase opens stay open and it
  // goes back to them rather than opening them again; all are closed when it
  // ends, however the work ends (compaction and reorganisation need the
  // files closed). One at a time.
  class KeptPicbases {
   public:
    explicit KeptPicbases(CDatabase& db);
    ~KeptPicbases();
    KeptPicbases(const KeptPicbases&) = delete;
    KeptPicbases& operator=(const KeptPicbases&) = delete;

   private:
    CDatabase& db_;
  };
  void SetDatabase(ado::ConnectionPtr AdoCn);
  static bool Connected(const ado::ConnectionPtr& AdoCn);
  static void Disconnect(ado::ConnectionPtr& AdoCn);

  // Documents (problem reporting, paths, details, removal).
  ProblemCode VirtualDocumentPath(std::int32_t nPicId, QString& sVirtPath);
  // The same for a row whose Parent is `parent` (as GetParentId reads it):
  // the path depends on the parent alone.
  ProblemCode VirtualFolderPath(std::int32_t parent, QString& sVirtPath);
  // The parent row nId's Parent value names, as GetParentId reads it.
  static std::int32_t ParentOf(std::int32_t nId, const QVariant& parent);
  void DocumentInfo(std::int32_t nPicId, QString& sName, QString& sWords, QString& sNotes,
                    QString& sDate, QString& sZip);
  bool RemoveDoc(std::int32_t nPicId);

  // The open database's version (5, 4; 2, 1 or 0 for Tenvaro's), set by
  // the main window.
  std::int16_t m_nVersion = 0;

  // The check of the whole database by the flags: 64 the folders alone,
  // else the document loop. m_bAnalysed tells whether the last run ended
  // uncancelled.
  void Analyse(AnalyseFlags Flags, std::int16_t nVersion);
  // Every picture of every listed sub database against its document row:
  // rows made for pictures without one, orphaned pages made single, empty
  // pictures relinked or reported. Ends at a sub database it cannot open.
  void AnalyseLinkTo();
  bool m_bAnalysed = false;
  // While a check runs, the files another program holds past the wait for
  // them (none otherwise): its steps and its reading ahead pass them over.
  HeldFiles* HeldInCheck() { return heldInCheck_ ? &*heldInCheck_ : nullptr; }

  // Folders: empty ones reported (with the progress window); follow-up
  // pages without their head made single documents; the pages of each
  // multipage document numbered 2, 3, ... (version 5 only).
  void AnalyseFolders();
  void CheckMultipageParentMissing();
  void MultipageRenumberPages();
  // Rows whose Parent links lead round in a circle (a folder its own parent
  // included) cannot be reached from the top: the oldest row of each circle
  // moves to the top level and is reported as VIRTUAL_PATH_FIXED. Every check
  // but the empty-folder one runs it first. A failed move is logged.
  void BreakFolderLoops();

  // Sub databases: the list and its repairs, and the renumbering to 1..n.
  // ManagePdbList reports its errors in boxes and goes on; UnlinkUnused
  // changes files and tables together or not at all (a failure is logged,
  // shown while m_bShowErrors, and leaves the archive as it was).
  bool ManagePdbList(QTreeWidget* list);
  // The documents of sub database 0 the last ManagePdbList kept because the
  // log would not take their names, and the system's reason; none (0) when
  // it kept none or another database has been opened since.
  struct KeptDocuments {
    std::size_t count = 0;
    QString reason;
  };
  const KeptDocuments& KeptForTheLog() const { return keptForTheLog_; }
  void UnlinkUnused(bool bRefill);
  // Finishes or takes back a renumbering a crash interrupted; False when a
  // plan is left that could not be settled.
  bool FinishRenumbering();
  // Main folder + "/" + main base name + "_" + number + ".pdb".
  QString CanonicalPdbPath(std::int32_t number) const;
  // "#,###,###KB" of the length in whole kilobytes ("KB" under one).
  static QString FormatKilobytes(std::int64_t bytes);

  // Compaction through the companion's worker: the file replaced only by a
  // copy that opens and passes SQLite's integrity check, and only while no
  // other program has it open and it did not change meanwhile; never a file
  // read-only by its mode. CompactAll takes each listed path as stored
  // (one outside the archive's folder or behind a link is logged and left
  // alone), then the main database with its connection closed and
  // reopened; it goes on after a failure.
  bool CompactSingle(const QString& sPath);
  bool CompactAll();
  // Free bytes on the file system of a path, -1 when unknown; empty:
  // SysInfo::GetDiskFreeBytes.
  std::function<std::int64_t(const QString&)> m_FreeBytes;

  // Packs the pictures into as few sub databases as fit (each filled until
  // its file reaches m_nFullBytes), sets the emptied files aside, renumbers
  // and compacts the main database. True when Databases had a row. Runs
  // with the owner disabled and the busy window shown; hiding that window
  // stops the run after the current picture.
  bool Reorganize();
  // Removes what interrupted compactions left beside the main database and
  // the canonical names of the listed sub databases (the compacted copy, its
  // journal, the replacement's temporary file, a journal without its file);
  // each removal is logged.
  void RemoveLeftovers();
  std::int64_t m_nFullBytes = 671088640;
  // The busy window of the last run (each run shows a new one).
  frmReorganize* ReorganizeWindow() const;
  // The reorganisation's working data: a listed sub database, a picture on
  // its way.
  struct PdbEntry {
    std::int32_t id = 0;
    QString path;
  };
  struct SourceRow;

 private:
  friend class CDatabaseTestAccess;

  // Why a renumbering stopped short: the message it shows (or would show
  // while m_bShowErrors is off), and whether another program holding a file
  // past the wait for it was the cause.
  struct RenumberRefusal {
    QString message;
    bool held = false;
  };

  ado::ConnectionPtr OpenConnection(const QString& sConnectString);
  // Read-only when asked, and always for a file whose mode says so. A
  // failure's error is kept in lastOpenError_.
  ado::ConnectionPtr OpenConnection(const QString& sConnectString, bool bReadOnly);
  // Whether the last OpenConnection failed because another program holds
  // the file; during a check the file is then noted held.
  bool OpenFailedHeld(const QString& path);
  // Whether the error says another program holds the file; during a check
  // the file is then noted held.
  bool NoteIfHeld(const QString& path, const dao::DaoError& e);
  // The check's record of held files, made by the outermost of Analyse and
  // AnalyseLinkTo, which tells the user at its end.
  class HeldFilesScope;
  // The one box that names the files a check passed over because another
  // program held them.
  void TellNotChecked(const HeldFiles& held);
  // A sub database's connection: read-only unless the file lies in the
  // archive's own folder (no link, no other folder).
  ado::ConnectionPtr OpenPdbConnection(const QString& path);
  bool InsideArchiveFolder(const QString& path) const;
  // Lets go of the current sub-database connection: closed, unless a
  // KeptPicbases keeps it open.
  void ReleasePicbase();
  void ShowAdoErrors(const std::vector<ado::Error>& errors);
  void ReportProblem(std::int32_t nId, ProblemCode nCode, const QString& sPdbPath,
                     const QString& sName, const QString& sVirtPath);
  // ReportProblem's row in the problem list, without its log line; the
  // list scrolls to a new row when `follow` (scrolling lays the whole list
  // out, so a batch of rows scrolls once, after its last).
  void ListProblem(std::int32_t nId, ProblemCode nCode, const QString& sPdbPath,
                   const QString& sName, const QString& sVirtPath, bool follow = true);
  // Lists the removed documents from `first` on, scrolled to the last.
  void ListRemoved(std::size_t first);
  std::int32_t GetParentId(std::int32_t nId);
  bool IsMainDatabaseFile(const QString& path) const;
  // The id of another listed sub database that holds data for the picture,
  // 0 when none does; *unsearchedHeld then tells whether one another
  // program held could not be searched (the search proved nothing).
  std::int32_t FindAlternativePicbase(std::int32_t nSkip, std::int32_t nPicId,
                                      bool* unsearchedHeld = nullptr);
  // Numbers the head of each multipage document 1 and its pages 2, 3, ...
  // in their order where the numbers had gaps or repeats; each document in
  // one transaction, then reported as PAGE_NUMBERS_FIXED. The first error
  // goes to the caller.
  void RenumberMultipagePages();
  // The picture's decode for the thorough check: taken from the decoders
  // ahead when they hold it for these bytes, else decoded here. Its
  // thumbnail is shown when `show` (the window's paced updates).
  ProblemCode DecodeCurrentPicture(ado::Recordset& picture, frmProgress* window, std::int32_t id,
                                   PictureDecodeAhead* ahead, bool show);
  std::int64_t FreeBytes(const QString& path) const;
  // The reorganisation's steps: the busy window shown; the run's list
  // collected (false: the run stops); the move loop (false: stopped); the
  // final phase. The busy window's caption, Cancel and the compaction
  // during which Cancel is not taken.
  void ShowReorganizeWindow();
  // False stops the run; `refused` is then set when the renumbering
  // stopped it, before anything was moved.
  bool CollectRunList(std::vector<PdbEntry>& list, bool& result,
                      std::optional<RenumberRefusal>& refused);
  // The box that says a run stopped by the renumbering changed nothing and why.
  void TellNotReorganised(const RenumberRefusal& refused);
  bool MoveAll(const std::vector<PdbEntry>& list, ado::ConnectionPtr& source,
               ado::ConnectionPtr& destination);
  void ReorganizeFinalPhase(const QString& mainPath, ado::ConnectionPtr& source,
                            ado::ConnectionPtr& destination);
  bool ReorganizeVisible() const;
  void ReorganizeCaption(int text, const QVariantList& args = {});
  void ReorganizeCancelEnabled(bool on);
  bool ReorganizeCompact(const QString& path);
  struct MoveLoop;
  // One picture's move within the open batch; the documents made for
  // different duplicates are added to `fixed` (ID, destination path). Only
  // a picture whose document names `from` moves; any other is a leftover
  // copy and stays.
  void MoveRow(const SourceRow& row, const PdbEntry& from, const PdbEntry& to, ado::ConnectionPtr& source,
               ado::ConnectionPtr& destination, std::vector<std::pair<std::int32_t, QString>>& fixed);
  QString StillNeeded(std::int32_t sourceId, const QString& path);

  QPointer<QTreeWidget> problemList_;
  // The documents the sub-database list's repair removed from the open
  // archive; forgotten when another database is opened.
  struct RemovedDocument {
    std::int32_t id = 0;
    QString name;
    QString virtPath;
    QString pdbPath;
  };
  std::vector<RemovedDocument> removedDocuments_;
  KeptDocuments keptForTheLog_;
  QPointer<QWidget> owner_;
  QPointer<QTreeWidget> refillList_;
  bool linkAnalysisCancelled_ = false;
  // Whether the last UnlinkUnused ran to its end.
  bool renumbered_ = false;
  // Why the last UnlinkUnused stopped short; empty when it did not.
  std::optional<RenumberRefusal> renumberRefusal_;
  QPointer<frmReorganize> reorganizeWindow_;
  // The connections a KeptPicbases keeps, by path; empty while none lives.
  std::optional<std::map<QString, ado::ConnectionPtr>> keptPdbs_;
  std::optional<dao::DaoError> lastOpenError_;
  bool picbaseHeld_ = false;
  std::optional<HeldFiles> heldInCheck_;
};

class CDatabase::HeldFilesScope {
 public:
  explicit HeldFilesScope(CDatabase& db) : db_(db), outer_(!db.heldInCheck_) {
    if (outer_) db_.heldInCheck_.emplace();
  }
  ~HeldFilesScope() {
    if (outer_) db_.heldInCheck_.reset();
  }
  HeldFilesScope(const HeldFilesScope&) = delete;
  HeldFilesScope& operator=(const HeldFilesScope&) = delete;
  bool Outer() const { return outer_; }

 private:
  CDatabase& db_;
  const bool outer_;
};

}  // namespace dbmaint
