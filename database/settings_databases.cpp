/*
 * Creating and switching both end alike: prepare the file, open it through the main session, then
 * let the hooks refresh the dialogs. They differ in when the current archive is given up. A switch
 * tries the new file first and closes nothing if that fails, while a creation that meets an error
 * leaves no database open. The button handlers only ask for a file name and pass it on. Hooks run
 * through a wrapper that drops their exceptions, so a failing refresh does not break off the
 * sequence.
 */
#include "database/settings_databases.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include "database/archive_templates.h"
#include "database/db_conversion_object.h"
#include "database/main_session.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/registry.h"
#include "platform/ui/message_box.h"

namespace database {

namespace {

// Runs one optional hook. An unset hook is skipped and an exception from it is swallowed, so the
// hooks after it still run.
template <typename F>
void step(const F& f) {
  if (!f) return;
  try {
    f();
  } catch (...) {
  }
}

void warn(int number, const QString& defaultText, const QVariantList& args = {}) {
  ui::MsgBox(Lanuage::FormatText(Lanuage::GetText(number, defaultText), args),
             QMessageBox::Warning);
}

// The folder a dialog starts in: `preferred` when it exists, else the
// program folder's "Scanbases", else the program folder.
QString startFolder(const QString& preferred) {
  // The existence test lets a stale path from the registry fall through to the next choice.
  if (!preferred.isEmpty() && FileOperations::DirExists(preferred)) return preferred;
  const QString scanbases = FileOperations::GetAppPath() + QStringLiteral("/Scanbases");
  if (FileOperations::DirExists(scanbases)) return scanbases;
  return FileOperations::GetAppPath();
}

// A missing value counts as 1, and a value other than 1 turns the check off.
bool databaseCheck() {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, Registry::kSettingsKey,
                                   QStringLiteral("DatabaseCheck"), 1) == 1;
}

// Shows the wait cursor while the object lives. Qt stacks override cursors, so each set needs one
// restore; a copy would restore twice.
class PointerGuard {
 public:
  PointerGuard() {
    if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~PointerGuard() {
    if (qApp) QApplication::restoreOverrideCursor();
  }
  PointerGuard(const PointerGuard&) = delete;
  PointerGuard& operator=(const PointerGuard&) = delete;
};

}  // namespace

SettingsDatabases::SettingsDatabases(MainSession& session, SettingsDatabasesHooks hooks,
                                     QWidget* owner)
    : session_(session), h_(std::move(hooks)) {
  FileDB.Parent = owner;
  FileDB.InitialDir = FileOperations::GetAppPath();
  FileDB.DefaultExt = QStringLiteral(".dat");
  FileDB.Filter = Lanuage::GetText(535, QStringLiteral("Databases (*.dat)|*.dat"));
  FileDB.FilterIndex = 1;
}

// The checks run in a fixed order and the first failure decides the box: an existing
// "Exists_here.dat" is reported as existing, not for its underscore. None of them touches the open
// database.
bool SettingsDatabases::SetNewDB(const QString& sFilename) {
  // Held by pointer so that the wait cursor can be taken away before a box asks for an answer.
  auto pointer = std::make_unique<PointerGuard>();
  const QString name = FileOperations::GetFileName(sFilename);
  if (FileOperations::FileExists(sFilename)) {
    pointer.reset();
    // The answer changes nothing: the name is refused either way.
    ui::MsgBox(
        Lanuage::FormatText(
            Lanuage::GetText(555, QStringLiteral("This folder already contains a file "
                                                 "named '%s'.%nPlease select another name.")),
            {name}),
        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
        Lanuage::GetText(556, QStringLiteral("File already exists")));
    return false;
  }
  // Only the file name counts: "/my_data/Archive.dat" passes, "/data/my_archive.dat" is refused.
  if (name.contains(QLatin1Char('_'))) {
    pointer.reset();
    warn(551, QStringLiteral("Illegal character: _ in database name is not allowed."));
    return false;
  }
  if (sFilename.isEmpty()) {
    pointer.reset();
    warn(528, QStringLiteral("The databasename may not be empty."));
    return false;
  }
  if (FileOperations::GetExtension(sFilename) != QStringLiteral(".dat")) {
    pointer.reset();
    warn(525, QStringLiteral("The database name must end with .dat"));
    return false;
  }

  try {
    archive::writeTemplate(archive::Template::Folders, sFilename);
    QCoreApplication::processEvents();
    // Must run before the close below, since the words go into the database that was open until
    // now.
    step(h_.wordsWrite);
    session_.DBDeinitialise();
    // Added between the close and the open, so the session finds the memo table already in place.
    MainSession::AddMemoSupport(sFilename);
    if (session_.DBInitialise(sFilename)) step(session_.hooks().setupMRU);
    step(session_.hooks().setCaption);
    applyUserMode();
    step(h_.updateSettingsLayout);
    step(h_.wordsRead);
    step(session_.hooks().searchDoRefresh);
    return true;
  } catch (const std::exception& e) {
    pointer.reset();
    int number = 0;
    QString description = QString::fromUtf8(e.what());
    // These two exception types carry an error number, which tells a cancel, shown without a box,
    // from a real error. Other types keep 0.
    if (const auto* w = dynamic_cast<const archive::TemplateWriteError*>(&e)) {
      number = w->number();
    } else if (const auto* c = dynamic_cast<const ComponentError*>(&e)) {
      number = c->number();
    }
    if (number != kCancelError) {
      User::ShowWarning(
          Lanuage::FormatText(Lanuage::GetText(529, QStringLiteral("An error occurred while "
                                                                   "creating a new database: %s")),
                              {description}),
          QString(), 0);
    }
    session_.DBDeinitialise();
    return false;
  }
}

bool SettingsDatabases::SetDB(const QString& sFilename) {
  QCoreApplication::processEvents();
  if (!FileOperations::FileExists(sFilename)) {
    ui::MsgBox(Lanuage::FormatText(
                   Lanuage::GetText(1122, QStringLiteral("De database '%s' is niet gevonden!")),
                   {sFilename}),
               QMessageBox::Warning, QMessageBox::Ok,
               Lanuage::GetText(1123, QStringLiteral("Opening database...")));
    return false;
  }
  if (FileOperations::GetExtension(sFilename) != QStringLiteral(".dat")) {
    warn(525, QStringLiteral("The databasename must end with .dat"));
    return false;
  }
  User::WriteLog(QStringLiteral("New database was selected: '") + sFilename + QLatin1Char('\''),
                 true, LOG_INFO);
  // The archive on show is closed only for a file that can take its place:
  // a file that cannot be opened leaves it open as it was, the archive on
  // show itself while another program holds it too.
  const bool reopening = !g_sOpenDatabase.isEmpty() &&
                         QFileInfo(sFilename).canonicalFilePath() ==
                             QFileInfo(g_sOpenDatabase).canonicalFilePath();
  // Canonical paths were compared, so a link or a relative path to the open archive also counts as
  // reopening it.
  const int trial = reopening ? MainSession::TryArchiveOnShow(sFilename)
                              : MainSession::TryArchive(sFilename, session_.readerEdition());
  // Nonzero means that the trial failed. Nothing has been closed yet, so it is enough to refresh
  // the dialogs.
  if (trial != 0) {
    step(h_.updateSettingsLayout);
    step(h_.wordsRead);
    step(session_.hooks().searchDoRefresh);
    return false;
  }
  session_.DBDeinitialise();
  // The version check can convert an older file, so it comes before the memo table is added and
  // before the session opens the file.
  session_.DBCheckVersion(sFilename, databaseCheck());
  // Memos are added only to an archive this process may change: the file
  // itself is tested, not the flag of the database open before.
  if (!session_.readerEdition() && !MainSession::IsReadOnlyArchive(sFilename)) {
    try {
      MainSession::AddMemoSupport(sFilename);
    } catch (const ComponentError&) {
      // Missing memo support does not stop the switch; the archive is opened without it.
      User::WriteLog(QStringLiteral("Memo support is NOT enabled"), true, LOG_ERROR);
    }
  }
  bool result = false;
  if (session_.DBInitialise(sFilename)) {
    step(session_.hooks().setupMRU);
    step(h_.hideSettings);
    result = true;
    applyUserMode();
    step(session_.hooks().setCaption);
  } else {
    // The earlier archive is closed by now, so a failure here ends with no database open.
    session_.DBDeinitialise();
  }
  step(h_.updateSettingsLayout);
  step(h_.wordsRead);
  step(session_.hooks().searchDoRefresh);
  return result;
}

// Without an adminMode hook the mode is set with true. If adminMode throws, setUserMode is not
// called.
void SettingsDatabases::applyUserMode() {
  try {
    const MainSessionHooks& h = session_.hooks();
    if (h.setUserMode) h.setUserMode(h.adminMode ? h.adminMode() : true);
  } catch (...) {
  }
}

void SettingsDatabases::cbDBPath_Click() {
  QString preferred;
  const QString configured =
      Registry::GetString(HKEY_CURRENT_USER, Registry::kSettingsKey, QStringLiteral("Database"));
  if (!configured.isEmpty()) preferred = FileOperations::GetParentDir(configured);
  FileDB.InitialDir = startFolder(preferred);
  try {
    // Turns a cancel into an exception, which the handler below drops, so SetDB is not reached.
    FileDB.CancelError = true;
    FileDB.Flags = 0x201804;
    FileDB.DialogTitle = Lanuage::GetText(504, QStringLiteral("Select new database..."));
    FileDB.Flags = 0x281904;
    FileDB.ShowOpen();
    if (FileOperations::FileExists(FileDB.FileName)) {
      SetDB(FileDB.FileName);
    } else {
      warn(
          526,
          QStringLiteral("The database named '%s' does not exist. Please choose a valid database."),
          {FileDB.FileName});
    }
  } catch (...) {
  }
}

void SettingsDatabases::cbNew_Click() {
  try {
    FileDB.DialogTitle =
        Lanuage::GetText(527, QStringLiteral("Enter the name of the new database"));
    FileDB.Flags = 0x200806;
    FileDB.CancelError = true;
    // Both buttons share one dialog object, so a name left by an earlier use is cleared.
    FileDB.FileName.clear();
    FileDB.InitialDir = startFolder(
        g_sOpenDatabase.isEmpty() ? QString() : FileOperations::GetParentDir(g_sOpenDatabase));
    FileDB.ShowSave();
    SetNewDB(FileDB.FileName);
  } catch (const FileDialogCancel&) {
  } catch (const std::exception& e) {
    User::ShowWarning(
        Lanuage::FormatText(Lanuage::GetText(529, QStringLiteral("An error occurred while "
                                                                 "creating a new database: %s")),
                            {QString::fromUtf8(e.what())}),
        QString(), 0);
  }
}

}  // namespace database
