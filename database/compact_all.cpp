#include "database/compact_all.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "database/archive_passwords.h"
#include "database/database_lock.h"
#include "database/file_replacement.h"
#include "database/sub_database.h"
#include "foundations/file_copy.h"
#include "foundations/file_operations.h"
#include "foundations/frm_progress.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/private_temp.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/sys_info.h"
#include "foundations/sys_operations.h"
#include "foundations/user_utilities.h"
#include "platform/files/library_loader.h"
#include "platform/ui/message_box.h"
#include "resourcelib/trov5wui.h"

namespace User {
namespace {

constexpr std::int64_t kSpareBytes = 52428800;  // free space kept beyond the file's length
// How often the worker's state is looked at while its file runs; the wait
// ends at the first look after the worker ended.
constexpr int kWorkerPollMs = 20;

const CompactRepairHooks& hooks() { return GetCompactRepairHooks(); }

// An error outside the stretches that step over errors.
struct Unexpected {
  int number;
  QString description;
};

QString text(int number, const char* fallback) {
  return Lanuage::GetText(number, QString::fromUtf8(fallback));
}

void logRed(const QString& line) { User::WriteLog(line, true, LOG_ERROR); }

// The worker functions of the resource library, bound by name.
class Worker {
 public:
  Worker() : library_(QStringLiteral("trov5wui.dll")) {
    compact = library_.function<CompactFn>("Compact");
    repair = library_.function<RepairFn>("Repair");
    state = library_.function<GetThreadStateFn>("GetThreadState");
    enableLog = library_.function<EnableLogFn>("EnableLog");
    disableLog = library_.function<DisableLogFn>("DisableLog");
    if (!compact || !repair || !state || !enableLog || !disableLog)
      throw Unexpected{48, QStringLiteral("Error in loading DLL")};
  }
  CompactFn compact = nullptr;
  RepairFn repair = nullptr;
  GetThreadStateFn state = nullptr;
  EnableLogFn enableLog = nullptr;
  DisableLogFn disableLog = nullptr;

 private:
  LoadedLibrary library_;
};

// Removes whatever lies at path but a folder; a link goes, its target stays.
void removeEntry(const QString& path) {
  struct stat st {};
  const QByteArray name = QFile::encodeName(path);
  if (::lstat(name.constData(), &st) != 0 || S_ISDIR(st.st_mode)) return;
  if (S_ISREG(st.st_mode)) SysOperations::SetReadOnly(path, false);
  ::unlink(name.constData());
}

// The sub database a Databases row stands for: the file the archive's own
// name gives it beside the main database, or the file beside it that the row
// keeps (archive::subDatabaseFile); a row never leads outside the archive's
// folder. "" when it is not there, when it is the main database, or when it
// is no normal file.
QString subDatabaseFile(qint32 id, const QString& stored, const QString& mainPath) {
  const QString path = archive::subDatabaseFile(mainPath, id, stored);
  // Looked at by its exact name: an archive named with "*" or "?" matches
  // no other file.
  if (id <= 0 || !QFileInfo(path).isFile()) return {};
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (canonical.isEmpty() || canonical == QFileInfo(mainPath).canonicalFilePath()) return {};
  return path;
}

// Waits in a local event loop, so the progress window repaints and takes
// Cancel, until the worker's state is no longer -1 (running); that state.
std::int32_t waitForWorker(Worker& worker) {
  std::int32_t state = worker.state();
  if (state != -1) return state;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(kWorkerPollMs);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    state = worker.state();
    if (state != -1) loop.quit();
  });
  poll.start();
  // A loop asked to quit from elsewhere is entered again while the worker
  // runs; one that returns at once (the program ending) waits a poll's time.
  while (state == -1) {
    loop.exec();
    state = worker.state();
    if (state == -1) QThread::msleep(kWorkerPollMs);
  }
  return state;
}

struct Run {
  bool repair = false;
  QString action;
  QString mainPath;
  QString safety;
  QString connect;
  std::unique_ptr<frmProgress> progress;
  bool overall = true;
  bool cancelled = false;
  QStringList compacted;     // file names put in place
  QStringList notCompacted;  // file names failed or left when cancelled
};

QStringList buildFileList(Run& run) {
  QStringList files;
  dao::Database db = hooks().mainDatabase ? hooks().mainDatabase() : dao::Database();
  if (!db.isOpen()) return files;
  dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT ID, DATABASE FROM Databases ORDER BY ID"));
  QStringList taken;
  for (; !rs.eof(); rs.moveNext()) {
    const QVariant stored = rs.value(QStringLiteral("DATABASE"));
    const QString path = subDatabaseFile(rs.value(QStringLiteral("ID")).toInt(),
                                         stored.isNull() ? QString() : stored.toString(), run.mainPath);
    if (path.isEmpty()) continue;
    archive::RemoveLeftoverReplacement(path);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (taken.contains(canonical)) continue;
    // Only one of our picture databases loses its read-only attribute.
    if (FileOperations::IsReadOnly(path) && archive::isPictureDatabase(path))
      SysOperations::SetReadOnly(path, false);
    if (FileOperations::IsReadOnly(path) || SysOperations::IsDatabaseLocked(path)) {
      logRed(QStringLiteral("Readonly file ") + path);
      continue;
    }
    const QString tempDir = FileOperations::GetTempDir();
    const std::int64_t free =
        hooks().freeBytes ? hooks().freeBytes(tempDir) : SysInfo::GetDiskFreeBytes(tempDir);
    const QString root = FileOperations::GetRootPath(tempDir);
    if (free == -1) {
      logRed(QStringLiteral("Unable to determine free disk space on drive ") + root +
             QStringLiteral("..."));
    } else {
      const std::int64_t length = SysInfo::SafeFileLen(path);
      if (free - kSpareBytes < length) {
        std::int64_t gap = free - length - kSpareBytes;
        if (gap < 0) gap = -gap;
        const auto mb = std::int64_t(User::IntDivide(std::int64_t(User::IntDivide(gap, 1024)), 1024));
        ui::MsgBox(Lanuage::FormatText(
                       text(829, "There is not enough free disk space on drive %s. Free at least %i "
                                 "more MB %non this drive to compact this file."),
                       {root, QVariant::fromValue<qint64>(mb)}),
                   QMessageBox::Warning, QMessageBox::Ok, text(828, "Not enough free disk space..."));
        logRed(QStringLiteral("Not enough free disc space on drive ") + root + QStringLiteral(" to ") +
               run.action + QLatin1Char(' ') + path);
        continue;
      }
    }
    taken << canonical;
    files << path;
  }
  return files;
}

// Runs one file through the worker, checks the result and puts it in place.
// True when the file was replaced by its checked result.
bool processFile(Run& run, Worker& worker, const QString& path, int n, int count) {
  const QByteArray source = path.toUtf8();
  const QByteArray safety = run.safety.toUtf8();
  const QByteArray connect = run.connect.toUtf8();
  removeEntry(run.safety);  // a result left by a failed file before
  const std::optional<archive::FileStamp> stamp = archive::StampOf(path);

  if (g_nLogLevel > 1) worker.enableLog(g_sLogFile.toUtf8().constData());
  bool copied = true;
  if (run.repair) {
    CFileCopy copy;
    copy.SafeCopy(false);
    copied = copy.Copy(path, run.safety, true);
    const std::optional<archive::FileStamp> copyStamp = archive::StampOf(run.safety);
    copied = copied && stamp && copyStamp && copyStamp->size == stamp->size;
    if (copied) worker.repair(safety.constData(), connect.constData());
  } else {
    worker.compact(source.constData(), safety.constData(), connect.constData());
  }
  const std::int32_t state = copied ? waitForWorker(worker) : 0;
  worker.disableLog();

  std::int32_t done = n;
  run.progress->SetCaption(0, Lanuage::FormatText(text(726, "Progress: %s of %s"), {n, count}));
  run.progress->SetProgress(0, done, count);
  if (hooks().workerFinished) hooks().workerFinished(path);

  const QString unable = run.action + QStringLiteral(": Unable to compact ") + path;
  if (!copied) {
    logRed(unable);
    removeEntry(run.safety);
    return false;
  }
  if (state != 0) {
    logRed(run.action + QStringLiteral(": an error occured compacting/repairing the database"));
    return false;
  }
  if (!FileOperations::FileExists(run.safety)) {
    logRed(unable);
    return false;
  }
  try {
    dao::Database test = dao::Database::open(run.safety, false, false, run.connect);
    const bool pictures = FileOperations::GetExtension(path) == QStringLiteral(".pdb");
    test.openRecordset(pictures ? QStringLiteral("SELECT * FROM Pictures WHERE ID = NULL")
                                : QStringLiteral("SELECT * FROM Folders WHERE ID = NULL"))
        .close();
    test.close();
  } catch (const dao::DaoError& e) {
    logRed(run.action + QStringLiteral(": an error occured opening the database, ") + e.description() +
           QStringLiteral(" (") + QString::number(e.number()) + QStringLiteral("): restoring..."));
    removeEntry(run.safety);
    return false;
  }
  // The original stays until its checked replacement is in place; the
  // safety copy goes only after that.
  if (archive::ReplaceFileWith(path, run.safety, stamp)) {
    removeEntry(run.safety);
    logRed(unable);
    return false;
  }
  removeEntry(run.safety);
  User::WriteLog(run.action + QStringLiteral(": ") + path + QStringLiteral(" compacted successfully"), true,
                 LOG_INFO);
  return true;
}

void processAll(Run& run) {
  const CompactRepairHooks& h = hooks();
  if (h.loadPicture) h.loadPicture(0);
  if (h.showViewer) h.showViewer(false);
  if (h.closePicbase) h.closePicbase();
  if (h.setOccupied) h.setOccupied(true, true);

  archive::RemoveLeftoverReplacement(run.mainPath);
  QStringList files = buildFileList(run);
  files << run.mainPath;

  if (h.mainDatabase) {
    dao::Database db = h.mainDatabase();
    if (db.isOpen()) {
      dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT ID FROM Folders WHERE NOT IsFolder"));
      if (!rs.eof() && h.loadPicture) h.loadPicture(rs.value(QStringLiteral("ID")).toInt());
    }
  }
  if (h.deinitialise) h.deinitialise();

  removeEntry(run.safety);
  Worker worker;

  const int count = int(files.size());
  run.progress = std::make_unique<frmProgress>();
  run.progress->SetState(true, true);
  run.progress->SetCaption(0, Lanuage::FormatText(text(726, "Progress: %s of %s"), {0, count}));
  std::int32_t zero = 0;
  run.progress->SetProgress(0, zero, count);
  if (h.mainWindow) run.progress->SetGeometry(h.mainWindow);
  run.progress->show();
  run.progress->setCursor(Qt::WaitCursor);

  run.overall = true;
  for (int n = 1; n <= count; ++n) {
    const QString& path = files[n - 1];
    const QString name = FileOperations::GetFileName(path);
    // Cancel is read between files: a file handed to the worker finishes.
    if (run.progress->Cancelled) {
      run.cancelled = true;
      run.overall = false;
      for (int rest = n; rest <= count; ++rest) run.notCompacted << FileOperations::GetFileName(files[rest - 1]);
      break;
    }
    if (processFile(run, worker, path, n, count)) {
      run.compacted << name;
      continue;
    }
    run.notCompacted << name;
    if (run.repair) {
      ui::MsgBox(Lanuage::FormatText(
                     text(854, "Unable to repair the (sub) database '%s'. The file is probably corrupt, "
                               "and can not be repaired. Use the DbMaintTool, downloadable from "
                               "https://www.sortavo.example.com, to determine what causes this error."),
                     {name}),
                 QMessageBox::Warning, QMessageBox::Ok, text(856, "Error repairing..."));
    } else {
      ui::MsgBox(Lanuage::FormatText(
                     text(853, "Unable to compress the (sub) database '%s'. The file is probably "
                               "corrupt. Use the DbMaintTool, downloadable from "
                               "https://www.sortavo.example.com, to determine what causes this error."),
                     {name}),
                 QMessageBox::Warning, QMessageBox::Ok, text(855, "Error compacting..."));
    }
    run.overall = false;
  }
  if (h.loadPicture) h.loadPicture(0);
}

void unexpected(Run& run, int number, const QString& description) {
  run.overall = false;
  logRed(description + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')'));
  if (number > 0) User::ShowWarning(description, QString(), number);
}

// What a cancelled run did and did not do, file by file.
QString cancelledText(const Run& run, const QString& mainName) {
  const QString none = QStringLiteral("-");
  const QString list = QStringLiteral("%1\r\n%2 %3\r\n%4 %5");
  if (run.repair) {
    return list.arg(QStringLiteral("Repairing '%1' and sub databases was cancelled.").arg(mainName),
                    QStringLiteral("Repaired:"),
                    run.compacted.isEmpty() ? none : run.compacted.join(QStringLiteral(", ")),
                    QStringLiteral("Not repaired:"), run.notCompacted.join(QStringLiteral(", ")));
  }
  return list.arg(QStringLiteral("Compacting '%1' and sub databases was cancelled.").arg(mainName),
                  QStringLiteral("Compacted:"),
                  run.compacted.isEmpty() ? none : run.compacted.join(QStringLiteral(", ")),
                  QStringLiteral("Not compacted:"), run.notCompacted.join(QStringLiteral(", ")));
}

void closing(Run& run) {
  const CompactRepairHooks& h = hooks();
  const bool open = h.mainDatabase && h.mainDatabase().isOpen();
  if (!run.mainPath.isEmpty() && !open && h.initialise) {
    try {
      h.initialise(run.mainPath);
    } catch (const dao::DaoError& e) {
      // The session reports its own failures; the remaining steps still run.
      unexpected(run, e.number(), e.description());
    }
  }
  if (run.progress) {
    run.progress->unsetCursor();
    run.progress->hide();
    run.progress.reset();
  }
  QCoreApplication::processEvents();

  const QString name = FileOperations::GetFileName(run.mainPath);
  const QString title = run.repair ? text(850, "Done repairing...") : text(849, "Done compacting...");
  if (run.cancelled) {
    ui::MsgBox(cancelledText(run, name), QMessageBox::Warning, QMessageBox::Ok, title);
  } else if (run.overall) {
    const QString done = run.repair
                             ? text(848, "Done repairing '%s' and sub databases. No errors have been detected.")
                             : text(847, "Done compacting '%s' and sub databases.");
    ui::MsgBox(Lanuage::FormatText(done, {name}), QMessageBox::Information, QMessageBox::Ok, title);
  } else {
    const QString done =
        run.repair ? text(852, "Done repairing '%s' and sub databases. Not all files could be repaired!")
                   : text(851, "Done compacting '%s' and sub databases. Not all files were compacted "
                               "successfully!");
    ui::MsgBox(Lanuage::FormatText(done, {name}), QMessageBox::Warning, QMessageBox::Ok, title);
  }
  if (h.setOccupied) h.setOccupied(false, true);
  if (h.showViewer) h.showViewer(true);
}

}  // namespace


void CompactRepairDatabases(std::int16_t nMode) {
  Run run;
  run.mainPath = g_sOpenDatabase;
  if (!FileOperations::FileExists(run.mainPath)) {
    ui::MsgBox(Lanuage::FormatText(text(719, "The Database '%s' does not exist. Please select a valid "
                                             "database."),
                                   {run.mainPath}),
               QMessageBox::Warning, QMessageBox::Ok, text(720, "Invalid database..."));
    return;
  }
  if (nMode != 0 && nMode != 1) return;
  run.repair = nMode == 1;
  run.action = run.repair ? QStringLiteral("Repair") : QStringLiteral("Compact");
  const QString prompt =
      run.repair
          ? Lanuage::FormatText(text(844, "Are you sure you want to repair the database, repairing %ncan "
                                          "take several minutes to several hours, depending on the "
                                          "speed%nof your system and the size of the database.")) +
                QStringLiteral("\r\r") + text(845, "Repair database?")
          : Lanuage::FormatText(text(721, "Are you sure you want to compact the database, compression %ncan "
                                          "take several minutes to several hours, depending on the "
                                          "speed%nof your system and the size of the database.")) +
                QStringLiteral("\r\r") + text(724, "Compact database?");
  const QString title = run.repair ? text(846, "Repair?") : text(725, "Compress?");
  if (ui::MsgBox(prompt, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, title) !=
      QMessageBox::Yes)
    return;

  QApplication::setOverrideCursor(Qt::WaitCursor);
  run.connect = archive::connectString(archive::PasswordRole::Version5);
  try {
    // The safety copy lies in the process's own folder, where no other
    // user can take or plant its name.
    run.safety = PrivateTemp::FreshPath(QStringLiteral("PICBCK.$$$"));
    if (run.safety.isEmpty()) throw Unexpected{75, QStringLiteral("Path/File access error")};
    processAll(run);
  } catch (const Unexpected& e) {
    unexpected(run, e.number, e.description);
  } catch (const dao::DaoError& e) {
    unexpected(run, e.number(), e.description());
  } catch (const std::bad_alloc&) {
    unexpected(run, 7, QStringLiteral("Out of memory"));
  } catch (const std::exception& e) {
    unexpected(run, 51, QString::fromUtf8(e.what()));
  }
  try {
    closing(run);
  } catch (...) {
    // The closing steps report what they can; nothing may leave the command.
  }
  QApplication::restoreOverrideCursor();
}

}  // namespace User
