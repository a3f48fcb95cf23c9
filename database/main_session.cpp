/*
 * Opens, checks, converts and closes the main archive database, and drives the window through
 * optional hooks so that what it shows follows the database. FirstActivationDatabase sets the
 * order at start-up: version check and memo support first, then DBInitialise for the lasting open,
 * because the first two open the file themselves and may change it. DBInitialise makes a trial
 * open, turns its error number into a decision in acceptTrialOpen, and ends each failure in
 * failureSteps. The result lives in shared globals, chiefly g_dbMain, g_sOpenDatabase and
 * g_bReadOnlyDatabase. DBCheckVersion works on its own handle and walks the sub databases, giving
 * each a state from which its report is built.
 */
#include "database/main_session.h"

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "database/archive_passwords.h"
#include "database/dao_session.h"
#include "database/database_lock.h"
#include "database/db_conversion_object.h"
#include "database/sub_database.h"
#include "foundations/database_in_use.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/message_dialogs.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include "foundations/sys_info.h"
#include "foundations/sys_operations.h"
#include "foundations/user_utilities.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"
#include "platform/ui/message_box.h"
#include "platform/ui/work_windows.h"

namespace database {

namespace {

constexpr qint64 kLowDiskBytes = 52428800;  // 50 MiB
// Stands for an open that threw nothing yet gave a handle that is not open. It is no engine error,
// so openErrorDescription supplies its text itself.
constexpr int kObjectNotSet = 91;
constexpr int kCannotLock = 3050;    // the file cannot be locked
constexpr int kOlderVersion = 3061;  // the engine's "older database format"
const QString kCr = QStringLiteral("\r");
const QString kCrLf = QStringLiteral("\r\n");

QString v4() { return archive::password(archive::PasswordRole::Version4); }
QString v5() { return archive::password(archive::PasswordRole::Version5); }

// The hourglass for the length of an operation.
class BusyPointer {
 public:
  BusyPointer() {
    // Qt stacks override cursors, so operations may nest as long as each set is matched by one
    // restore.
    if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyPointer() {
    if (qApp) QApplication::restoreOverrideCursor();
  }
  // A copy would restore the cursor a second time and pop an entry belonging to an outer
  // operation.
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

// Runs one step of a neighbour; its failure does not stop the next.
template <typename F, typename... A>
void step(const F& f, A&&... args) {
  // An unset hook is skipped, so a session can run with any subset of its hooks.
  if (!f) return;
  try {
    f(std::forward<A>(args)...);
  } catch (...) {
  }
}

// Format(n, "# KB"): whole kilobytes, none shown for 0.
QString formatKb(qint64 bytes) {
  // Rounds to nearest, halves up: 1536 bytes give 1.5 and so "2 KB", while 500 bytes give 0 and so
  // " KB" with no digit.
  const qint64 kb = qRound64(static_cast<double>(bytes) / 1024.0);
  return (kb == 0 ? QString() : QString::number(kb)) + QStringLiteral(" KB");
}

// Format(n, "#,##0") with the user's thousands separator.
QString formatThousands(double value) {
  QLocale locale;
  // The C locale omits group separators by default; clearing the option brings them back. In an
  // English locale 1234.5 is rounded to 1235 and shown as "1,235".
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return locale.toString(static_cast<qlonglong>(std::llround(value)));
}

QString searchSummary() {
  return Lanuage::GetText(408, QStringLiteral("Search results:")) + QLatin1Char(' ') +
         Lanuage::GetText(402, QStringLiteral("No documents were found"));
}

QString openErrorDescription(int number, const QString& path) {
  if (number == kObjectNotSet)
    return QStringLiteral("Object variable or With block variable not set");
  return dao::DaoError::make(number, path).description();
}

// Another program holds the archive past the wait for it: said in the
// words every other place uses for a held file, and the lock in the log.
void reportHeld(const QString& path) {
  // The lock's number goes to the log alone; the box says in plain words that the file is in use.
  User::WriteLog(QStringLiteral("The database '") + path +
                     QStringLiteral("' cannot be opened now: ") +
                     dao::DaoError::make(dao::err::Locked).description() + QStringLiteral(" (") +
                     QString::number(dao::err::Locked) + QLatin1Char(')'),
                 true, LOG_ERROR);
  User::ShowDatabaseInUse(QStringLiteral("The database '%1' cannot be opened now.").arg(path));
}

void reportOpenFailure(int rc, const QString& path) {
  // A lock has to be sorted out first: the general box below shows an error code, which would make
  // a busy file look broken.
  if (rc == dao::err::Locked) {
    reportHeld(path);
    return;
  }
  User::WriteLog(QStringLiteral("Error code ") + QString::number(rc), true, LOG_ERROR);
  User::ShowError(
      Lanuage::FormatText(Lanuage::GetText(715, QStringLiteral("System error: %s %nCode: %s")),
                          {openErrorDescription(rc, path), rc}),
      QString(), 0);
}

// Turns an open into a number: 0 when the file opened and closed again, otherwise the error. The
// close is inside the try too, so a failing close counts as a failed open, and an exception of
// another type becomes Reserved.
int tryOpen(const QString& path, const QString& connect) {
  try {
    dao::Database db = dao::Database::open(path, false, true, connect);
    if (!db.isOpen()) return kObjectNotSet;
    db.close();
    return 0;
  } catch (const dao::DaoError& e) {
    return e.number();
  } catch (...) {
    return dao::err::Reserved;
  }
}

// A version-4 archive that cannot be opened: the reader never converts, it
// sends the user to the main program; the main program only gets here when
// its conversion could not run.
void reportVersion4(bool reader) {
  if (reader) {
    User::ShowError(Lanuage::FormatText(Lanuage::GetText(
                        1169, QStringLiteral("The database could not be opened: invalid format. "
                                             "Make sure this database has at least been opened "
                                             "once by the main 'scanning' station so it will be "
                                             "converted."))),
                    QString(), 0);
  } else {
    User::ShowError(Lanuage::FormatText(Lanuage::GetText(
                        1207, QStringLiteral("The database could not be converted. The database "
                                             "is probably already opened in another "
                                             "application."))),
                    QString(), 0);
  }
}

// A relative path would be looked up from the process's current directory and could match an
// unrelated file, so it counts as not existing.
bool absoluteFileExists(const QString& path) {
  return QFileInfo(path).isAbsolute() && FileOperations::FileExists(path);
}

// A sub database found during the check.
struct SubDatabase {
  QString path;   // derived from the main database's path
  // The value also indexes the six flags in DBCheckVersion and, from 0 to 4, slotOf in
  // consistencyReport. A new state needs room in both.
  int state = 0;  // 0 in order, 1 damaged, 2 not converted, 3 misplaced, 4 missing, 5 held
};
constexpr int kHeld = 5;  // another program holds the file: not examined

// Why a sub database the version test could not open failed. Another
// program holding it (its exclusive transaction outlasting the wait, or
// its exclusive open) is no damage; the probe only reads.
struct OpenProbe {
  bool opens = false;
  // When this is empty and opens is false, the open failed for a reason other than a lock, which
  // examineSubDatabase takes as damage.
  std::optional<dao::DaoError> held;
};

OpenProbe probeOpen(const QString& path) {
  OpenProbe probe;
  try {
    dao::Database::open(path, false, true, archive::connectString(v5())).close();
    probe.opens = true;
  } catch (const dao::DaoError& e) {
    if (e.held()) probe.held = e;
  }
  return probe;
}

// The paragraph on the sub databases other programs hold: named as in
// use, with the sentence that tells the user to try again later.
QString heldReport(const std::vector<SubDatabase>& subs) {
  QString text = kCrLf +
                 QStringLiteral("The following sub database(s) are in use by another program:") +
                 kCrLf;
  for (const SubDatabase& s : subs) {
    if (s.state == kHeld) text += QStringLiteral("   ") + s.path + kCrLf;
  }
  return text + kCrLf + User::DatabaseInUseText();
}

// The consistency report from its five slots, then the held files. The
// closing help-desk sentence is for the files in disorder; the held ones
// only need another try.
QString consistencyReport(const std::vector<SubDatabase>& subs, const bool (&flags)[6]) {
  // The report is asked for only after some file got a state other than 0. With flags 1 to 4
  // clear, held files are all that is left, so the help-desk sentence is left out.
  if (!flags[1] && !flags[2] && !flags[3] && !flags[4]) {
    return Lanuage::FormatText(Lanuage::GetText(
               164, QStringLiteral("Waarschuwing: Er zijn fouten opgetreden tijdens het "
                                   "openenen van de database:%n"))) +
           heldReport(subs);
  }
  QString slot[5];
  // Misplaced files alone get a heading of their own and a plain list. Held files do not change
  // this choice; they are added at the end.
  if (flags[3] && !flags[1] && !flags[2] && !flags[4]) {
    slot[0] = Lanuage::FormatText(Lanuage::GetText(
        163, QStringLiteral("Waarschuwing: de volgende databases staan niet in dezelfde map als de "
                            "hoofddatabase:%n%n")));
    for (const SubDatabase& s : subs) {
      if (s.state == 3) slot[0] += s.path + kCrLf;
    }
  } else {
    slot[0] = Lanuage::FormatText(Lanuage::GetText(
        164,
        QStringLiteral(
            "Waarschuwing: Er zijn fouten opgetreden tijdens het openenen van de database:%n")));
    // State to slot and heading.
    const int slotOf[5] = {0, 3, 4, 1, 2};
    // Indexed by slot, not by state. The order here is the order in the report: misplaced,
    // missing, damaged, not converted.
    const QString heading[5] = {
        QString(),
        Lanuage::GetText(166, QStringLiteral("De voldende subdatabase(s) staan niet in dezelfde "
                                             "map als de hoofddatabase:")),
        Lanuage::GetText(167, QStringLiteral("De volgende subdatabase(s) zijn niet gevonden:")),
        Lanuage::GetText(165, QStringLiteral("De volgende (sub)database(s) bevatten fouten:")),
        Lanuage::GetText(
            1175, QStringLiteral("De volgende subdatabase(s) konden niet worden geconverteerd:")),
    };
    for (const SubDatabase& s : subs) {
      // The held state is 5 and slotOf has entries 0 to 4, so it must be skipped before the lookup
      // below.
      if (s.state == 0 || s.state == kHeld) continue;
      // For example, a damaged file has state 1 and goes to slot 3, under text 165; a missing one
      // has state 4 and goes to slot 2, under text 167.
      const int n = slotOf[s.state];
      // The heading is written with the first file of its kind, so a slot without files stays
      // empty and prints nothing.
      if (slot[n].isEmpty()) slot[n] = kCrLf + heading[n] + kCrLf;
      slot[n] += QStringLiteral("   ") + s.path + kCrLf;
    }
  }
  const QString report =
      slot[0] + slot[1] + slot[2] + slot[3] + slot[4] + kCrLf +
      Lanuage::GetText(168, QStringLiteral("Please contact the Sortavo help desk "
                                           "(support@sortavo.example.com) for assistance."));
  return flags[kHeld] ? report + kCrLf + heldReport(subs) : report;
}

// The version test of one sub database file, and its re-keying from
// version 4. A file the test cannot open is damaged only when no other
// program holds it: a held file is logged with the lock's error and left
// alone (neither re-keyed nor reported damaged). One wait for another's
// lock per file: once it ran out, the test's second password and the probe
// fail at once instead of waiting again.
void examineSubDatabase(DBConversionObject& conversion, SubDatabase& sub) {
  // Declared before the first version test and kept until the function returns, so the test, the
  // probe and a repeated test share one budget.
  dao::LockWaitBudget oneWait(dao::lockWaitBounds().readMs);
  short v = conversion.GetDatabaseVersion(sub.path, v4(), v5());
  if (v == 0) {
    // A version of 0 does not tell a damaged file from a busy one, so the file is opened once more
    // just to learn the reason.
    const OpenProbe probe = probeOpen(sub.path);
    if (probe.held) {
      sub.state = kHeld;
      User::WriteLog(QStringLiteral("Sub database '") + sub.path +
                         QStringLiteral("' is in use by another program and was not checked: ") +
                         probe.held->description() + QStringLiteral(" (") +
                         QString::number(probe.held->number()) + QLatin1Char(')'),
                     true, LOG_ERROR);
      return;
    }
    // The other program let go between the test and the probe.
    if (probe.opens) v = conversion.GetDatabaseVersion(sub.path, v4(), v5());
  }
  if (v == 0) {
    // Reached when the probe failed without a lock, or when the repeated test still found no
    // version.
    sub.state = 1;
  } else if (v == 4 && conversion.SetSubDatabasePassword(sub.path, v4(), v5()) != 0) {
    // SetSubDatabasePassword returns 0 on success. A version 4 file that was re-keyed therefore
    // keeps state 0, like one that already had version 5.
    sub.state = 2;
  }
}

}  // namespace

MainSession::MainSession(MainSessionHooks hooks) : h_(std::move(hooks)) {}

// A value given in the hooks wins over the global ReaderEdition, so one session can act as either
// edition.
bool MainSession::readerEdition() const { return h_.readerEdition.value_or(ReaderEdition); }

qint64 MainSession::diskFree(const QString& path) const {
  if (h_.diskFreeBytes) return h_.diskFreeBytes(path);
  return SysInfo::GetDiskFreeBytes(path);
}

int MainSession::trialOpenError(const QString& path) const {
  if (h_.trialOpenError) return h_.trialOpenError(path);
  return SysOperations::DatabaseTrialOpenError(path);
}

// Decides whether DBInitialise goes on to the real open. It runs after g_bReadOnlyDatabase has
// been worked out and may still raise it; each refusal shows its own message, so the caller adds
// none.
bool MainSession::acceptTrialOpen(int error, const QString& path) {
  switch (error) {
    case 0:
    case dao::err::FileInUse:  // locked: already read-only
      return true;
    case kCannotLock:
      // DBInitialise sets the flag for FileInUse but not for this error, so it is raised here, in
      // time for the DBOpen that follows.
      g_bReadOnlyDatabase = true;
      return true;
    case kOlderVersion:
      ui::MsgBox(Lanuage::FormatText(
                     Lanuage::GetText(714, QStringLiteral("This database was made with an older "
                                                          "version of Sortavo and cannot be "
                                                          "opened."))),
                 QMessageBox::Warning);
      return false;
    case dao::err::WrongPassword:
      // A refused password is read as an archive still in the version 4 format; the message
      // depends on the edition.
      reportVersion4(readerEdition());
      return false;
    case dao::err::Locked:
      // Unlike FileInUse, which still allows a read-only open, a lock that outlasted the wait ends
      // the attempt.
      reportHeld(path);
      return false;
    default:
      User::WriteLog(QStringLiteral("Error opening database ") + QString::number(error), true,
                     LOG_ERROR);
      User::ShowError(
          Lanuage::FormatText(Lanuage::GetText(715, QStringLiteral("System error: %s %nCode: %s")),
                              {openErrorDescription(error, path), error}),
          QString(), 0);
      return false;
  }
}

// Tests the file named, not the archive now open. A missing file gives false, so callers that need
// the file to exist must test that themselves.
bool MainSession::IsReadOnlyArchive(const QString& path) {
  if (!FileOperations::FileExists(path)) return false;
  if (FileOperations::IsReadOnly(path)) return true;
  const QString folder = QFileInfo(path).absolutePath();
  // A file in a folder that cannot be written counts as read-only, even if its own mode allows
  // writing. For root, access() passes over the mode bits, so the file's own test has to come
  // first.
  if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) return true;
  return SysOperations::IsDatabaseLocked(path);
}

// Makes the named archive the open one; an empty name closes the present one and counts as
// success. Steps that only warn (low disk space, read-only, size) let the open go on. Every return
// of false comes after failureSteps, so a failed switch does not leave the earlier archive open.
bool MainSession::DBInitialise(const QString& sDatabaseName) {
  if (sDatabaseName.isEmpty()) {
    DBDeinitialise();
    return true;
  }
  BusyPointer busy;
  step(h_.clearTreeAndList);

  const bool reader = readerEdition();
  const QFileInfo info(sDatabaseName);
  const qint64 length = info.isFile() ? info.size() : 0;
  // This log line is written in pieces and ended by the "]" further down, as in "[12 KB, 1,024 MB
  // Available]" for 12288 bytes and 1 GiB free. Anything else logged in between would land in the
  // middle of it.
  User::WriteLog(QStringLiteral("Loading main database '") + sDatabaseName +
                     QStringLiteral("'  [") + formatKb(length),
                 false, LOG_INFO);
  const bool exists = FileOperations::FileExists(sDatabaseName);
  if (!exists) {
    User::WriteLog(QStringLiteral(", File not found!"), false, LOG_ERROR);
  } else if (reader || !SysOperations::IsDatabaseLocked(sDatabaseName)) {
    const qint64 free = diskFree(sDatabaseName);
    // A negative value means the free space is not known; then there is neither a warning nor a
    // log entry.
    if (free > -1) {
      // Exactly 52428800 bytes still passes. With 41943040 bytes free the two divisions by 1024
      // give 40960 and then 40, the number shown in the box.
      if (free < kLowDiskBytes) {
        const QString text = Lanuage::FormatText(
            Lanuage::GetText(
                830, QStringLiteral(
                         "There is only %i MB disk space available on drive %s. %n%nWARNING: "
                         "Using a database with little free disk space may cause damage to "
                         "%nyour database and/or loss of documents! Try to free more disk space "
                         "on this %ndrive or copy the files to another disk that has enough free "
                         "space.")),
            {static_cast<qlonglong>(
                 User::IntDivide(static_cast<qint64>(User::IntDivide(free, 1024)), 1024)),
             FileOperations::GetRootPath(sDatabaseName)});
        ui::MsgBox(text, QMessageBox::Warning, QMessageBox::Ok,
                   Lanuage::GetText(831, QStringLiteral("Low disk space...")));
      }
      User::WriteLog(QStringLiteral(", ") +
                         formatThousands(static_cast<double>(free) / 1024.0 / 1024.0) +
                         QStringLiteral(" MB Available"),
                     false, LOG_INFO);
    }
  }
  User::WriteLog(QStringLiteral("]"), true, LOG_INFO);

  if (!exists) {
    // In g_bEcfMode the box is left out, but the failure is handled in the same way.
    if (!g_bEcfMode) {
      ui::MsgBox(
          Lanuage::FormatText(
              Lanuage::GetText(1168, QStringLiteral("De database '%s' bestaat niet. Open een "
                                                    "andere database via het menu 'Opties'.")),
              {sDatabaseName}),
          QMessageBox::Warning, QMessageBox::Ok,
          Lanuage::GetText(707, QStringLiteral("Database not found...")));
    }
    failureSteps();
    return false;
  }

  // Has to precede the trial open and the IsReadOnly test, as both judge the file in the state
  // this call leaves it in.
  SysOperations::SetReadOnly(sDatabaseName, false);
  const int trialError = trialOpenError(sDatabaseName);
  // Assigned afresh on each open, so the value of the archive opened before does not carry over.
  g_bReadOnlyDatabase =
      FileOperations::IsReadOnly(sDatabaseName) || trialError == dao::err::FileInUse;
  if (g_bReadOnlyDatabase) {
    User::WriteLog(QStringLiteral("Database is write protected or locked!"), true, LOG_ERROR);
    // The reader opens every archive read-only, so for it the state is logged but not announced.
    if (!reader) {
      const QString text =
          Lanuage::FormatText(Lanuage::GetText(708, QStringLiteral("The Database '%s' is probably "
                                                                   "on a read-only medium.")),
                              {sDatabaseName}) +
          kCr + kCr +
          Lanuage::FormatText(Lanuage::GetText(
              709, QStringLiteral("Please check if the database is on a cd or a network without "
                                  "write permission.%nPlease contact your system manager."))) +
          kCr;
      ui::MsgBox(text, QMessageBox::Warning);
    }
  }
  // Asks for a trial without error, so that this warning does not appear on top of an error
  // message.
  if (length >= archive::kMainDatabaseWarnBytes && trialError == 0) {
    ui::MsgBox(
        Lanuage::FormatText(Lanuage::GetText(713, QStringLiteral("The Database '%s' is too big.")),
                            {sDatabaseName}),
        QMessageBox::Warning);
  }

  if (!acceptTrialOpen(trialError, sDatabaseName)) {
    failureSteps();
    return false;
  }

  // Must follow acceptTrialOpen, which may just have raised g_bReadOnlyDatabase. The third
  // argument is true for the reader even when the archive can be written; the second follows the
  // flag alone.
  const int rc = DAOImpl::DBOpen(sDatabaseName, g_bReadOnlyDatabase, g_bReadOnlyDatabase || reader,
                                 archive::connectString(archive::PasswordRole::Version5));
  if (rc != 0) {
    reportOpenFailure(rc, sDatabaseName);
    failureSteps();
    return false;
  }

  // Stored only after a successful open, so a failed attempt leaves the earlier choice for
  // ConfiguredDatabase to find at the next start.
  Registry::SetString(HKEY_CURRENT_USER, Registry::kSettingsKey, QStringLiteral("Database"),
                      sDatabaseName);
  // From here on the archive is open. The hooks run through step, so a failing one neither stops
  // the others nor changes the result.
  step(h_.foldersLoad, 0, 0, true, false);
  step(h_.searchSetSearchDescription, false);
  step(h_.searchDoRefresh);
  step(h_.clearSearchResults);
  step(h_.newPicSetSearchDescription, false);
  step(h_.clearUndo);
  step(h_.setSearchResultInfo, searchSummary());
  return true;
}

// Tests whether an archive could be opened, without touching the one now open, and shows the
// message for a failure itself. The version 4 password is tried only after the version 5 one was
// refused. If that one opens the file, the main program gets 0 and may go on, while the reader
// gets WrongPassword.
int MainSession::TryArchive(const QString& sDatabaseName, bool reader) {
  int rc = tryOpen(sDatabaseName, archive::connectString(archive::PasswordRole::Version5));
  if (rc == dao::err::WrongPassword &&
      tryOpen(sDatabaseName, archive::connectString(archive::PasswordRole::Version4)) == 0) {
    // The version check converts it; the reader converts nothing.
    if (!reader) return 0;
    reportVersion4(true);
    return rc;
  }
  if (rc != 0) reportOpenFailure(rc, sDatabaseName);
  return rc;
}

// Checks that the archive already open can still be read. The name serves the message only; the
// query runs on g_dbMain, and with nothing open the answer is 0.
int MainSession::TryArchiveOnShow(const QString& sDatabaseName) {
  if (!g_dbMain.isOpen()) return 0;
  try {
    // Whether the row exists does not matter. The query is there to make the engine read the
    // table, which fails while another program holds it.
    g_dbMain.openRecordset(QStringLiteral("SELECT ID FROM Folders WHERE ID = 0")).eof();
  } catch (const dao::DaoError& e) {
    // Other errors are passed over here and give 0. Every kind of held error is returned as
    // Locked, whatever its own number.
    if (!e.held()) return 0;
    reportHeld(sDatabaseName);
    return dao::err::Locked;
  }
  return 0;
}

// The common end of a failed DBInitialise. The databases are closed before the search is
// refreshed, so the refresh does not work on the archive that was open before. The search
// descriptions are set with true here, and with false after a successful open or a plain close.
void MainSession::failureSteps() {
  step(h_.clearUndo);
  step(h_.clearMainImage);
  DAOImpl::DBClose();
  DAOImpl::DBClosePicbase();
  step(h_.searchSetSearchDescription, true);
  step(h_.newPicSetSearchDescription, true);
  step(h_.searchDoRefresh);
}

void MainSession::DBDeinitialise() {
  User::WriteLog(QStringLiteral("Reset main database"), true, LOG_INFO);
  BusyPointer busy;
  // Both databases are closed before any hook runs, so the views are rebuilt with no archive open.
  DAOImpl::DBClose();
  DAOImpl::DBClosePicbase();
  step(h_.searchSetSearchDescription, false);
  step(h_.newPicSetSearchDescription, false);
  step(h_.searchDoRefresh);
  step(h_.clearUndo);
  step(h_.clearTreeAndList);
  step(h_.clearSearchResults);
  step(h_.setSearchResultInfo, searchSummary());
  step(h_.deInitViewer);
  step(h_.showViewer, false);
  step(h_.setCaption);
  bool admin = true;
  try {
    if (h_.adminMode) admin = h_.adminMode();
  } catch (...) {
  }
  step(h_.setUserMode, admin);
}

// Converts a version 4 archive and examines the sub databases its documents use. The result is
// true when there was nothing to do (file missing, reader edition or read-only archive), or when
// the main database is usable and every sub database ended in state 0. With bCheckValid, files
// that cannot be found are looked into and the full report is shown.
bool MainSession::DBCheckVersion(const QString& sDatabaseName, bool bCheckValid) {
  // A read-only archive is neither converted nor re-keyed: the file
  // itself is tested, not the flag of whatever database was open before.
  if (!FileOperations::FileExists(sDatabaseName) || readerEdition() ||
      IsReadOnlyArchive(sDatabaseName)) {
    return true;
  }
  User::WriteLog(
      QStringLiteral("Executing database (version) check on '") + sDatabaseName + QLatin1Char('\''),
      true, LOG_INFO);

  bool result = false;
  // The window and the handle are declared outside the try so that the clean-up at the end reaches
  // them after an exception too.
  std::unique_ptr<frmExViewer> wait;
  dao::Database db;
  try {
    DBConversionObject conversion;
    const short version = conversion.GetDatabaseVersion(sDatabaseName, v4(), v5());
    // Neither password opened the file. Nothing has been opened or shown yet, so leaving here
    // skips no clean-up.
    if (version == 0) return false;
    bool converted = true;
    if (version == 4) {
      wait = std::make_unique<frmExViewer>();
      QWidget* owner = h_.mainWindow ? h_.mainWindow() : nullptr;
      wait->CheckMode(owner);
      ui::ShowWorkWindow(*wait);
      // Lets the window paint itself before the conversion occupies this thread.
      QCoreApplication::processEvents();
      converted = conversion.ConvertScanbaseV4ToV5(sDatabaseName, v4(), v5());
      // Without bCheckValid a failed conversion shows no box, but the result stays false either
      // way.
      if (!converted && bCheckValid) {
        ui::MsgBox(
            Lanuage::FormatText(
                Lanuage::GetText(1174, QStringLiteral("WAARSCHUWING: De database '%s', of een van "
                                                      "zijn subdatabses is niet toegankelijk voor "
                                                      "conversie!")),
                {sDatabaseName}),
            QMessageBox::NoIcon);
      }
    }
    if (converted) {
      result = true;
      // The version 5 password fits in both cases: the file already had it, or the conversion has
      // just succeeded.
      db = dao::Database::open(sDatabaseName, true, false, archive::connectString(v5()));
      std::vector<SubDatabase> subs;
      bool flags[6] = {};
      double totalKb = 0;
      {
        // Read once, front to back: a snapshot would read the table twice.
        dao::Recordset rs = db.openForwardOnly(QStringLiteral(
            "SELECT DISTINCT DATABASEID FROM FOLDERS WHERE (DATABASEID>0) AND (NOT ISFOLDER) "
            "ORDER BY DATABASEID ASC"));
        // DISTINCT yields each sub database once, however many documents it holds. Folders and
        // documents with database 0 are left out, and a sub database that no document refers to is
        // not examined.
        for (; !rs.eof(); rs.moveNext()) {
          const qint32 id = rs.value(QStringLiteral("DATABASEID")).toInt();
          SubDatabase sub{archive::subDatabaseFileOf(db, sDatabaseName, id), 0};
          if (FileOperations::FileExists(sub.path)) {
            examineSubDatabase(conversion, sub);
            totalKb += static_cast<double>(QFileInfo(sub.path).size()) / 1024.0;
          } else if (bCheckValid) {
            // Runs only with bCheckValid. Without it a file that is not found keeps state 0 and
            // does not make the check fail.
            dao::Recordset row = db.openRecordset(
                QStringLiteral("SELECT DATABASE FROM DATABASES WHERE ID = ?1"), {QVariant(id)});
            // Missing beside the main database and at its stored path alike
            // is missing, not in order.
            if (!row.eof() &&
                absoluteFileExists(User::NullToString(row.value(QStringLiteral("DATABASE"))))) {
              // Misplaced: nothing at the derived path, but the stored path is absolute and a file
              // exists there.
              sub.state = 3;
            } else {
              sub.state = 4;
            }
          }
          // Once false it stays false, but the loop goes on so that the report can name every file
          // concerned.
          result = result && sub.state == 0;
          flags[sub.state] = true;
          subs.push_back(sub);
        }
      }
      if (result) {
        dao::Recordset rs = db.openForwardOnly(
            QStringLiteral("SELECT COUNT(ID) AS CNT FROM FOLDERS WHERE NOT ISFOLDER"));
        const qint64 count = rs.eof() ? 0 : rs.value(QStringLiteral("CNT")).toLongLong();
        // Closed before a box may appear, so the cursor is not held open while the user reads it.
        rs.close();
        // The count must exceed the limit; reaching it is not enough. The box prints a fixed
        // 200000, so a change to kDocumentWarnCount needs the text changed as well.
        if (count > archive::kDocumentWarnCount) {
          ui::MsgBox(
              Lanuage::FormatText(
                  Lanuage::GetText(1154, QStringLiteral("The number of archived documents exceeds "
                                                        "%s, please continue archiving in a new "
                                                        "database.")),
                  {QStringLiteral("200000")}),
              QMessageBox::NoIcon, QMessageBox::Ok, QStringLiteral("..."));
        }
        // The total covers the sub databases found on disk, not the main database. The 5 in the
        // message is fixed too and has to follow kSubDatabasesWarnKb by hand.
        if (totalKb > static_cast<double>(archive::kSubDatabasesWarnKb)) {
          ui::MsgBox(Lanuage::FormatText(
                         Lanuage::GetText(
                             1155, QStringLiteral("Total size of database exceeds %sGB, please "
                                                  "continue archiving in a new database")),
                         {5}),
                     QMessageBox::NoIcon, QMessageBox::Ok, QStringLiteral("..."));
        }
      } else if (bCheckValid) {
        ui::MsgBox(consistencyReport(subs, flags), QMessageBox::Warning, QMessageBox::Ok,
                   Lanuage::GetText(169, QStringLiteral("Database...")));
      } else {
        QString list;
        // Without bCheckValid only the files whose re-keying failed are named; a damaged or held
        // one makes the result false without a box.
        for (const SubDatabase& s : subs) {
          if (s.state == 2) list += s.path + kCrLf;
        }
        if (!list.isEmpty()) {
          ui::MsgBox(Lanuage::GetText(1175, QStringLiteral("De volgende subdatabase(s) konden "
                                                           "niet worden geconverteerd:")) +
                         kCrLf + kCrLf + list,
                     QMessageBox::Warning, QMessageBox::Ok,
                     Lanuage::GetText(169, QStringLiteral("Database...")));
        }
      }
    }
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Error in CheckVersion: ") + e.description() +
                       QStringLiteral(" (") + QString::number(e.number()) + QLatin1Char(')'),
                   true, LOG_ERROR);
    // The result was set to true before the sub databases were read, so an error on the way has to
    // take it back.
    result = false;
  } catch (const ComponentError& e) {
    User::WriteLog(QStringLiteral("Error in CheckVersion: ") + e.description() +
                       QStringLiteral(" (") + QString::number(e.number()) + QLatin1Char(')'),
                   true, LOG_ERROR);
    result = false;
  }
  try {
    // The handle must be gone before the caller opens the same file. A failure to close does not
    // change the result.
    db.close();
  } catch (...) {
  }
  if (wait) wait->hide();
  return result;
}

bool MainSession::EnableMemoSupport(const QString& path) {
  // A read-only archive gets no table, also when a root user could write
  // it or it is reached through a link: its mode decides.
  if (IsReadOnlyArchive(path)) return false;
  DBConversionObject conversion;
  // Opens the file with the version 5 password, which is why FirstActivationDatabase runs the
  // conversion first.
  return conversion.AddMemoSupport(path, v5());
}

bool MainSession::AddMemoSupport(const QString& path) {
  // An exception passes through unlogged; FirstActivationDatabase catches ComponentError and
  // writes the same sentence.
  const bool added = EnableMemoSupport(path);
  if (added) {
    User::WriteLog(QStringLiteral("Memo support enabled"), true, LOG_INFO);
  } else {
    User::WriteLog(QStringLiteral("Memo support is NOT enabled"), true, LOG_ERROR);
  }
  return added;
}

void MainSession::FirstActivationDatabase(const QString& sConfiguredDatabase) {
  // The flag speaks for whatever archive is open now, and IsReadOnlyArchive for the configured
  // file; either one rules out conversion and the memo table.
  if (!readerEdition() && !g_bReadOnlyDatabase && !IsReadOnlyArchive(sConfiguredDatabase)) {
    const std::int32_t check = Registry::GetDWORDDefault(HKEY_CURRENT_USER, Registry::kSettingsKey,
                                                         QStringLiteral("DatabaseCheck"), 1);
    // The setting does not turn the check off: any value but 1 still converts and re-keys, but
    // without the full report. The result is not used, since DBInitialise tries the open in any
    // case and reports its own errors.
    DBCheckVersion(sConfiguredDatabase, check == 1);
    try {
      AddMemoSupport(sConfiguredDatabase);
    } catch (const ComponentError&) {
      User::WriteLog(QStringLiteral("Memo support is NOT enabled"), true, LOG_ERROR);
    }
  }
  if (!g_bEcfMode) DBInitialise(sConfiguredDatabase);
  // Goes by g_sOpenDatabase and not by DBInitialise's result, which is also true for an empty name
  // and does not exist in g_bEcfMode.
  if (!g_sOpenDatabase.isEmpty()) {
    User::WriteLog(QStringLiteral("Database loaded"), true, LOG_INFO);
  } else {
    User::WriteLog(QStringLiteral("Database not loaded"), true, LOG_ERROR);
  }
}

// Reads the name DBInitialise stored after its last successful open. Until there is one, the
// default file in the program's folder is used.
QString ConfiguredDatabase() {
  return Registry::GetStringDefault(
      HKEY_CURRENT_USER, Registry::kSettingsKey, QStringLiteral("Database"),
      FileOperations::GetAppPath() + QLatin1Char('/') + QLatin1String(archive::kDefaultDatabase));
}

}  // namespace database
