/*
 * Turns the rows of one search into entries of the result list while the window stays responsive.
 * RunRows reads each row and hands it to AddHit, which gathers the entry in a batch; AfterRow
 * places the batch at intervals, lets events through and notices a request to stop. Start must
 * come first, and End or a failure closes the run, with the destructor as the last resort. Events
 * can take the dialog away, so it is tested again after them. Folder rows, paths, their errors and
 * document names are kept for the whole run, so each is looked up once where possible.
 */
#include "search/search_run.h"

#include <QCoreApplication>
#include "folders/list_view.h"

#include "folders/main_folders.h"
#include "folders/search_results.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "platform/dao/database.h"
#include "platform/ui/message_box.h"
#include "search/find_path.h"

namespace search {

namespace {

// Milliseconds between two rounds of placing entries and handling events, shared by all runs; 0
// means after every row.
int g_pumpInterval = 20;
// Belongs to the caller, who must keep it alive as long as it is set. Null switches the timing
// off.
std::chrono::nanoseconds* g_fillClock = nullptr;

// Adds the time of its scope to the fill clock, when one is set.
class FillTime {
 public:
  // The clock is noted at the start, so the time goes to the same one even if another is set
  // before the scope ends.
  FillTime() : clock_(g_fillClock) {
    if (clock_) start_ = std::chrono::steady_clock::now();
  }
  ~FillTime() {
    if (clock_) *clock_ += std::chrono::steady_clock::now() - start_;
  }
  // A copy would add the same span a second time.
  FillTime(const FillTime&) = delete;
  FillTime& operator=(const FillTime&) = delete;

 private:
  std::chrono::nanoseconds* clock_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

// Negative values count as 0: -5 makes every row handle events.
void SearchRun::SetPumpInterval(int ms) { g_pumpInterval = ms < 0 ? 0 : ms; }
int SearchRun::PumpInterval() { return g_pumpInterval; }
void SearchRun::SetFillClock(std::chrono::nanoseconds* clock) { g_fillClock = clock; }

SearchRun::SearchRun(SearchWindow* dialog, dao::Database* db, bool foldersOnly)
    : dialog_(dialog), db_(db), foldersOnly_(foldersOnly) {}

// Closes a run that was left without End, for instance by an exception. Entries are placed before
// painting resumes, and nothing may be thrown out of a destructor.
SearchRun::~SearchRun() {
  try {
    placeGathered();
    unlock();
    if (!running_) return;
    running_ = false;
    if (dialog_) {
      dialog_->m_bIsSearching = false;
      dialog_->EnableSearchInputs(false);
    }
  } catch (...) {
  }
}

// Without a dialog the run does not start. The earlier results stay in the list for now; clearOnce
// removes them later.
void SearchRun::Start() {
  if (!dialog_) return;
  running_ = true;
  dialog_->m_bIsSearching = true;
  dialog_->EnableSearchInputs(true);
  if (folders::ListView* list = dialog_->lvRealRef) {
    // Kept apart from the dialog's reference, so that unlock reaches the list that was frozen here
    // even when the dialog has gone.
    list_ = list;
    list->setUpdatesEnabled(false);
    locked_ = true;
  }
  dialog_->PlayAnimation();
  pump_.start();
}

// Called for the first entry or by End, not by Start: a search that fails before it lists anything
// leaves the earlier results standing.
void SearchRun::clearOnce() {
  if (cleared_) return;
  cleared_ = true;
  const FillTime fill;
  if (list_) folders::ClearSearchResults(list_);
}

// Clears the earlier results before the batch is made on the list. If the dialog now names another
// list, what was gathered goes to the old one first.
folders::SearchResultBatch& SearchRun::batchFor(folders::ListView* list) {
  clearOnce();
  if (!batch_ || batch_->list() != list) {
    placeGathered();
    batch_ = std::make_unique<folders::SearchResultBatch>(list);
  }
  return *batch_;
}

void SearchRun::placeGathered() {
  if (!batch_) return;
  const FillTime fill;
  batch_->place();
}

// May be called on every way out, as only the first call after Start does anything.
void SearchRun::unlock() {
  if (!locked_) return;
  locked_ = false;
  if (list_) list_->setUpdatesEnabled(true);
}

bool SearchRun::AfterRow() {
  if (!running_) return false;
  // Entries are placed before the events are handled, so whatever reacts to them finds the rows
  // read so far in the list.
  if (g_pumpInterval == 0 || pump_.elapsed() >= g_pumpInterval) {
    placeGathered();
    QCoreApplication::processEvents();
    pump_.restart();
  }
  if (!dialog_) {
    running_ = false;
    unlock();
    return false;
  }
  // A cleared flag while the run goes on is the request to stop; the user is asked below before it
  // takes effect.
  if (dialog_->m_bIsSearching) return true;
  placeGathered();
  dialog_->PauseAnimation();
  const QMessageBox::StandardButton answer =
      ui::MsgBox(Lanuage::GetText(419, QStringLiteral("Do you wish to abort?")),
                 QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                 Lanuage::GetText(420, QStringLiteral("Abort?")), QMessageBox::No);
  // The message box handles events too, so the dialog may have gone while it was open.
  if (!dialog_) {
    running_ = false;
    unlock();
    return false;
  }
  if (answer == QMessageBox::Yes)
    User::WriteLog(QStringLiteral("Cancelled "), false, LOG_INFO);
  else
    dialog_->m_bIsSearching = true;
  dialog_->PlayAnimation();
  // After a Yes this is false but the run still counts as running: the caller has to call End,
  // which then leaves out "done: ".
  return dialog_->m_bIsSearching;
}

// Returns whether the search may go on. An error normally costs only its row, but number 91, or
// any error once a stop is asked for, ends the run.
bool SearchRun::Fail(int number) {
  lastError_ = number;
  User::WriteLog(QStringLiteral("Error executing search query: Code ") + QString::number(number),
                 true, LOG_ERROR);
  if (dialog_ && dialog_->m_bIsSearching && number != 91) return true;
  EndOnFailure(boxFirst_);
  return false;
}

// An error that does not end the run leaves goOn true and the text empty, so the hit is still
// listed, without its place.
QString SearchRun::location(const HitEntry& entry, bool& goOn) {
  goOn = true;
  if (!entry.hasParent) return QString();
  if (entry.parentError != 0) {
    goOn = Fail(entry.parentError);
    return QString();
  }
  const std::int32_t parent = entry.parent;
  auto known = paths_.constFind(parent);
  if (known != paths_.constEnd()) return *known;
  auto failed = pathErrors_.constFind(parent);
  // Failures are kept as well: the tree is not walked again for a damaged parent, but each hit
  // below it still reports the error.
  if (failed != pathErrors_.constEnd()) {
    goOn = Fail(*failed);
    return QString();
  }
  try {
    // Number 91 makes Fail end the run, since no later row could be placed without the archive
    // either.
    if (!db_) throw dao::DaoError(91, QStringLiteral("Object variable or With block variable not set"));
    dao::Database& db = *db_;
    const QString path = FindPath(
        [this, &db](std::int32_t id) {
          auto it = folderRows_.constFind(id);
          if (it != folderRows_.constEnd()) return *it;
          const FolderRow row = ReadFolderRow(db, id);
          folderRows_.insert(id, row);
          return row;
        },
        parent, false, -1);
    paths_.insert(parent, path);
    return path;
  } catch (const dao::DaoError& e) {
    pathErrors_.insert(parent, e.number());
    goOn = Fail(e.number());
    return QString();
  }
}

// Reads many folders at once ahead of the hits. An error is dropped because location reads each
// folder still unknown by itself and reports what goes wrong there.
void SearchRun::KnowFolders(const QList<std::int32_t>& ids) {
  if (!db_) return;
  const FillTime fill;
  QList<std::int32_t> unknown;
  for (std::int32_t id : ids)
    if (!folderRows_.contains(id)) unknown << id;
  if (unknown.isEmpty()) return;
  try {
    const QHash<std::int32_t, FolderRow> rows = ReadFolderRows(*db_, unknown);
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) folderRows_.insert(it.key(), *it);
  } catch (const dao::DaoError&) {
  }
}

// A failure is logged and gives an empty name instead of ending the run, so the hit appears with
// its own text alone.
QString SearchRun::multiPageName(std::int32_t headId) {
  auto known = names_.constFind(headId);
  if (known != names_.constEnd()) return *known;
  try {
    if (!db_) throw dao::DaoError(91, QString());
    const QString name = GetMultiPageName(*db_, headId);
    names_.insert(headId, name);
    return name;
  } catch (const std::exception&) {
    // Not kept: every hit on a head that cannot be read says so.
    User::WriteLog(
        QStringLiteral("Unable to retreive name of multipage document [%1] !").arg(headId), true,
        LOG_ERROR);
    return QString();
  }
}

bool SearchRun::AddHit(const HitRow& row) {
  if (!running_) return false;
  const FillTime fill;
  // Counted before anything can fail or be left out, so the summary includes hits that get no
  // entry.
  if (IsFolderRow(row))
    ++folders_;
  else
    ++documents_;
  HitEntry entry;
  try {
    entry = MakeHitEntry(row, displayDates_);
  } catch (const dao::DaoError& e) {
    return Fail(e.number());
  }
  // The name a later hit on one of its pages would read for it: that row's
  // Name, read here already.
  if (entry.headName && !names_.contains(entry.tag)) names_.insert(entry.tag, *entry.headName);
  if (!entry.listed || !dialog_) return running_;
  folders::ListView* list = dialog_->lvRealRef;
  if (!list) return Fail(91);
  // A hit on a multipage document that is listed already is passed over silently; without this
  // test it would be refused below and logged as error 35602.
  if (entry.headId != 0 && batchFor(list).contains(entry.key)) return true;
  folders::SearchResultRow result;
  result.key = entry.key;
  result.text = entry.headId != 0 ? multiPageName(entry.headId) + entry.text : entry.text;
  result.image = entry.image;
  result.date = entry.date;
  result.dateKey = entry.dateKey;
  result.tag = entry.tag;
  bool goOn = true;
  result.location = location(entry, goOn);
  if (!goOn) return false;
  // Asked for again after the lookups, so that a dialog or list that has gone by now ends in error
  // 91 and not in a call on it.
  list = dialog_ ? dialog_->lvRealRef : nullptr;
  if (!list) return Fail(91);
  // A key listed already: the list refuses it as "key is not unique".
  if (!batchFor(list).add(result)) return Fail(35602);
  return true;
}

bool SearchRun::StopAsked() const { return !dialog_ || !dialog_->m_bIsSearching; }

QString SearchRun::Summary() const { return SearchSummary(documents_, folders_, foldersOnly_); }

void SearchRun::End(bool stopAnimation) {
  if (!running_) return;
  // A search without hits has cleared nothing yet; its empty result must still replace the earlier
  // one.
  clearOnce();
  const FillTime fill;
  // Must come before the sorting below, which covers only entries that are in the list.
  placeGathered();
  running_ = false;
  if (!dialog_) {
    unlock();
    return;
  }
  folders::MainFolders* part = dialog_->mainFolders;
  if (part) {
    part->m_sSearchResultInfo = Summary();
    part->m_bSearchFoldersOnly = foldersOnly_;
    // A list the user has sorted gets its new entries in that order, once.
    part->ResortSearchResults();
    part->SelectTab(2);
  }
  // Tested again after the calls into the main window.
  if (!dialog_) {
    unlock();
    return;
  }
  if (dialog_->m_bIsSearching) User::WriteLog(QStringLiteral("done: "), false, LOG_INFO);
  User::WriteLog(QString::number(documents_ + folders_) + QStringLiteral(" matching items."), true,
                 LOG_INFO);
  if (stopAnimation) dialog_->StopAnimation();
  dialog_->m_bIsSearching = false;
  // Painting resumes only now, so the placing and sorting above show as one change.
  unlock();
  dialog_->EnableSearchInputs(false);
  folders::ListView* list = dialog_->lvRealRef;
  if (list && list->isVisible() && list->isEnabled()) list->setFocus();
}

// Does not clear the list: entries found so far stay, or the earlier results if there were none.
// boxFirst decides whether the warning comes before or after the list and the inputs are freed.
void SearchRun::EndOnFailure(bool boxFirst) {
  placeGathered();
  const bool wasRunning = running_;
  // Set before the box opens, so that AddHit and AfterRow refuse to go on if they are reached
  // while it is shown.
  running_ = false;
  auto box = [this] {
    User::ShowWarning(Lanuage::GetText(428, QStringLiteral("An error occurred while searching.")),
                      QString(), lastError_);
  };
  if (boxFirst) box();
  unlock();
  if (dialog_ && wasRunning) {
    dialog_->StopAnimation();
    dialog_->m_bIsSearching = false;
    dialog_->EnableSearchInputs(false);
  }
  if (!boxFirst) box();
}

// Reads until the rows run out or the run says stop, and leaves End to the caller. Rows that
// accept turns down are neither counted nor listed.
void RunRows(SearchRun& run, dao::Recordset& rs, const std::function<bool(const HitRow&)>& accept) {
  const HitReader reader(rs);
  while (run.Running()) {
    try {
      if (rs.eof()) return;
      const HitRow row = reader.read();
      if (!accept || accept(row)) {
        if (!run.AddHit(row)) return;
      }
      rs.moveNext();
    } catch (const dao::DaoError& e) {
      if (!run.Fail(e.number())) return;
      // The row that failed is passed over.
      try {
        rs.moveNext();
      } catch (const dao::DaoError& e2) {
        // If even the step to the next row fails, reading stops whatever Fail answers, as the loop
        // would meet the same row again.
        run.Fail(e2.number());
        return;
      }
    }
    // Also reached for rows turned down or failed, so a long stretch without hits still lets the
    // user stop.
    if (!run.AfterRow()) return;
  }
}

}  // namespace search
