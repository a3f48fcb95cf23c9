// frmMain.ExportSelection and the batch frmMain.ExportDocuments.
#include "output/main_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include "folders/list_view.h"
#include <QWidget>

#include "database/document_pages.h"
#include "folders/item_keys.h"
#include "foundations/file_operations.h"
#include "foundations/frm_progress.h"
#include "foundations/held_box_route.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/registry.h"
#include "foundations/sys_operations.h"
#include "foundations/user_utilities.h"
#include "output/export_names.h"
#include "output/export_rows.h"
#include "output/export_writer.h"
#include "output/held_document.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/multipage_writer.h"
#include "platform/imaging/publish_batch.h"
#include "viewer/main_viewer.h"
#include "viewer/picture_reads.h"

namespace output {
namespace {

// A field that cannot be read gives "" instead of an exception, so it does not cost the caller the
// whole row.
QString text(const dao::Recordset& rs, const char* field) {
  try {
    return User::NullToString(rs.value(QString::fromLatin1(field)));
  } catch (...) {
    return QString();
  }
}

QString notExported() { return QStringLiteral("This document cannot be exported now."); }

// With nothing stored the value is 1, which ExportDocuments takes as on; any other number turns
// the properties files off.
std::int32_t readExportProperties() {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                                   QStringLiteral("ExportProperties"), 1);
}

}  // namespace

MainExport::MainExport(viewer::MainViewer& viewer, ExportHooks h)
    : hooks(std::move(h)), viewer_(viewer) {}

MainExport::~MainExport() = default;

// Made on first use and kept, so a later batch meets the window with the state the last one left.
frmProgress& MainExport::Progress() {
  if (!progress_) progress_ = std::make_unique<frmProgress>();
  return *progress_;
}

QWidget* MainExport::window() const { return hooks.mainWindow ? hooks.mainWindow() : nullptr; }

dao::Database* MainExport::database() const {
  return hooks.mainDatabase ? hooks.mainDatabase() : nullptr;
}

// destination_ is set while ExportDocuments runs; outside a batch it is empty and every path
// passes. `real` adds the check of the real path, in which links count.
bool MainExport::insideDestination(const QString& path, bool real) const {
  if (destination_.isEmpty()) return true;
  if (!LiesInside(destination_, path)) return false;
  // A destination that vanished is made again by the writes; until it
  // exists there is no link below it to follow.
  if (!real || !QFileInfo::exists(destination_)) return true;
  return RealPathInside(destination_, path);
}

// Logs and warns, no more: the caller has to leave out the write itself.
void MainExport::refuseOutside(const QString& path) {
  User::WriteLog(QStringLiteral("Export refused: [") + path +
                     QStringLiteral("] lies outside the chosen folder."),
                 true, LOG_ERROR);
  User::ShowWarning(QStringLiteral("Error saving file '") + path +
                    QStringLiteral("'. It lies outside the chosen folder."));
}

// A null or 0 parent gives "", which puts the row directly into the chosen folder. A found path
// "A/B" becomes "/A/B" when both parts are fit as they stand: a slash in front, none at the end,
// so it can be appended to the destination.
QString MainExport::folderPathOf(const QVariant& parent, std::int32_t nBaseId) const {
  if (parent.isNull() || parent.toInt() == 0 || !hooks.findPath) return QString();
  // Each component is made safe here again, whatever the path's maker did:
  // a folder named ".." or "a/b" stays one folder below the destination.
  QString path;
  const QString found = hooks.findPath(parent.toInt(), true, nBaseId);
  for (const QString& part : found.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    path += QLatin1Char('/') + ExportFileComponent(part);
  return path;
}

// Turns the selection, or the page on show, into a list of IDs for ExportDocuments. The folder
// dialog can run events, so list and window are held by QPointer and read as null once destroyed.
void MainExport::ExportSelection(bool bCurrentPage) {
  if (hooks.occupied && hooks.occupied()) return;
  QPointer<folders::ListView> list = hooks.activeList ? hooks.activeList() : nullptr;
  QPointer<QWidget> owner = window();
  if (list && list->isEnabled() && list->isVisible()) list->setFocus();
  const std::vector<ExportListEntry> selected = SelectedListEntries(list);
  if (selected.empty()) {
    if (owner) owner->unsetCursor();
    return;
  }
  // Entries another program's changes made stale export nothing; entries
  // that could not be read for another program's hold neither.
  if (!EntriesStand(hooks, selected)) {
    tellHeldStop(notExported(), owner.data());
    return;
  }
  const bool multiExport = hooks.multiExport && hooks.multiExport();
  // Several entries without the multi-export switch go to ExportToMultipageTiff, and no folder is
  // asked for here.
  if (selected.size() > 1 && !multiExport) {
    if (hooks.setOccupied) hooks.setOccupied(true, true);
    ExportToMultipageTiff();
    if (hooks.setOccupied) hooks.setOccupied(false, true);
    return;
  }
  if (selected.size() == 1 && folders::IsUpKey(selected.front().key)) return;
  // Looking at the first entry is enough: without multiExport, larger selections have already
  // returned above.
  if (folders::IsFolderKey(selected.front().key) && !multiExport) return;

  const QString title = Lanuage::GetText(765, QStringLiteral("Select location..."));
  QString destination =
      (hooks.browseForFolder ? hooks.browseForFolder(owner.data(), title)
                             : SysOperations::BrowseForFolder(owner.data(), title))
          .trimmed();
  if (destination.isEmpty()) return;
  // They may have gone while the folder was chosen.
  if (!bCurrentPage && !EntriesStand(hooks, SelectedListEntries(list))) {
    tellHeldStop(notExported(), owner.data());
    return;
  }

  // Set after the last early return, so none of those has to release it.
  if (hooks.setOccupied) hooks.setOccupied(true, true);
  // "/home/x/" becomes "/home/x", since the paths below are joined with a slash; "/" alone stays.
  if (destination.size() > 1 && destination.endsWith(QLatin1Char('/'))) destination.chop(1);

  // Element 0 is a placeholder: ExportDocuments counts its rows from 1.
  std::vector<DAOImpl::SubTreeItem> ids(1);
  if (bCurrentPage) {
    // Pages count from 1 too. An index out of range leaves just the placeholder, and
    // ExportDocuments then logs that there is nothing to save.
    const int index = viewer_.CurrentPageIndex;
    if (index >= 1 && index < int(viewer_.PageTable.size()))
      ids.push_back({viewer_.PageTable[index].nId, false, false});
  } else {
    for (const ExportListEntry& entry : selected) {
      if (folders::IsStoredFileKey(entry.key) || folders::IsPictureKey(entry.key) ||
          folders::IsMultipageKey(entry.key)) {
        ids.push_back({entry.id, false, false});
      } else if (!folders::IsUpKey(entry.key)) {
        DAOImpl::DBGetSubTree(entry.id, ids, false, false, true);
      }
    }
  }
  ExportDocuments(ids, destination, 0, bCurrentPage);
  // ExportDocuments releases this at its end, but not when it returns early for an empty list, so
  // it is released here as well.
  if (hooks.setOccupied) hooks.setOccupied(false, true);
  if (owner) owner->unsetCursor();
}

// No hook or no entries counts as standing. The keys go to the hook together, so there is one
// answer for the whole selection.
bool EntriesStand(const ExportHooks& hooks, const std::vector<ExportListEntry>& entries) {
  if (!hooks.entriesStand || entries.empty()) return true;
  QStringList keys;
  for (const ExportListEntry& entry : entries) keys << entry.key;
  return hooks.entriesStand(keys);
}

// What the rows of one batch share: their count, the progress window, the
// switches and the rows as read.
struct MainExport::Batch {
  // The number of rows, without the placeholder ids[0].
  std::int32_t n = 0;
  bool several = false;
  bool multiExport = false;
  bool exportProperties = false;
  QPointer<frmProgress> progress;
  // Stays null when no database is open; exportRow then reports each row as failed.
  std::unique_ptr<ExportRows> rows;

  // A progress window that is gone counts as not cancelled.
  bool cancelled() const { return progress && progress->Cancelled; }
  // Caption 0 and bar 0 at row i, in a batch of two or more.
  void step(std::int32_t i, int textId, const QString& templ, const QVariantList& args) const {
    if (!several || !progress) return;
    progress->SetCaption(0, Lanuage::FormatText(Lanuage::GetText(textId, templ), args));
    std::int32_t value = i;
    progress->SetProgress(0, value, n);
  }
};

// Sets up the state the row helpers share (destination_, later_, reads_), exports row by row,
// publishes what still waits and clears that state again. A row that fails is reported and
// skipped; a cancel or a held picture ends the loop, yet the clean-up below still runs.
void MainExport::ExportDocuments(const std::vector<DAOImpl::SubTreeItem>& ids,
                                 const QString& sFolder, std::int32_t nBaseId, bool bCurrentPage) {
  // 1.
  const std::int32_t n = ids.empty() ? 0 : std::int32_t(ids.size()) - 1;
  if (n <= 0) {
    User::WriteLog(QStringLiteral("No document(s) to save."));
    return;
  }
  QPointer<QWidget> owner = window();
  Batch batch;
  batch.n = n;
  batch.several = n >= 2;
  batch.multiExport = hooks.multiExport && hooks.multiExport();
  batch.progress = &Progress();
  // The chosen folder as the bound of everything written; a folder that
  // does not exist (vanished, a file) writes nothing.
  destination_ = QDir::cleanPath(QDir(sFolder).absolutePath());
  sweep_.Reset();
  copiedNotLoaded_ = 0;
  batch.exportProperties = readExportProperties() == 1;
  if (dao::Database* db = database()) {
    std::vector<std::int32_t> rowIds;
    // Row 0 of ExportRows is therefore ids[1], which is why exportRow asks for Row(i - 1).
    for (std::int32_t i = 1; i <= n; ++i) rowIds.push_back(ids[size_t(i)].ID);
    batch.rows = std::make_unique<ExportRows>(*db, std::move(rowIds));
  }
  later_ = std::make_unique<imaging::PublishBatch>();
  // A sub database another program holds is waited for once in the batch.
  viewer::PictureReads reads(viewer_);
  // reads_ points at a local object. The rollback is declared after it and so undone first, which
  // leaves no pointer to a destroyed object.
  const QScopedValueRollback<viewer::PictureReads*> readsInProgress(reads_, &reads);
  std::int32_t heldId = 0;
  // 2 and 3.
  showBatchProgress(batch, owner.data());
  // 4.
  for (std::int32_t i = 1; i <= n; ++i) {
    const bool goOn = exportRow(batch, i, ids[size_t(i)].ID, sFolder, nBaseId, bCurrentPage);
    // A full batch is worked down between rows instead of growing until the end.
    if (later_->Full()) publishWaiting(false);
    // Noted before the loop can break, so the message at the end names the row that was held.
    if (reads.held()) heldId = ids[size_t(i)].ID;
    if (!goOn) break;
  }
  // Must come before the sets are cleared, because publishWaiting looks each target up in them,
  // and before the rmdir calls, which remove empty folders only.
  publishWaiting(true);
  later_.reset();
  laterProperties_.clear();
  withdrawn_.clear();
  // Innermost first; a folder something else went into meanwhile stays.
  for (auto dir = withdrawnDirs_.crbegin(); dir != withdrawnDirs_.crend(); ++dir) QDir().rmdir(*dir);
  withdrawnDirs_.clear();
  // 5 and 6.
  destination_.clear();
  if (batch.several) {
    if (batch.progress) batch.progress->hide();
    viewer_.LoadPicture(0);
  } else if (copiedNotLoaded_ != 0) {
    QuietDebugWindow quiet;
    viewer_.LoadPicture(0);
    viewer_.LoadPicture(copiedNotLoaded_);
  }
  copiedNotLoaded_ = 0;
  viewer_.ShowViewer(true);
  if (owner) owner->unsetCursor();
  if (hooks.setOccupied) hooks.setOccupied(false, true);
  // Told last, when the viewer is back and the occupied state is released.
  if (heldId != 0) tellHeld(heldId);
}

// Outside a batch reads_ is null and nothing counts as held.
bool MainExport::readsHeld() const { return reads_ && reads_->held(); }

// The hold is also noted in reads_, so the loop in ExportDocuments learns of it though no picture
// was read.
bool MainExport::heldNow(std::int32_t id) {
  if (!hooks.pictureHeld || !hooks.pictureHeld(id)) return false;
  if (reads_) reads_->noteHeld();
  return true;
}

void MainExport::tellHeld(std::int32_t id) { tellHeldDocument(notExported(), id, window()); }

// Takes back what a given-up row wrote. A properties file still waiting in later_ is not on disk
// yet, so it is marked and publishWaiting deletes it once published; otherwise it is removed at
// once. The folders are just collected, since they can go only when the files in them are gone.
void MainExport::withdrawRow(const QString& properties) {
  if (!properties.isEmpty()) {
    if (laterProperties_.contains(properties))
      withdrawn_.insert(properties);
    else
      QFile::remove(properties);
  }
  withdrawnDirs_ << madeForRow_;
  madeForRow_.clear();
}

void MainExport::showBatchProgress(Batch& batch, QWidget* owner) {
  frmProgress& progress = *batch.progress;
  if (batch.several) {
    if (hooks.setOccupied) hooks.setOccupied(true, true);
    viewer_.ShowViewer(false);
    progress.SetState(true, true);
    progress.SetCaption(
        0, Lanuage::FormatText(
               Lanuage::GetText(799, QStringLiteral("Saving files... %nProgress: %i of %i")),
               {0, batch.n}));
    std::int32_t zero = 0;
    progress.SetProgress(0, zero, batch.n);
    progress.SetGeometry(owner);
    progress.show();
  } else {
    // The window is not shown for a single row, but a cancel left from an earlier batch would stop
    // that row at its first check.
    progress.Cancelled = false;
    if (owner) owner->setCursor(Qt::WaitCursor);
  }
  // Lets the window paint before the first row. The events run here are one reason why owner and
  // progress window are held by QPointer.
  QCoreApplication::processEvents();
}

// False ends the batch, after a cancel or a hold; true goes on with the next row, also when this
// one failed. The hold is checked before any folder or file is made for the row.
bool MainExport::exportRow(Batch& batch, std::int32_t i, std::int32_t id,
                           const QString& sFolder, std::int32_t nBaseId, bool bCurrentPage) {
  try {
    // 4.1 and 4.2.
    dao::Database* db = database();
    // Thrown inside the try, so a missing database is logged for the row like any other failure.
    if (db == nullptr || !batch.rows) throw std::runtime_error("No database is open.");
    const ExportRow* row = batch.rows->Row(std::size_t(i - 1));
    if (batch.cancelled()) return false;
    // 4.3.
    if (row == nullptr) {
      User::WriteLog(
          QStringLiteral("Error saving file. [id = ") + QString::number(id) + QStringLiteral("]"),
          true, LOG_ERROR);
      batch.step(i, 800, QStringLiteral("Error saving file...%nProgress: %i of %i"), {i, batch.n});
      return true;
    }
    // 4.4.
    if (batch.multiExport && row->isFolder) {
      // A folder row gives a directory and no file: "/out" with parent path "/A" and name "B"
      // makes "/out/A/B".
      makeFolderRowDirectory(sFolder + folderPathOf(row->parent, nBaseId) + QLatin1Char('/') +
                             ExportFileComponent(row->name));
      return true;
    }
    // A picture another program holds: nothing is written for it, and the
    // batch stops here.
    if (heldNow(id)) return false;
    // Emptied first, so that a withdrawal takes back the folders of this row and not those of
    // earlier ones.
    madeForRow_.clear();
    // 4.5.
    const QString folder = rowFolder(sFolder, row->parent, nBaseId, batch.multiExport);
    // rowFolder has already reported the refusal; the next row may lie elsewhere.
    if (folder.isEmpty()) return true;
    // 4.6.
    const QString basePath =
        folder + rowBaseName(*db, row->name, row->template1, row->page, bCurrentPage);
    // 4.7.
    batch.step(i, 809, QStringLiteral("Saving file %s%nProgress: %i of %i"),
               {FileOperations::GetFileName(basePath), i, batch.n});
    // 4.8.
    QString properties;
    if (batch.exportProperties) {
      properties = WriteExportPropertiesFile(row->date, row->name, row->words[0], row->words[1],
                                             row->words[2], row->words[3], row->words[4],
                                             row->notes, row->postal, basePath);
    }
    // 4.9.
    bool goOn = true;
    // "MP" at the start of the template sends the row through the page loop, unless just the page
    // on show is wanted.
    if (row->template1.startsWith(QLatin1String("MP")) && !bCurrentPage) {
      goOn = exportMultipage(id, basePath, [&batch] { return batch.cancelled(); });
    } else {
      // A copy, because exportDocument can change the name it is given.
      QString file = basePath;
      exportDocument(id, file, 1, &row->template1);
    }
    // The hold began after the look-up: what was written for the row goes.
    if (readsHeld()) {
      withdrawRow(properties);
      return false;
    }
    // The row is done, so its folders are no longer up for removal.
    madeForRow_.clear();
    return goOn;
  } catch (const std::exception& e) {
    // A row that cannot be read or written is reported; the batch goes on.
    FinishMultipage();
    User::WriteLog(QStringLiteral("Error saving file. [id = ") + QString::number(id) +
                       QStringLiteral("] ") + QString::fromUtf8(e.what()),
                   true, LOG_ERROR);
  }
  return true;
}

// `all` publishes everything that waits, otherwise one advance is made. Each target leaves
// laterProperties_ whatever its outcome, and the answer picks the wording of a failure.
void MainExport::publishWaiting(bool all) {
  if (!later_ || later_->Empty()) return;
  for (const imaging::PublishBatch::Outcome& file : all ? later_->Publish() : later_->Advance()) {
    const bool properties = laterProperties_.remove(file.target);
    if (withdrawn_.remove(file.target)) {
      // Deleted under the name it was published with, which is kept apart from the target asked
      // for.
      if (!file.published.isEmpty()) QFile::remove(file.published);
      continue;
    }
    // An empty published name means the write failed; anything else needs no message.
    if (!file.published.isEmpty()) continue;
    if (properties) {
      User::WriteLog(QStringLiteral("An error occured while writing file: ") + file.target, true,
                     LOG_ERROR);
    } else {
      ReportExportSaveFailure(file.target, imaging::kImgErrFileWrite);
    }
  }
}

// During a batch later_ gives the name, since it holds files that are not published yet.
QString MainExport::freeName(const QString& path) const {
  return later_ ? later_->FreeName(path) : FileOperations::UniqueFileName(path);
}

void MainExport::makeFolderRowDirectory(const QString& dir) {
  if (!insideDestination(dir, true)) {
    refuseOutside(dir);
    return;
  }
  if (!FileOperations::DirExists(dir)) {
    User::WriteLog(QStringLiteral("MkDir:[") + dir + QStringLiteral("] "));
    FileOperations::MakePath(dir);
  }
  // Checked again because the first look came before the directory was there.
  if (!insideDestination(dir, true)) refuseOutside(dir);
}

// Returns the row's folder with a slash at the end, or "" when it is refused; no accepted folder
// is empty, so the two cannot be confused. "/out" with parent path "/A" gives "/out/A/".
QString MainExport::rowFolder(const QString& sFolder, const QVariant& parent,
                              std::int32_t nBaseId, bool multiExport) {
  QString folder = sFolder;
  if (multiExport) folder += folderPathOf(parent, nBaseId);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  if (!insideDestination(folder, true)) {
    refuseOutside(folder);
    return QString();
  }
  if (!FileOperations::DirExists(folder)) {
    // The folders made here, outermost first, so a row given up can take
    // them back.
    QStringList missing;
    // Collected before MakePath, for afterwards new and old folders look alike. With just "/out"
    // there, "/out/A/B/" lists "/out/A" and then "/out/A/B".
    for (QString dir = QDir::cleanPath(folder); !dir.isEmpty() && !QFileInfo::exists(dir);
         dir = QFileInfo(dir).path()) {
      missing.prepend(dir);
      // The root is its own parent; without this stop the loop would not end if even that were
      // missing.
      if (dir == QFileInfo(dir).path()) break;
    }
    User::WriteLog(QStringLiteral("MkDir:[") + folder + QStringLiteral("] "));
    FileOperations::MakePath(folder);
    // MakePath may get only part of the way, so only what is a directory now is noted.
    for (const QString& dir : missing)
      if (QFileInfo(dir).isDir()) madeForRow_ << dir;
  }
  return folder;
}

// For the page on show, a template such as "MC12" points to row 12, whose NAME replaces the row's
// own: NAME "Report" and page "3" give "Report - 3". If row 12 is missing, the own name stays.
QString MainExport::rowBaseName(dao::Database& db, const QString& name, const QString& template1,
                                const QString& page, bool bCurrentPage) const {
  QString baseName = name;
  if (bCurrentPage && template1.startsWith(QLatin1String("MC"))) {
    const qint32 headId = template1.mid(2).toInt();
    dao::Recordset head =
        db.openRecordset(QStringLiteral("SELECT NAME FROM FOLDERS WHERE ID = ?"), {headId});
    if (!head.eof()) baseName = text(head, "NAME");
  }
  baseName = ExportFileComponent(baseName);
  if (bCurrentPage) baseName += QStringLiteral(" - ") + page;
  return baseName;
}

// Writes the pages of one document into one file. The first page that loads opens tiff_ (mode 2)
// and the later ones are added to it (mode 3). Returns false when the batch has to stop.
bool MainExport::exportMultipage(std::int32_t head, const QString& basePath,
                                 const std::function<bool()>& cancelled) {
  dao::Database* db = database();
  if (db == nullptr) throw std::runtime_error("No database is open.");
  const std::vector<std::int32_t> pages = archive::DocumentPageIds(*db, head, true);
  ExportRows rows(*db, pages);
  QString file;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    // A cancel between pages keeps the pages written so far: the file is finished below, and the
    // result then ends the batch.
    if (k > 0 && cancelled()) break;
    // Unlike a cancel, a hold discards the file below.
    if (readsHeld()) break;
    const ExportRow* row = rows.Row(k);
    const QString* template1 = row ? &row->template1 : nullptr;
    if (!tiff_) {
      // A page that cannot be loaded is reported and left out, the head as
      // any other: the pages that load still make the document's file.
      QString start = basePath;
      if (exportDocument(pages[k], start, 2, template1) == ExportOutcome::NotLoaded) continue;
      if (!tiff_) break;  // the file itself cannot be written
      // exportDocument may have changed the name, and the later pages must be given the one the
      // file was opened with.
      file = start;
      continue;
    }
    exportDocument(pages[k], file, 3, template1);
  }
  if (readsHeld()) {
    // A page could not be read now: the document is not written in part.
    if (tiff_) tiff_->Discard();
    tiff_.reset();
    return false;
  }
  FinishMultipage();
  return !cancelled();
}

}  // namespace output
