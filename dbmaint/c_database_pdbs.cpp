// The sub-database list and the renumbering of the sub-database files.

#include <sys/stat.h>

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTreeWidget>
#include <map>

#include "database/archive_passwords.h"
#include "database/step_hook.h"
#include "database/sub_database.h"
#include "dbmaint/archive_paths.h"
#include "dbmaint/c_database.h"
#include "dbmaint/file_operations.h"
#include "dbmaint/folder_paths.h"
#include "dbmaint/globals.h"
#include "dbmaint/list_rows.h"
#include "dbmaint/renumber_plan.h"
#include "dbmaint/sys_info.h"
#include "dbmaint/sys_operations.h"
#include "dbmaint/tools.h"
#include "foundations/database_in_use.h"
#include "foundations/lanuage.h"
#include "foundations/user_utilities.h"
#include "platform/dao/database.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system_colours.h"

namespace dbmaint {
namespace {

const QString kReferenced = QStringLiteral(
    "SELECT DISTINCT DATABASEID FROM FOLDERS WHERE NOT ISFOLDER AND DATABASEID > 0 "
    "ORDER BY DATABASEID");

const QColor kRed(255, 0, 0);

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator<(const FileIdentity& o) const {
    return device != o.device ? device < o.device : inode < o.inode;
  }
};

std::optional<FileIdentity> identityOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// Renaming a link would move the link, so the renumbering works on plain
// files only.
using ArchivePaths::UsableFile;
using ArchivePaths::CanonicalFolder;

// One referenced sub database: its old number and its file.
struct Entry {
  std::int32_t oldNumber = 0;
  QString path;
};

// Names the plan hands out, so two steps never aim at one name.
class NamePool {
 public:
  void take(const QString& path) { taken_.insert(path); freed_.remove(path); }
  void free(const QString& path) { freed_.insert(path); taken_.remove(path); }
  bool occupied(const QString& path) const {
    if (taken_.contains(path)) return true;
    if (freed_.contains(path)) return false;
    return FileOperations::FileExists(path) || QFileInfo(path).isSymLink();
  }
  // path, or path with "_001", "_002", ... before its extension.
  QString unique(const QString& path) const {
    const QString ext = FileOperations::GetExtension(FileOperations::GetFileName(path));
    const QString base = path.left(path.size() - ext.size());
    QString candidate = path;
    for (int counter = 1; occupied(candidate); ++counter) {
      if (counter > 32767) return {};
      candidate = base + '_' + QString::number(counter).rightJustified(3, '0') + ext;
    }
    return candidate;
  }

 private:
  QSet<QString> taken_;
  QSet<QString> freed_;
};

}  // namespace

QString CDatabase::FormatKilobytes(std::int64_t bytes) {
  const std::int64_t kb = bytes / 1024;
  return (kb == 0 ? QString() : QLocale(QLocale::English).toString(qlonglong(kb))) + "KB";
}

QString CDatabase::CanonicalPdbPath(std::int32_t number) const {
  return archive::subDatabasePath(MainDatabaseName(), number);
}

bool CDatabase::ManagePdbList(QTreeWidget* list) {
  keptForTheLog_ = {};
  if (!Connected(m_AdoCnMain)) return false;
  if (list) list->clear();
  const QString caption = Tools::LoadResString(86);
  const QString main = MainDatabaseName();
  if (!FileOperations::FileExists(main)) {
    ui::MsgBox(Tools::LoadResString(95), QMessageBox::Warning, QMessageBox::Ok, caption,
               QMessageBox::NoButton, owner_);
    return false;
  }
  bool result = false;
  // A failing step is reported and the next one runs.
  const auto step = [&](auto&& body) {
    try {
      body();
    } catch (const dao::DaoError& e) {
      result = false;
      ui::MsgBox(Lanuage::FormatText(Tools::LoadResString(82), {e.description(), e.number()}),
                 QMessageBox::Warning, QMessageBox::Ok, caption, QMessageBox::NoButton, owner_);
    }
  };
  step([&] {
    // Each document that goes is logged and kept for the problem list by
    // its name, folder and sub database: the user must see which went.
    std::vector<RemovedDocument> gone;
    FolderPaths paths(*this);
    ado::Recordset doomed;
    doomed.open(QStringLiteral("SELECT ID, NAME, PARENT FROM FOLDERS WHERE (NOT ISFOLDER) AND (DATABASEID = 0)"),
                m_AdoCnMain, ado::CursorType::Static, ado::LockType::ReadOnly);
    for (; !doomed.eof(); doomed.moveNext()) {
      RemovedDocument doc;
      doc.id = doomed.value(QStringLiteral("ID")).toInt();
      doc.name = User::NullToString(doomed.value(QStringLiteral("NAME")));
      // A broken folder chain shows as the top level, as in the checks.
      if (paths.Of(doc.id, doomed.value(QStringLiteral("PARENT")), doc.virtPath) != 0) {
        doc.virtPath = QStringLiteral("\\");
      }
      gone.push_back(doc);
    }
    doomed.close();
    if (!gone.empty()) {
      QString pdbPath = CanonicalPdbPath(0);
      doomed.open(QStringLiteral("SELECT DATABASE FROM DATABASES WHERE ID = 0"), m_AdoCnMain,
                  ado::CursorType::Static, ado::LockType::ReadOnly);
      if (!doomed.eof()) {
        const QString stored = User::NullToString(doomed.value(QStringLiteral("DATABASE")));
        if (!stored.isEmpty()) pdbPath = stored;
      }
      doomed.close();
      for (RemovedDocument& doc : gone) doc.pdbPath = pdbPath;
    }
    // Every name is on disk before the delete commits, so that a crash
    // in between leaves nothing removed unnamed; the count line after it
    // tells that they went. Names that cannot be logged keep their
    // documents for an open that can; the open tells the user so.
    QStringList names;
    for (const RemovedDocument& doc : gone) {
      names << ProblemLogLine(doc.id, DOCUMENT_REMOVED, doc.pdbPath, doc.name, doc.virtPath);
    }
    if (const std::optional<QString> why = Tools::WriteLogDurably(names)) {
      keptForTheLog_ = {gone.size(), *why};
      return;
    }
    long long removed = 0;
    try {
      removed = m_AdoCnMain->execute(
          QStringLiteral("DELETE FROM FOLDERS WHERE (NOT ISFOLDER) AND (DATABASEID = 0)"));
    } catch (const dao::DaoError& e) {
      if (!gone.empty()) {
        Tools::WriteLog("The " + QString::number(gone.size()) +
                        " document links named above were not removed: " + e.description() + " (" +
                        QString::number(e.number()) + ")");
      }
      throw;
    }
    archive::PassStep("pdb list: documents removed");
    Tools::WriteLog("There were " + QString::number(removed) +
                    " document links found that referenced invalid sub 0");
    const std::size_t first = removedDocuments_.size();
    removedDocuments_.insert(removedDocuments_.end(), gone.begin(), gone.end());
    ListRemoved(first);
  });
  step([&] { m_AdoCnMain->execute(QStringLiteral("DELETE FROM DATABASES WHERE ID = 0")); });
  step([&] {
    ado::Recordset numbers;
    numbers.open(kReferenced, m_AdoCnMain, ado::CursorType::Dynamic, ado::LockType::Optimistic);
    for (; !numbers.eof(); numbers.moveNext()) {
      const std::int32_t n = numbers.value(QStringLiteral("DATABASEID")).toInt();
      Tools::WriteLog("Distinct database reference found (" + QString::number(n) + ")");
      ado::Recordset row;
      row.open(QStringLiteral("SELECT * FROM DATABASES WHERE ID = ?1"), m_AdoCnMain,
               ado::CursorType::Dynamic, ado::LockType::Optimistic, {n});
      if (row.eof()) {
        row.addNew();
        row.setValue(QStringLiteral("ID"), n);
        row.setValue(QStringLiteral("DATABASE"), CanonicalPdbPath(n));
        row.update();
      }
      row.close();
    }
    numbers.close();
  });
  ado::Recordset rows;
  step([&] {
    rows.open(QStringLiteral("SELECT * FROM DATABASES"), m_AdoCnMain, ado::CursorType::Dynamic,
              ado::LockType::Optimistic);
    result = !rows.eof();
  });
  const QString base = FileOperations::GetFileName(main);
  const QString mainBase = base.left(base.size() - FileOperations::GetExtension(base).size());
  // Each row on its own: a row whose rewrite fails is reported and still
  // listed, and the rows after it are listed as well.
  const auto listRow = [&] {
    const std::int32_t id = rows.value(QStringLiteral("ID")).toInt();
    QString stored = User::NullToString(rows.value(QStringLiteral("DATABASE")));
    const QString canonical = CanonicalPdbPath(id);
    const QString key = "PDB" + QString::number(id);
    const auto write = [&](const QString& path) {
      step([&] {
        rows.setValue(QStringLiteral("DATABASE"), path);
        try {
          rows.update();
        } catch (const dao::DaoError&) {
          rows.cancelUpdate();
          throw;
        }
      });
    };
    // A row naming another file beside the main database keeps it: the
    // renumbering brings that file to the canonical name and sets aside
    // whatever stands there, which may be a stray.
    if (FileOperations::FileExists(canonical) &&
        archive::subDatabaseFile(main, id, stored) == canonical) {
      if (stored != canonical) write(canonical);
      if (list) {
        QTreeWidgetItem* item = ListRows::Add(list, key, canonical);
        if (item) {
          item->setForeground(0, ui::windowTextColour(list->palette()));
          item->setText(1, FormatKilobytes(SysInfo::SafeFileLen(canonical)));
        }
      }
      return;
    }
    result = false;
    if (stored.isEmpty()) {
      stored = canonical;
      write(canonical);
    }
    if (FileOperations::FileExists(stored)) {
      ui::MsgBox(Lanuage::FormatText(Tools::LoadResString(80), {mainBase, stored, canonical}),
                 QMessageBox::Warning, QMessageBox::Ok, caption, QMessageBox::NoButton, owner_);
    } else if (list) {
      QTreeWidgetItem* item = ListRows::Add(list, key, stored);
      if (item) {
        item->setText(1, Tools::LoadResString(81));
        item->setForeground(0, kRed);
        item->setForeground(1, kRed);
      }
    }
  };
  while (rows.state() == ado::ObjectState::Open) {
    bool atEnd = true;
    step([&] { atEnd = rows.eof(); });
    if (atEnd) break;
    step(listRow);
    bool moved = false;
    step([&] {
      rows.moveNext();
      moved = true;
    });
    if (!moved) break;
  }
  try {
    Tools::CloseRecordset(rows);
  } catch (const dao::DaoError&) {
  }
  return result;
}

std::int32_t CDatabase::FindAlternativePicbase(std::int32_t nSkip, std::int32_t nPicId,
                                              bool* unsearchedHeld) {
  std::int32_t found = 0;
  QString foundPath;
  bool unasked = false;
  bool& alternativeHeld = unsearchedHeld ? *unsearchedHeld : unasked;
  alternativeHeld = false;
  if (!Connected(m_AdoCnMain)) return 0;
  ado::Recordset rows;
  rows.open(QStringLiteral("SELECT * FROM DATABASES WHERE ID <> ?1"), m_AdoCnMain,
            ado::CursorType::Static, ado::LockType::ReadOnly, {nSkip});
  ado::ConnectionPtr candidate;
  for (; found == 0 && !rows.eof(); rows.moveNext()) {
    Disconnect(candidate);
    const QString path = User::NullToString(rows.value(QStringLiteral("DATABASE")));
    // Only the archive's own files: never the main database itself, a file
    // in another folder or one behind a link.
    if (!InsideArchiveFolder(path) || IsMainDatabaseFile(path)) continue;
    // One another program holds is waited for once in a check, not once
    // per document searched for.
    if (heldInCheck_ && heldInCheck_->Contains(path)) {
      alternativeHeld = true;
      continue;
    }
    candidate = OpenConnection(ConnectString(path, g_sDatabasePassword));
    if (!Connected(candidate)) {
      if (OpenFailedHeld(path)) alternativeHeld = true;
      continue;
    }
    try {
      ado::Recordset picture;
      picture.open(QStringLiteral("SELECT ID, PICTURE FROM PICTURES WHERE ID = ?1"), candidate,
                   ado::CursorType::Static, ado::LockType::ReadOnly, {nPicId});
      if (!picture.eof() && picture.actualSize(QStringLiteral("PICTURE")) > 0) {
        found = rows.value(QStringLiteral("ID")).toInt();
        foundPath = path;
      }
      picture.close();
    } catch (const dao::DaoError& e) {
      // Not a usable sub database, or one in use: passed over.
      if (NoteIfHeld(path, e)) alternativeHeld = true;
    }
  }
  Disconnect(candidate);
  rows.close();
  if (found) {
    Tools::WriteLog(QString::number(nPicId) + " - alternative sub database found ( " +
                    QString::number(found) + " - " + foundPath + " )");
  } else if (alternativeHeld) {
    Tools::WriteLog(QString::number(nPicId) +
                    " - No alternative sub database found; one in use by another program was not searched");
  } else {
    Tools::WriteLog(QString::number(nPicId) + " - No alternative sub database found");
  }
  return found;
}

bool CDatabase::FinishRenumbering() {
  if (!Connected(m_AdoCnMain)) return false;
  const QString main = MainDatabaseName();
  std::optional<RenumberPlan> plan = RenumberFiles::ReadPlan(main);
  if (!plan) return true;
  if (plan->done < 0) {
    Tools::WriteLog("The renumbering plan '" + RenumberFiles::PlanPath(main) +
                    "' cannot be read; the sub databases are left as they are");
    return false;
  }
  RenumberFiles::SettleUncertainStep(*plan);
  QVector<DatabasesRow> current;
  ado::Recordset rows;
  rows.open(QStringLiteral("SELECT ID, DATABASE FROM DATABASES ORDER BY ID"), m_AdoCnMain,
            ado::CursorType::Static, ado::LockType::ReadOnly);
  for (; !rows.eof(); rows.moveNext()) {
    current.append({rows.value(QStringLiteral("ID")).toInt(),
                    User::NullToString(rows.value(QStringLiteral("DATABASE")))});
  }
  rows.close();
  // The tables are written only after the last file step, in one
  // transaction: when they show the new rows, the files are to be finished;
  // otherwise every file goes back.
  std::optional<QString> failure;
  if (current == plan->newRows) {
    failure = RenumberFiles::Run(main, *plan);
    Tools::WriteLog("An interrupted renumbering of the sub databases was finished");
  } else {
    failure = RenumberFiles::Reverse(*plan);
    Tools::WriteLog("An interrupted renumbering of the sub databases was taken back");
  }
  if (failure) {
    Tools::WriteLog("The interrupted renumbering could not be settled: " + *failure);
    return false;
  }
  RenumberFiles::RemovePlan(main);
  return true;
}

void CDatabase::UnlinkUnused(bool bRefill) {
  renumbered_ = false;
  renumberRefusal_.reset();
  if (!Connected(m_AdoCnMain)) return;
  Disconnect(m_AdoCnPdb);
  const auto refill = [&] {
    if (bRefill) ManagePdbList(refillList_);
  };
  const QString main = MainDatabaseName();
  const auto refuse = [&](int text, const QVariantList& args, bool held = false) {
    const QString message = Lanuage::FormatText(Tools::LoadResString(text), args);
    renumberRefusal_ = RenumberRefusal{message, held};
    if (m_bShowErrors) {
      // A file another program holds is not broken: the box says whose turn it is.
      ui::MsgBox(held ? message + QLatin1Char(' ') + User::DatabaseInUseText() : message,
                 QMessageBox::Warning, QMessageBox::Ok, QString(), QMessageBox::NoButton, owner_);
    }
    refill();
  };
  // 1. Collect and check; nothing but read-only attributes changes here.
  std::vector<Entry> entries;
  std::map<FileIdentity, QString> identities;
  {
    ado::Recordset numbers;
    numbers.open(kReferenced, m_AdoCnMain, ado::CursorType::Static, ado::LockType::ReadOnly);
    for (; !numbers.eof(); numbers.moveNext()) {
      const std::int32_t n = numbers.value(QStringLiteral("DATABASEID")).toInt();
      Tools::WriteLog("Distinct database reference found ( " + QString::number(n) + " )");
      ado::Recordset row;
      row.open(QStringLiteral("SELECT * FROM DATABASES WHERE ID = ?1"), m_AdoCnMain,
               ado::CursorType::Static, ado::LockType::ReadOnly, {n});
      const QString path =
          row.eof() ? QString() : User::NullToString(row.value(QStringLiteral("DATABASE")));
      row.close();
      entries.push_back({n, path});
    }
    numbers.close();
  }
  for (const Entry& entry : entries) {
    if (!UsableFile(entry.path) || IsMainDatabaseFile(entry.path)) {
      Tools::WriteLog(Lanuage::FormatText("Sub database '%s' was not found!", {entry.path}));
      return refuse(73, {entry.path});
    }
    // A file in another folder is only copied in: it keeps its mode and is
    // never opened for writing.
    if (!InsideArchiveFolder(entry.path)) continue;
    SysOperations::SetReadOnly(entry.path, false);
    if (FileOperations::IsReadOnly(entry.path)) {
      Tools::WriteLog(Lanuage::FormatText(
          "The file '%s' is probabely located on a read-only medium... Aborting!", {entry.path}));
      return refuse(74, {entry.path});
    }
    // An exclusive trial open: refused while another program has the file
    // open, and it rolls back what a crash left in its journal.
    try {
      dao::Database trial = dao::Database::open(entry.path, true, false,
                                                archive::connectString(g_sDatabasePassword));
      trial.close();
    } catch (const dao::DaoError& e) {
      Tools::WriteLog(Lanuage::FormatText("Sub database '%s' cannot be opened alone: %s (%s)",
                                          {entry.path, e.description(), e.number()}));
      return refuse(82, {e.description(), e.number()}, e.held());
    }
  }
  // Every listed row, for the files set aside and for the double check.
  std::vector<DatabasesRow> listed;
  {
    ado::Recordset rows;
    rows.open(QStringLiteral("SELECT ID, DATABASE FROM DATABASES ORDER BY ID"), m_AdoCnMain,
              ado::CursorType::Static, ado::LockType::ReadOnly);
    for (; !rows.eof(); rows.moveNext()) {
      listed.push_back({rows.value(QStringLiteral("ID")).toInt(),
                        User::NullToString(rows.value(QStringLiteral("DATABASE")))});
    }
    rows.close();
  }
  for (const DatabasesRow& row : listed) {
    if (!UsableFile(row.path)) continue;
    const auto identity = identityOf(row.path);
    if (!identity) continue;
    const auto [at, inserted] = identities.emplace(*identity, row.path);
    if (!inserted) {
      Tools::WriteLog(Lanuage::FormatText("Sub database '%s' is listed twice!", {row.path}));
      return refuse(73, {row.path});
    }
  }

  // 2. The plan: listed files in the main folder step aside, referenced
  // ones then take their canonical names; a referenced file in another
  // folder is copied in and left where it is.
  const QString mainFolder = CanonicalFolder(main);
  RenumberPlan plan;
  NamePool names;
  QSet<QString> referencedPaths;
  for (const Entry& entry : entries) referencedPaths.insert(entry.path);
  std::vector<QString> staged(entries.size());
  const auto moveAside = [&](const QString& from, const QString& suffix) {
    const QString to = names.unique(from + suffix);
    if (to.isEmpty()) return QString();
    plan.steps.append({RenumberStep::Kind::Move, from, to});
    names.free(from);
    names.take(to);
    return to;
  };
  bool planned = true;
  for (const DatabasesRow& row : listed) {
    Tools::WriteLog(QString::number(row.id) + " - Deleting reference ");
    if (!UsableFile(row.path) || IsMainDatabaseFile(row.path)) continue;
    if (CanonicalFolder(row.path) != mainFolder) {
      if (!referencedPaths.contains(row.path)) {
        Tools::WriteLog("\t" + row.path + " lies outside the archive's folder and is left there");
      }
      continue;
    }
    if (FileOperations::IsReadOnly(row.path)) continue;
    if (referencedPaths.contains(row.path)) {
      // Only a file that has to change its name steps aside.
      bool stays = false;
      for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].path == row.path && row.path == CanonicalPdbPath(std::int32_t(k + 1))) {
          stays = true;
        }
      }
      if (stays) continue;
    }
    if (moveAside(row.path, QStringLiteral(".obsolete")).isEmpty()) planned = false;
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const QString canonical = CanonicalPdbPath(std::int32_t(k + 1));
    const Entry& entry = entries[k];
    // Where the entry's file stands once the first steps have run.
    QString source = entry.path;
    for (const RenumberStep& s : plan.steps) {
      if (s.from == entry.path && s.to.endsWith(QStringLiteral(".obsolete"))) source = s.to;
    }
    staged[k] = source;
    if (source == canonical) continue;
    if (names.occupied(canonical)) {
      // Set aside, never removed: the log says where it went.
      const QString aside = moveAside(canonical, QStringLiteral(".deleted"));
      if (aside.isEmpty()) {
        planned = false;
      } else {
        Tools::WriteLog("\t" + canonical + " stands in the way and is set aside as " + aside);
      }
    }
    const bool outside = CanonicalFolder(entry.path) != mainFolder;
    if (outside) {
      Tools::WriteLog("\t" + entry.path + " is copied beside the main database as " + canonical);
    }
    plan.steps.append({outside ? RenumberStep::Kind::Copy : RenumberStep::Kind::Move, source,
                       canonical});
    if (!outside) names.free(source);
    names.take(canonical);
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    plan.newRows.append({std::int32_t(k + 1), CanonicalPdbPath(std::int32_t(k + 1))});
  }
  const auto fail = [&](const QString& why, bool held = false) {
    Tools::WriteLog("The renumbering of the sub databases failed and was taken back: " + why);
    const QString message = Lanuage::FormatText(Tools::LoadResString(82), {why, 0});
    renumberRefusal_ = RenumberRefusal{message, held};
    if (m_bShowErrors) {
      ui::MsgBox(message, QMessageBox::Warning, QMessageBox::Ok, Tools::LoadResString(86),
                 QMessageBox::NoButton, owner_);
    }
    refill();
  };
  if (!planned) return fail(QStringLiteral("no free file name"));
  if (const auto why = RenumberFiles::WritePlan(main, plan)) return fail(*why);

  // 3. The files, then the tables in one transaction; any failure takes
  // every step back.
  if (const auto why = RenumberFiles::Run(main, plan)) {
    const auto undo = RenumberFiles::Reverse(plan);
    if (!undo) RenumberFiles::RemovePlan(main);
    return fail(*why + (undo ? "; " + *undo : QString()));
  }
  dao::Database& db = m_AdoCnMain->database();
  try {
    Tools::WriteLog(QStringLiteral("Deleting all references"));
    db.beginTrans();
    m_AdoCnMain->execute(QStringLiteral("DELETE FROM DATABASES"));
    Tools::WriteLog(QStringLiteral("Updating references"));
    for (const DatabasesRow& row : plan.newRows) {
      m_AdoCnMain->execute(QStringLiteral("INSERT INTO DATABASES (ID, DATABASE) VALUES (?1, ?2)"),
                           {row.id, row.path});
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const std::int32_t number = std::int32_t(k + 1);
      m_AdoCnMain->execute(QStringLiteral("UPDATE FOLDERS SET DATABASEID = ?1 WHERE DATABASEID = ?2"),
                           {number, entries[k].oldNumber});
      Tools::WriteLog("\t" + staged[k] + "( " + QString::number(entries[k].oldNumber) + " ) -> " +
                      CanonicalPdbPath(number) + "( " + QString::number(number) + " )");
    }
    db.commitTrans();
  } catch (const dao::DaoError& e) {
    try {
      db.rollback();
    } catch (const dao::DaoError&) {
    }
    const auto undo = RenumberFiles::Reverse(plan);
    if (!undo) RenumberFiles::RemovePlan(main);
    // Held, and every file back in its place: nothing changed.
    return fail(e.description() + " (" + QString::number(e.number()) + ")" +
                    (undo ? "; " + *undo : QString()),
                e.held() && !undo);
  }
  RenumberFiles::RemovePlan(main);
  renumbered_ = true;
  refill();
}

}  // namespace dbmaint
