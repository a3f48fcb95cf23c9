// The reorganisation: the pictures of the highest-numbered sub databases
// moved into the lowest-numbered ones until each is full, emptied files set
// aside, the rest renumbered and the main database compacted.
//
// A picture moves in three committed steps: its destination row written
// and its length checked; its document pointed at the destination; its
// source row deleted. A crash between two leaves a duplicate, never a loss.
// Pictures go in batches, each step of a batch in one transaction.
// A row whose move fails stays in its source and is passed; a source still
// holding a picture a document needs is neither compacted as emptied nor
// set aside. The source is walked in ID order, so each row is met once per
// pass and the cost is linear in the pictures. A source row whose document
// names another sub database is a leftover copy and stays where it is.

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <limits>
#include <optional>

#include "database/step_hook.h"
#include "dbmaint/c_database.h"
#include "dbmaint/file_operations.h"
#include "dbmaint/frm_reorganize.h"
#include "dbmaint/globals.h"
#include "dbmaint/renumber_plan.h"
#include "dbmaint/sys_info.h"
#include "dbmaint/sys_operations.h"
#include "dbmaint/tools.h"
#include "foundations/database_in_use.h"
#include "foundations/lanuage.h"
#include "foundations/user_utilities.h"
#include "platform/ui/message_box.h"

namespace dbmaint {
namespace {

constexpr std::int64_t kStartBytes = 104857600;   // free to start
constexpr std::int64_t kReserveBytes = 52428800;  // free beyond each row's size
constexpr int kBatchRows = 64;                    // pictures moved per commit

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }

void log(const QString& text) { Tools::WriteLog("Reorganize: " + text); }

// Runs one step; a failure is logged and the run goes on. True when it ran.
template <typename F>
bool step(F&& body) {
  try {
    body();
    return true;
  } catch (const dao::DaoError& e) {
    log(e.description() + " (" + QString::number(e.number()) + ")");
    return false;
  }
}

}  // namespace

struct CDatabase::SourceRow {
  std::int32_t id = 0;
  QByteArray picture;
  QVariant path;
};

namespace {

using SourceRow = CDatabase::SourceRow;

// The source's next row after `after` in ID order; nothing at its end.
std::optional<SourceRow> nextRow(const ado::ConnectionPtr& source, std::int32_t after) {
  ado::Recordset rs;
  rs.open(QStringLiteral("SELECT ID, PICTURE, PATH FROM PICTURES WHERE ID = "
                         "(SELECT MIN(ID) FROM PICTURES WHERE ID > ?1)"),
          source, ado::CursorType::Static, ado::LockType::ReadOnly, {after});
  if (rs.eof()) return std::nullopt;
  SourceRow row{rs.value(QStringLiteral("ID")).toInt(),
                rs.value(QStringLiteral("PICTURE")).toByteArray(), rs.value(QStringLiteral("PATH"))};
  rs.close();
  return row;
}

}  // namespace

frmReorganize* CDatabase::ReorganizeWindow() const { return reorganizeWindow_.data(); }

bool CDatabase::ReorganizeVisible() const {
  return reorganizeWindow_ && reorganizeWindow_->isVisible();
}

void CDatabase::ReorganizeCaption(int text, const QVariantList& args) {
  if (reorganizeWindow_) reorganizeWindow_->Frame->setTitle(Lanuage::FormatText(Tools::LoadResString(text), args));
}

void CDatabase::ReorganizeCancelEnabled(bool on) {
  if (reorganizeWindow_) reorganizeWindow_->cmdCancel->setEnabled(on);
}

bool CDatabase::ReorganizeCompact(const QString& path) {
  // A compaction during which Cancel is not taken.
  ReorganizeCancelEnabled(false);
  bool done = false;
  step([&] { done = CompactSingle(path); });
  ReorganizeCancelEnabled(true);
  return done;
}

bool CDatabase::Reorganize() {
  if (!Connected(m_AdoCnMain)) return false;
  const QString mainPath = MainDatabaseName();
  if (FreeBytes(mainPath) < kStartBytes) {
    ui::MsgBox(Lanuage::FormatText(Tools::LoadResString(76), {FileOperations::GetRootPath(mainPath)}),
               QMessageBox::Warning, QMessageBox::Ok, Tools::LoadResString(83), QMessageBox::NoButton,
               owner_);
    return false;
  }
  Disconnect(m_AdoCnPdb);
  const bool savedShowErrors = m_bShowErrors;
  m_bShowErrors = false;
  const QPointer<QWidget> owner = owner_;
  ShowReorganizeWindow();

  bool result = false;
  std::optional<RenumberRefusal> refused;
  ado::ConnectionPtr source;
  ado::ConnectionPtr destination;
  const auto run = [&] {
    std::vector<PdbEntry> list;
    if (!CollectRunList(list, result, refused)) return;
    const int n = int(list.size()) - 1;
    if (n == 1) {
      ReorganizeCaption(71, {1});
      ReorganizeCompact(list[1].path);
      ReorganizeCancelEnabled(false);
    }
    if (n >= 2 && !MoveAll(list, source, destination)) return;
    ReorganizeFinalPhase(mainPath, source, destination);
  };
  run();
  // The end, however the run stopped.
  Disconnect(source);
  Disconnect(destination);
  if (Connected(m_AdoCnMain)) step([&] { ManagePdbList(refillList_); });
  m_bShowErrors = savedShowErrors;
  if (reorganizeWindow_) reorganizeWindow_->hide();
  if (owner) {
    owner->setEnabled(true);
    owner->setFocus();
  }
  // Told once the window takes input again.
  if (refused) TellNotReorganised(*refused);
  return result;
}

void CDatabase::TellNotReorganised(const RenumberRefusal& refused) {
  QString text = Tools::LoadResString(110);
  const QString why = refused.held ? User::DatabaseInUseText() : refused.message;
  if (!why.isEmpty()) text += QLatin1Char(' ') + why;
  ui::MsgBox(text, QMessageBox::Warning, QMessageBox::Ok, Tools::LoadResString(92),
             QMessageBox::NoButton, owner_);
}

void CDatabase::ShowReorganizeWindow() {
  StartProblemList();
  const QPointer<QWidget> owner = owner_;
  if (owner) owner->setEnabled(false);
  // A new busy window for every run: disabling the owner disables the
  // windows it owns, and a kept window would then take no Cancel. The
  // window itself is enabled on its own, so Cancel and Escape reach it.
  delete reorganizeWindow_.data();
  reorganizeWindow_ = new frmReorganize(owner);
  reorganizeWindow_->setEnabled(true);
  reorganizeWindow_->show();
  QCoreApplication::processEvents();
  ReorganizeCaption(91);
  ReorganizeCancelEnabled(false);
}

bool CDatabase::CollectRunList(std::vector<PdbEntry>& list, bool& result,
                               std::optional<RenumberRefusal>& refused) {
  renumbered_ = false;
  renumberRefusal_.reset();
  RemoveLeftovers();
  try {
    UnlinkUnused(false);
  } catch (const dao::DaoError& e) {
    // Raised while it collected, before any file or row changed.
    const QString why = e.description() + " (" + QString::number(e.number()) + ")";
    log(why);
    renumberRefusal_ = RenumberRefusal{why, e.held()};
  }
  if (!renumbered_) {
    log(QStringLiteral("the renumbering of the sub databases failed: stopping"));
    refused = renumberRefusal_.value_or(RenumberRefusal{});
    return false;
  }
  // The run's list, positions 1..n (0 unused).
  list.assign(1, PdbEntry{});
  const bool listed = step([&] {
    ado::Recordset rows;
    rows.open(QStringLiteral("SELECT * FROM DATABASES ORDER BY ID ASC"), m_AdoCnMain,
              ado::CursorType::Static, ado::LockType::ReadOnly);
    result = !rows.eof();
    for (; !rows.eof(); rows.moveNext()) {
      list.push_back({rows.value(QStringLiteral("ID")).toInt(),
                      User::NullToString(rows.value(QStringLiteral("DATABASE")))});
    }
    rows.close();
  });
  if (!listed) return false;
  const QString title = Tools::LoadResString(1);
  const auto message = [&](int text, const QVariantList& args) {
    ui::MsgBox(Lanuage::FormatText(Tools::LoadResString(text), args), QMessageBox::Warning,
               QMessageBox::Ok, title, QMessageBox::NoButton, owner_);
    return false;
  };
  for (std::size_t k = 1; k < list.size(); ++k) {
    const QString stored = list[k].path;
    const QString expected = CanonicalPdbPath(list[k].id);
    if (expected != stored) return message(77, {stored, expected});
    if (!FileOperations::FileExists(expected)) return message(78, {expected});
    SysOperations::SetReadOnly(expected, false);
    if (FileOperations::IsReadOnly(expected)) return message(74, {expected});
  }
  QCoreApplication::processEvents();
  return true;
}

void CDatabase::ReorganizeFinalPhase(const QString& mainPath, ado::ConnectionPtr& source,
                                     ado::ConnectionPtr& destination) {
  if (!ReorganizeVisible()) return;
  ReorganizeCancelEnabled(false);
  Disconnect(m_AdoCnPdb);
  Disconnect(destination);
  Disconnect(source);
  step([&] { UnlinkUnused(false); });
  ReorganizeCaption(72);
  const QString connect = m_AdoCnMain->ConnectionString;
  Disconnect(m_AdoCnMain);
  step([&] { CompactSingle(mainPath); });
  m_AdoCnMain = OpenConnection(connect);
  ReorganizeCancelEnabled(true);
}

// The move loop's working state: the source and destination positions,
// the open batch and the documents made for different duplicates.
//
// Rows move in batches: the destination's, the main database's and the
// source's changes each in one transaction, committed in that order, so a
// crash still leaves duplicates only.
struct CDatabase::MoveLoop {
  MoveLoop(CDatabase& database, const std::vector<PdbEntry>& entries, ado::ConnectionPtr& from,
           ado::ConnectionPtr& to)
      : db(database), list(entries), source(from), destination(to), src(int(entries.size()) - 1) {}

  CDatabase& db;
  const std::vector<PdbEntry>& list;
  ado::ConnectionPtr& source;
  ado::ConnectionPtr& destination;
  int src = 0;
  int dst = 1;
  std::int32_t after = std::numeric_limits<std::int32_t>::min();
  std::vector<std::pair<std::int32_t, QString>> fixed;  // new documents, reported once committed
  int pendingRows = 0;
  std::int64_t pendingBytes = 0;
  bool batch = false;

  ado::ConnectionPtr connectTo(int position) {
    return db.OpenConnection(db.ConnectString(list[size_t(position)].path, g_sDatabasePassword));
  }
  void rollback(ado::ConnectionPtr& cn) {
    if (!Connected(cn)) return;
    try {
      cn->database().rollback();
    } catch (const dao::DaoError&) {
    }
  }
  bool BeginBatch();
  void CommitBatch();
  bool SwitchSource();
  void SwitchDestination();
  bool MoveCurrentRow(const SourceRow& row);
};

bool CDatabase::MoveLoop::BeginBatch() {
  if (batch) return true;
  if (!Connected(destination) || !Connected(source)) return false;
  int begun = 0;
  batch = step([&] {
    destination->database().beginTrans();
    ++begun;
    db.m_AdoCnMain->database().beginTrans();
    ++begun;
    source->database().beginTrans();
  });
  if (!batch) {
    if (begun > 0) rollback(destination);
    if (begun > 1) rollback(db.m_AdoCnMain);
  }
  return batch;
}

void CDatabase::MoveLoop::CommitBatch() {
  if (!batch) return;
  batch = false;
  pendingRows = 0;
  pendingBytes = 0;
  archive::PassStep("reorganize: batch written");
  if (!step([&] { destination->database().commitTrans(); })) {
    rollback(destination);
    rollback(db.m_AdoCnMain);
    rollback(source);
    fixed.clear();
    log(QStringLiteral("the last pictures were not written: passed"));
    return;
  }
  archive::PassStep("reorganize: destination committed");
  if (!step([&] { db.m_AdoCnMain->database().commitTrans(); })) {
    rollback(db.m_AdoCnMain);
    rollback(source);
    fixed.clear();
    log(QStringLiteral("the last pictures' documents were not pointed at their destination: passed"));
    return;
  }
  archive::PassStep("reorganize: documents committed");
  if (!step([&] { source->database().commitTrans(); })) rollback(source);
  archive::PassStep("reorganize: source committed");
  for (const auto& [f, path] : fixed) {
    log("New entry created: " + QString::number(f));
    // Listed by the document made for the page, at the top level.
    db.ReportProblem(f, DUPLICATE_FIXED, path, "Fixed " + QString::number(f), QStringLiteral("\\"));
  }
  fixed.clear();
}

// Source switch, at the source's end: the emptied source compacted and
// set aside (unless a document still needs a picture in it), the next one
// down opened. True when the loop goes on with the new source's rows.
bool CDatabase::MoveLoop::SwitchSource() {
  log(QStringLiteral("switching to new source sub database"));
  Disconnect(source);
  const QString path = list[size_t(src)].path;
  if (dst < src) {
    if (const QString kept = db.StillNeeded(list[size_t(src)].id, path); !kept.isEmpty()) {
      log(path + " still holds pictures documents need (" + kept + "): kept");
    } else {
      db.ReorganizeCaption(71, {src});
      db.ReorganizeCompact(path);
      // The name is not made unique: a leftover keeps it, and the final
      // renumbering sets the file aside instead.
      if (!RenumberFiles::MoveNoReplace(path, path + ".obsolete")) {
        log("unable to rename " + path + " to " + path + ".obsolete");
      }
      archive::PassStep("reorganize: emptied source set aside");
    }
  }
  --src;
  after = std::numeric_limits<std::int32_t>::min();
  if (dst >= src) return false;
  source = connectTo(src);
  db.ReorganizeCaption(93);
  if (!Connected(source)) log("unable to open " + list[size_t(src)].path);
  return true;
}

// Destination switch, by its committed length: the open batch committed
// first when the destination would reach it, then each full destination
// passed for the next one up, compacted before it fills.
void CDatabase::MoveLoop::SwitchDestination() {
  if (batch && SysInfo::SafeFileLen(list[size_t(dst)].path) + pendingBytes >= db.m_nFullBytes) CommitBatch();
  while (dst < src && SysInfo::SafeFileLen(list[size_t(dst)].path) >= db.m_nFullBytes) {
    log(QStringLiteral("switching to new destination sub database"));
    Disconnect(destination);
    ++dst;
    if (dst < src) {
      db.ReorganizeCaption(71, {dst});
      db.ReorganizeCompact(list[size_t(dst)].path);
      db.ReorganizeCaption(93);
      destination = connectTo(dst);
    }
  }
}

// Moving the current source row within the open batch, then the window's
// messages. False when the run stops: too little free space, or Cancel.
bool CDatabase::MoveLoop::MoveCurrentRow(const SourceRow& row) {
  after = row.id;
  const std::int64_t need = row.picture.size() + kReserveBytes;
  if (db.FreeBytes(list[size_t(dst)].path) < need + pendingBytes) {
    CommitBatch();
    log(QStringLiteral("not enough free disk space to move further: stopping"));
    return false;
  }
  if (!BeginBatch()) {
    log(QString::number(row.id) + " - no transaction could be started: passed");
    return true;
  }
  db.MoveRow(row, list[size_t(src)], list[size_t(dst)], source, destination, fixed);
  ++pendingRows;
  pendingBytes += row.picture.size();
  QCoreApplication::processEvents();
  if (!db.ReorganizeVisible()) {
    CommitBatch();
    return false;
  }
  return true;
}

bool CDatabase::MoveAll(const std::vector<PdbEntry>& list, ado::ConnectionPtr& source,
                        ado::ConnectionPtr& destination) {
  MoveLoop loop(*this, list, source, destination);
  ReorganizeCaption(71, {1});
  ReorganizeCompact(list[1].path);
  source = loop.connectTo(loop.src);
  if (!Connected(source)) {
    ui::MsgBox(Lanuage::FormatText(Tools::LoadResString(79), {list[size_t(loop.src)].path}),
               QMessageBox::Warning, QMessageBox::Ok, Tools::LoadResString(92), QMessageBox::NoButton,
               owner_);
    return false;
  }
  destination = loop.connectTo(loop.dst);
  for (;;) {
    std::optional<SourceRow> row;
    const bool read = step([&] { row = nextRow(source, loop.after); });
    if (!read) row.reset();  // an unreadable source counts as ended
    if (!row || loop.pendingRows >= kBatchRows) loop.CommitBatch();
    if (!row && loop.SwitchSource()) continue;
    loop.SwitchDestination();
    if (!row || loop.dst >= loop.src) {
      loop.CommitBatch();
      log("skipping source field " + QString::number(loop.src) + ", destination field " +
          QString::number(loop.dst));
      break;
    }
    if (!loop.MoveCurrentRow(*row)) return false;
  }
  return true;
}

// Which documents still need pictures left in a source: their IDs (a few),
// "" when none does.
QString CDatabase::StillNeeded(std::int32_t sourceId, const QString& path) {
  QStringList needed;
  const bool checked = step([&] {
    ado::ConnectionPtr cn = OpenConnection(ConnectString(path, g_sDatabasePassword));
    if (!Connected(cn)) throw dao::DaoError::make(3024);
    ado::Recordset rows;
    rows.open(QStringLiteral("SELECT ID FROM PICTURES ORDER BY ID"), cn, ado::CursorType::Static,
              ado::LockType::ReadOnly);
    for (; !rows.eof(); rows.moveNext()) {
      const std::int32_t id = rows.value(QStringLiteral("ID")).toInt();
      ado::Recordset folder;
      folder.open(QStringLiteral("SELECT ID FROM FOLDERS WHERE ID = ?1 AND DATABASEID = ?2"), m_AdoCnMain,
                  ado::CursorType::Static, ado::LockType::ReadOnly, {id, sourceId});
      if (!folder.eof()) needed << QString::number(id);
      folder.close();
    }
    rows.close();
    Disconnect(cn);
  });
  if (!checked) return QStringLiteral("unknown");
  return needed.join(' ');
}

void CDatabase::MoveRow(const SourceRow& row, const PdbEntry& from, const PdbEntry& to,
                        ado::ConnectionPtr& source,
                        ado::ConnectionPtr& destination,
                        std::vector<std::pair<std::int32_t, QString>>& fixed) {
  const QString s = QString::number(row.id);
  if (!Connected(destination)) {
    log(s + " - the destination cannot be opened: passed");
    return;
  }
  // The document the picture belongs to, and the sub database it names.
  bool referenced = false;
  std::int32_t named = 0;
  if (!step([&] {
        ado::Recordset rs;
        rs.open(QStringLiteral("SELECT DATABASEID FROM FOLDERS WHERE ID = ?1"), m_AdoCnMain,
                ado::CursorType::Static, ado::LockType::ReadOnly, {row.id});
        referenced = !rs.eof();
        if (referenced) named = rs.value(QStringLiteral("DATABASEID")).toInt();
        rs.close();
      })) {
    return;
  }
  if (!referenced && row.picture.isEmpty()) {
    log(s + " - Unreferenced empty document: skipping");
    return;
  }
  // The document's picture is the one in the sub database it names; a copy
  // here is a leftover (of a run stopped between its commits, of a delete
  // that failed) and must not take the place of the current picture.
  if (referenced && named != from.id) {
    log(s + " - Unreferenced copy: its document lies in sub database " + QString::number(named) +
        ": skipping");
    return;
  }
  // What the destination already holds under this ID.
  std::optional<QByteArray> existing;
  if (!step([&] {
        ado::Recordset rs;
        rs.open(QStringLiteral("SELECT PICTURE FROM PICTURES WHERE ID = ?1"), destination,
                ado::CursorType::Static, ado::LockType::ReadOnly, {row.id});
        if (!rs.eof()) existing = rs.value(QStringLiteral("PICTURE")).toByteArray();
        rs.close();
      })) {
    return;
  }
  if (existing) {
    log(s + " - Duplicate entries detected!");
    // Only identical data or an empty row is taken over; other data is kept
    // as a document of its own first.
    if (!existing->isEmpty() && *existing != row.picture) {
      log(s + " - Duplicate reference found: creating new reference");
      std::int32_t f = 0;
      const bool saved = step([&] {
        ado::Recordset folder;
        folder.open(QStringLiteral("SELECT * FROM FOLDERS WHERE ID = NULL"), m_AdoCnMain,
                    ado::CursorType::Dynamic, ado::LockType::Optimistic);
        folder.addNew();
        f = folder.value(QStringLiteral("ID")).toInt();
        folder.setValue(QStringLiteral("NAME"), "Fixed " + QString::number(f));
        folder.setValue(QStringLiteral("DATE"), today());
        folder.setValue(QStringLiteral("ISFOLDER"), false);
        folder.setValue(QStringLiteral("DATABASEID"), to.id);
        folder.update();
        folder.close();
        destination->execute(QStringLiteral("INSERT INTO PICTURES (ID, PICTURE, PATH) "
                                            "SELECT ?1, PICTURE, PATH FROM PICTURES WHERE ID = ?2"),
                             {f, row.id});
        ado::Recordset check;
        check.open(QStringLiteral("SELECT PICTURE FROM PICTURES WHERE ID = ?1"), destination,
                   ado::CursorType::Static, ado::LockType::ReadOnly, {f});
        if (check.eof() || check.value(QStringLiteral("PICTURE")).toByteArray() != *existing) {
          throw dao::DaoError::make(3049);
        }
        check.close();
      });
      if (!saved) {
        log(s + " - the duplicate could not be kept: passed");
        return;
      }
      fixed.emplace_back(f, to.path);
    }
  }
  // 1. The destination row, its length checked.
  const bool written = step([&] {
    if (existing) {
      destination->execute(QStringLiteral("UPDATE PICTURES SET PICTURE = ?1, PATH = ?2 WHERE ID = ?3"),
                           {row.picture, row.path, row.id});
    } else {
      destination->execute(QStringLiteral("INSERT INTO PICTURES (ID, PICTURE, PATH) VALUES (?1, ?2, ?3)"),
                           {row.id, row.picture, row.path});
    }
    ado::Recordset check;
    check.open(QStringLiteral("SELECT ID, PICTURE FROM PICTURES WHERE ID = ?1"), destination,
               ado::CursorType::Static, ado::LockType::ReadOnly, {row.id});
    if (check.eof() || check.actualSize(QStringLiteral("PICTURE")) != row.picture.size()) {
      throw dao::DaoError::make(3049);
    }
    check.close();
  });
  if (!written) {
    log(s + " - not written to the destination: passed");
    return;
  }
  // 2. The document pointed at it.
  const bool pointed = step([&] {
    if (referenced) {
      m_AdoCnMain->execute(QStringLiteral("UPDATE FOLDERS SET DATABASEID = ?1 WHERE ID = ?2"), {to.id, row.id});
      return;
    }
    log(s + " - Unreferenced: creating new entry");
    ado::Recordset folder;
    folder.open(QStringLiteral("SELECT * FROM FOLDERS WHERE ID = NULL"), m_AdoCnMain,
                ado::CursorType::Dynamic, ado::LockType::Optimistic);
    folder.addNew();
    folder.setValue(QStringLiteral("ID"), row.id);
    folder.setValue(QStringLiteral("NAME"), QStringLiteral("Repaired document"));
    folder.setValue(QStringLiteral("DATE"), today());
    folder.setValue(QStringLiteral("ISFOLDER"), false);
    folder.setValue(QStringLiteral("DATABASEID"), to.id);
    folder.update();
    folder.close();
  });
  if (!pointed) {
    log(s + " - its document could not be pointed at the destination: passed");
    return;
  }
  // 3. The source row.
  if (!step([&] { source->execute(QStringLiteral("DELETE FROM PICTURES WHERE ID = ?1"), {row.id}); })) {
    log(s + " - left in the source as well");
  }
}

}  // namespace dbmaint
