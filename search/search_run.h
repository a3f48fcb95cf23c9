#pragma once
// The frame both searches run in: the start (flag, inputs off, the result
// list emptied behind its stand-in with painting locked, the clip playing),
// the step after each row (events pumped, a stop asked for answered by the
// abort question), one entry per hit, the normal end with its summary and
// the end on failure. Everything goes through the dialog, found again after
// every pump: a dialog gone meanwhile ends the run quietly. The run knows
// the dialog only as a search::SearchWindow.
//
//   search::SearchRun run(dialog, &g_dbMain, foldersOnly);
//   run.Start();
//   for (each row; run.Running(); ) {
//     if (!run.AddHit(search::ReadHitRow(rs))) break;   // ended on failure
//     rs.moveNext();
//     if (!run.AfterRow()) break;                       // stopped
//   }
//   if (run.Running()) run.End();
// A failed step of the search itself goes to Fail(number): true means skip
// it and go on, false means the run has ended on failure.

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "search/find_path.h"
#include "search/hit_entry.h"
#include "search/search_window.h"

namespace folders {
class ListView;
class ListRow;
class SearchResultBatch;
}  // namespace folders

namespace dao {
class Database;
class Recordset;
}

namespace search {

class SearchRun {
 public:
  SearchRun(SearchWindow* dialog, dao::Database* db, bool foldersOnly);
  // A run left without an end (an exception in the search) still gives the
  // inputs and the list's painting back.
  ~SearchRun();
  SearchRun(const SearchRun&) = delete;
  SearchRun& operator=(const SearchRun&) = delete;

  // Start steps 1 to 5.
  void Start();
  // After each row: pumps events (at most every PumpInterval ms), then asks
  // whether to abort when the flag was cleared. False: the loop ends.
  bool AfterRow();
  // The entry of one row, counted first. False when a failure ended the run.
  bool AddHit(const HitRow& row);
  // A failed step: logged in red with its number. True while the run goes
  // on (searching and not 91); false after the end on failure.
  bool Fail(int number);
  // The normal end (also after a cancel). stopAnimation: the simple search
  // stops the clip before the flag is cleared.
  void End(bool stopAnimation = false);
  // The end on failure: box 428 with the last number. boxFirst: the simple
  // search shows the box before the wind-up.
  void EndOnFailure(bool boxFirst = false);

  // Reads the folder rows of these ids at once for the paths of the hits
  // below them (a batch's parents). A failure here is left to the lookup
  // of each path, which reports it as before.
  void KnowFolders(const QList<std::int32_t>& ids);

  bool Running() const { return running_; }
  // The run goes on but the user has asked it to stop (the dialog's flag is
  // cleared, or the dialog is gone).
  bool StopAsked() const;
  // Failures that end the run show their box before the wind-up (the
  // simple search's order) rather than after it.
  void SetBoxFirst(bool boxFirst) { boxFirst_ = boxFirst; }
  std::int64_t Documents() const { return documents_; }
  std::int64_t Folders() const { return folders_; }
  int LastError() const { return lastError_; }
  QString Summary() const;

  // Events are pumped at most this often (ms) while rows go by; 0 pumps
  // after every row. The stop flag is read after every row either way.
  static void SetPumpInterval(int ms);
  static int PumpInterval();

  // For measuring the search apart from the list: while a clock is set,
  // every run adds to it the time spent on the result list (emptying it,
  // the entries with their locations and names, the end's sort and tab).
  // Null (the default) reads no clock at all.
  static void SetFillClock(std::chrono::nanoseconds* clock);

 private:
  QString location(const HitEntry& entry, bool& goOn);
  QString multiPageName(std::int32_t headId);
  void unlock();
  // Empties the list the first time the run has something to place there
  // or ends: a run that fails before (another program's hold refused its
  // first query) leaves what the list showed, its summary with it.
  void clearOnce();
  // The entries gathered for list, those of another list placed first.
  folders::SearchResultBatch& batchFor(folders::ListView* list);
  // Places the gathered entries: before events are pumped or a box shows,
  // and at the end, so whatever else runs sees every entry made so far.
  void placeGathered();

  SearchWindowRef dialog_;
  QPointer<folders::ListView> list_;  // the list whose painting the run locked
  dao::Database* db_;
  bool foldersOnly_;
  bool running_ = false;
  bool boxFirst_ = false;
  bool locked_ = false;
  bool cleared_ = false;
  std::int64_t documents_ = 0;
  std::int64_t folders_ = 0;
  int lastError_ = 0;
  QElapsedTimer pump_;
  // Per parent folder and head row, for this run: the text or the number of
  // the failure, which is logged again for every hit.
  QHash<std::int32_t, QString> paths_;
  QHash<std::int32_t, int> pathErrors_;
  QHash<std::int32_t, QString> names_;
  QHash<std::int32_t, FolderRow> folderRows_;  // the folders the paths walked
  QHash<QString, QString> displayDates_;  // by stored date
  std::unique_ptr<folders::SearchResultBatch> batch_;
};

// Runs every row of rs (ID, Name, Date, Parent, IsFolder, Template1 and
// Page) through the started run until the rows end or the run stops;
// `accept`, when given, decides per row whether it is a hit. A failure of
// the recordset goes to Fail.
void RunRows(SearchRun& run, dao::Recordset& rs,
             const std::function<bool(const HitRow&)>& accept = {});

}  // namespace search
