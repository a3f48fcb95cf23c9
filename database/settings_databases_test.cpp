// Creating and switching main databases from the settings dialog, the File
// menu and the command server; the database file dialogs; and the first
// activation's database steps.

#include "database/settings_databases.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMap>
#include <QTimer>

#include "conversion/conversion_fixture.h"
#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/main_session.h"
#include "database/session_test_support.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/registry.h"
#include "foundations/test_colour_log.h"
#include "platform/dao/database.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using sessiontest::Calls;
using testsupport::MessageBoxAnswerer;

using sessiontest::format;
using sessiontest::text;
using sessiontest::v5;

// Opens the file afresh with the version-5 connect string, so a true result after a switch also
// proves that a version-4 file was converted.
bool hasMemos(const QString& path) {
  dao::Database db = dao::Database::open(path, false, true, v5());
  return db.tableNames().contains("Memos", Qt::CaseInsensitive);
}

// Gives each test a scratch folder, a main session and the settings operations on top of it. Both
// sets of hooks write into one list, so a test can check the order of calls across the two. The
// open database lives in process-wide globals, which is why set-up and tear-down reset state
// beyond the members.
class Switching : public ::testing::Test {
 protected:
  void SetUp() override {
    sessiontest::registerComponent();
    g_bReadOnlyDatabase = false;
    g_bEcfMode = false;
    folder_ = testsupport::makeScratchDir("switch");
    calls_ = std::make_shared<Calls>();
    database::MainSessionHooks h = sessiontest::recordingHooks(calls_);
    // Reports 2 to the power 40 free bytes, one tebibyte, so that results do not depend on the
    // disk of the test machine.
    h.diskFreeBytes = [](const QString&) { return qint64(1) << 40; };
    session_ = std::make_unique<database::MainSession>(h);
    database::SettingsDatabasesHooks s;
    s.wordsWrite = [this] {
      // The path is read when the hook runs, so the entry tells which database was open at that
      // moment.
      calls_->list << QStringLiteral("WordsWrite(%1)").arg(g_sOpenDatabase);
    };
    s.wordsRead = [this] { calls_->list << "WordsRead"; };
    s.updateSettingsLayout = [this] { calls_->list << "UpdateSettingsLayout"; };
    s.hideSettings = [this] { calls_->list << "HideSettings"; };
    // Keeps a reference to the session, so session_ must exist first and live longer. Members are
    // destroyed in reverse order, and settings_ is declared after session_.
    settings_ = std::make_unique<database::SettingsDatabases>(*session_, s);
  }
  void TearDown() override {
    // The handles are global and outlive the fixture; closing them keeps this test's files from
    // staying open into the next one.
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    g_bReadOnlyDatabase = false;
  }
  // Makes a version-5 archive without a memo table, and its folder when the name has one. The name
  // is not checked, so files with a wrong extension can be made for the refusal tests.
  QString archiveAt(const QString& name) {
    const QString path = folder_ + '/' + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    archive::writeTemplate(archive::Template::Folders, path);
    return path;
  }
  QStringList folderEntries() const {
    return QDir(folder_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }

  QString folder_;
  std::shared_ptr<Calls> calls_;
  std::unique_ptr<database::MainSession> session_;
  std::unique_ptr<database::SettingsDatabases> settings_;
};

// Each name must be stopped by its own check with a single box, before a hook runs or a file
// changes. Every case starts with the same archive open, so its unchanged path shows that nothing
// was closed.
TEST_F(Switching, NewDatabaseNamesRefusedInOrderAndNothingChanged) {
  const QString open = archiveAt("Open.dat");
  const QString existing = archiveAt("Exists_here.dat");
  struct Case {
    QString name;
    QString box;
    QMessageBox::StandardButtons buttons;
    QString title;
  } cases[] = {
      // An existing file comes first, even with "_" in its name.
      {existing, format(555, {"Exists_here.dat"}), QMessageBox::Yes | QMessageBox::No, text(556)},
      {folder_ + "/my_archive.dat", text(551), QMessageBox::Ok, QString()},
      {"", text(528), QMessageBox::Ok, QString()},
      {folder_ + "/Archive.txt", text(525), QMessageBox::Ok, QString()},
      {folder_ + "/Archive", text(525), QMessageBox::Ok, QString()},
      {folder_ + "/Archive.dat.bak", text(525), QMessageBox::Ok, QString()},
  };
  // Only the box for an existing file asks Yes or No. Running the table with both answers shows
  // that Yes does not lead to overwriting.
  for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name.toStdString());
      ASSERT_EQ(DAOImpl::DBOpen(open, false, false, v5()), 0);
      const QStringList before = folderEntries();
      const QByteArray bytes = sessiontest::bytesOf(existing);
      calls_->list.clear();
      MessageBoxAnswerer answerer({c.buttons == QMessageBox::Ok ? QMessageBox::Ok : answer});
      EXPECT_FALSE(settings_->SetNewDB(c.name));
      ASSERT_EQ(answerer.boxes().size(), 1);
      EXPECT_EQ(answerer.boxes()[0].text, c.box);
      EXPECT_EQ(answerer.boxes()[0].buttons, c.buttons);
      EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
      if (!c.title.isEmpty()) {
        EXPECT_EQ(answerer.boxes()[0].title, c.title);
      }
      // Even WordsWrite, the first hook of a creation, is absent, so the refusal came before that
      // work began.
      EXPECT_TRUE(calls_->list.isEmpty());
      EXPECT_EQ(g_sOpenDatabase, open);
      EXPECT_EQ(folderEntries(), before);
      EXPECT_EQ(sessiontest::bytesOf(existing), bytes);
    }
  }
}

// Two creations in a row: the first expects WordsWrite with Old.dat, the second with the
// Archive.DAT that the first round made and left open.
TEST_F(Switching, NewDatabaseIsWrittenGivenMemosAndOpened) {
  const QString old = archiveAt("Old.dat");
  ASSERT_TRUE(session_->DBInitialise(old));
  // Only the file name part is tested for "_"; the extension in any case;
  // blanks, quotes, "[" and non-ASCII are ordinary characters.
  for (const QString& name :
       {folder_ + "/my_data/Archive.DAT", folder_ + "/Bob's \"[scans]\"/Ärchief 2026.dat"}) {
    SCOPED_TRACE(name.toStdString());
    QDir().mkpath(QFileInfo(name).absolutePath());
    const QString before = g_sOpenDatabase;
    calls_->list.clear();
    ColourLog log;
    MessageBoxAnswerer answerer;
    EXPECT_TRUE(settings_->SetNewDB(name));
    EXPECT_TRUE(answerer.boxes().isEmpty());
    EXPECT_EQ(g_sOpenDatabase, name);
    EXPECT_TRUE(hasMemos(name));
    EXPECT_TRUE(log.has("Memo support enabled", LOG_INFO));
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, Registry::kSettingsKey, "Database"), name);
    // The words go into the database open before, then the session moves.
    ASSERT_FALSE(calls_->list.isEmpty());
    EXPECT_EQ(calls_->list.first(), "WordsWrite(" + before + ")");
    // Calls recorded before SetupMRU are left out; the rest must match exactly. SetUserMode(0)
    // shows that adminMode was asked, as the mode would be true without that hook.
    const QStringList tail = calls_->list.mid(calls_->list.indexOf("SetupMRU"));
    EXPECT_EQ(tail, (QStringList{"SetupMRU", "SetCaption", "SetUserMode(0)", "UpdateSettingsLayout",
                                 "WordsRead", "dlgSearch.DoRefresh"}));
  }
}

// The template cannot be written into a missing folder, so the failure comes before the regular
// close of Old.dat. That no database is open afterwards is the work of the error handler.
TEST_F(Switching, NewDatabaseInAMissingFolderShowsTheErrorAndLeavesNothingOpen) {
  ASSERT_TRUE(session_->DBInitialise(archiveAt("Old.dat")));
  const QString name = folder_ + "/missing folder/New.dat";
  MessageBoxAnswerer answerer;
  EXPECT_FALSE(settings_->SetNewDB(name));
  ASSERT_EQ(answerer.boxes().size(), 1);
  // Formatted with an empty description, text 529 gives its fixed part. The greater length then
  // shows that a description followed it.
  EXPECT_TRUE(answerer.boxes()[0].text.startsWith(format(529, {""})));
  EXPECT_GT(answerer.boxes()[0].text.size(), format(529, {""}).size());
  EXPECT_TRUE(g_sOpenDatabase.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(name));
}

// Two groups: names refused before the file is tried, and files that fail the trial opening. In
// both the archive on show must stay open; the second group also checks the log, the error box and
// the refresh of the dialogs.
TEST_F(Switching, SwitchRefusalsAndFailuresKeepTheOpenArchiveAndFilesUnchanged) {
  const QString open = archiveAt("Open.dat");
  const QString txt = archiveAt("Archive.txt");
  const QString noDot = archiveAt("Archive");
  struct Refusal {
    QString name;
    QString box;
    QString title;
  } refusals[] = {
      {folder_ + "/Nowhere.dat", format(1122, {folder_ + "/Nowhere.dat"}), text(1123)},
      {txt, text(525), QString()},
      {noDot, text(525), QString()},
      {"", format(1122, {""}), text(1123)},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name.toStdString());
    ASSERT_EQ(DAOImpl::DBOpen(open, false, false, v5()), 0);
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(settings_->SetDB(r.name));
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, r.box);
    if (!r.title.isEmpty()) {
      EXPECT_EQ(answerer.boxes()[0].title, r.title);
    }
    EXPECT_EQ(g_sOpenDatabase, open);  // nothing closed
  }

  const QString garbage = sessiontest::writeFile(folder_ + "/garbage.dat", QByteArray(5000, 'g'));
  const QString otherKey =
      conversion::test::makeVersion5(folder_ + "/other key.dat", "another password");
  const QString held = archiveAt("held.dat");
  // Must live until the loop below ends: the exclusive hold by the other process is what makes
  // held.dat fail with 3051.
  sessiontest::Holder holder(held, true, archive::password(archive::PasswordRole::Version5));
  ASSERT_TRUE(holder.held());
  // A text file given the archive's extension, and an archive cut short.
  const QString fake = sessiontest::writeFile(folder_ + "/Fake.dat", "Not an archive\r\n");
  const QString truncated = archiveAt("Truncated.dat");
  {
    // The block closes the file before the archive is tried. The first 1000 bytes remain, so it
    // still begins like an archive but ends too early, giving 3049 where plain garbage gives 3343.
    QFile f(truncated);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(1000));
  }
  struct Failure {
    QString name;
    int number;
  } failures[] = {{garbage, 3343}, {otherKey, 3031}, {held, 3051}, {fake, 3343}, {truncated, 3049}};
  // Opened through the session this time, so that its hooks would record ClearTreeAndList and
  // DeInitViewer if the archive were closed.
  ASSERT_TRUE(session_->DBInitialise(open));
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name.toStdString());
    ASSERT_EQ(g_sOpenDatabase, open);
    const QByteArray before = sessiontest::bytesOf(f.name);
    calls_->list.clear();
    ColourLog log;
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(settings_->SetDB(f.name));
    EXPECT_TRUE(log.has("New database was selected: '" + f.name + "'", LOG_INFO));
    EXPECT_TRUE(log.has("Error code " + QString::number(f.number), LOG_ERROR));
    ASSERT_FALSE(answerer.boxes().isEmpty());
    EXPECT_EQ(answerer.boxes().last().text,
              format(715, {dao::DaoError::make(f.number, f.name).description(), f.number}));
    EXPECT_FALSE(calls_->list.contains("HideSettings"));
    EXPECT_FALSE(calls_->list.contains("SetupMRU"));
    // SetDB refreshes the dialogs on the failing path too, and these are its last three calls
    // before it returns.
    EXPECT_EQ(calls_->list.mid(calls_->list.size() - 3),
              (QStringList{"UpdateSettingsLayout", "WordsRead", "dlgSearch.DoRefresh"}));
    // The archive on show was never closed: its tree and viewer stay.
    EXPECT_EQ(g_sOpenDatabase, open);
    EXPECT_TRUE(g_dbMain.isOpen());
    EXPECT_FALSE(calls_->list.contains("ClearTreeAndList")) << calls_->list.join(", ").toStdString();
    EXPECT_FALSE(calls_->list.contains("DeInitViewer"));
    EXPECT_NO_THROW(g_dbMain.openRecordset("SELECT ID FROM Folders"));
    EXPECT_EQ(sessiontest::bytesOf(f.name), before);
  }
}

// Choosing the archive that is open already opens it again.
TEST_F(Switching, SwitchToTheOpenArchiveOpensItAgain) {
  // The same path sends SetDB into its reopening branch, which tries the file while this process
  // has it open. HideSettings shows that the switch then ran to its end instead of stopping
  // because the archive was open already.
  const QString open = archiveAt("Open.dat");
  ASSERT_TRUE(session_->DBInitialise(open));
  MessageBoxAnswerer answerer;
  EXPECT_TRUE(settings_->SetDB(open));
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_EQ(g_sOpenDatabase, open);
  EXPECT_TRUE(calls_->list.contains("HideSettings"));
}

// A version-4 file passes the trial, is converted by the version check, gets its memo table and is
// then opened. The hooks follow another order than for a new database: HideSettings comes in, and
// the user mode is set before the caption.
TEST_F(Switching, SwitchConvertsAddsMemosOpensAndHidesTheSettings) {
  const QString old =
      conversion::test::makeVersion4(folder_ + "/Old [v4].dat", conversion::test::v4Password());
  ColourLog log;
  MessageBoxAnswerer answerer;
  EXPECT_TRUE(settings_->SetDB(old));
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_EQ(g_sOpenDatabase, old);
  EXPECT_TRUE(hasMemos(old));
  EXPECT_TRUE(log.has("Memo support enabled", LOG_INFO));
  const QStringList tail = calls_->list.mid(calls_->list.indexOf("SetupMRU"));
  EXPECT_EQ(tail, (QStringList{"SetupMRU", "HideSettings", "SetUserMode(0)", "SetCaption",
                               "UpdateSettingsLayout", "WordsRead", "dlgSearch.DoRefresh"}));
  // DatabaseCheck was missing: written as 1.
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "DatabaseCheck"), 1);
}

// Write protection is judged from the file before the session opens it. Opening clears the
// attribute, so a test made afterwards would find the file writable and add the table.
TEST_F(Switching, ReadOnlyArchiveIsNotGivenMemos) {
  const QString path = archiveAt("Attribute.dat");
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
  g_bReadOnlyDatabase = false;  // the database open before was writable
  ColourLog log;
  MessageBoxAnswerer answerer;
  EXPECT_TRUE(settings_->SetDB(path));  // the attribute is cleared on opening
  EXPECT_FALSE(hasMemos(path));
  // Neither the enabled nor the NOT enabled line may appear, so the step was skipped and not
  // merely tried in vain.
  for (const auto& l : log.lines()) EXPECT_FALSE(l.first.startsWith("Memo support"));
}

// The reader switches archives with the conversion component unregistered:
// no version check, no memo table, no memo line, nothing written or added;
// a version-4 archive is refused with the reader's own text before the
// archive on show is closed.
TEST_F(Switching, ReaderSwitchesWithoutMemosOrConversion) {
  sessiontest::unregisterComponent();
  database::MainSessionHooks h = sessiontest::recordingHooks(calls_);
  h.diskFreeBytes = [](const QString&) { return qint64(1) << 40; };
  h.readerEdition = true;
  database::MainSession session(h);
  database::SettingsDatabases settings(session);
  const QString first = archiveAt("First.dat");
  const QString second = archiveAt("Second [2].dat");
  const QString old =
      conversion::test::makeVersion4(folder_ + "/Old [v4].dat", conversion::test::v4Password());
  ASSERT_FALSE(hasMemos(second));
  const QStringList entries = folderEntries();
  QMap<QString, QByteArray> before;
  for (const QString& p : {first, second, old}) before[p] = sessiontest::bytesOf(p);

  ASSERT_TRUE(session.DBInitialise(first));
  ColourLog log;
  MessageBoxAnswerer answerer;
  EXPECT_TRUE(settings.SetDB(second));
  EXPECT_EQ(g_sOpenDatabase, second);
  EXPECT_FALSE(g_bReadOnlyDatabase);
  // The flag is false, yet the deletion is refused: the reader cannot write even to an archive
  // that is not marked read-only.
  EXPECT_THROW(g_dbMain.execute("DELETE FROM WORDS"), dao::DaoError);
  EXPECT_TRUE(log.has("New database was selected: '" + second + "'", LOG_INFO));
  for (const auto& l : log.lines())
    EXPECT_FALSE(l.first.startsWith("Memo support")) << l.first.toStdString();
  EXPECT_TRUE(answerer.boxes().isEmpty());

  EXPECT_FALSE(settings.SetDB(old));
  // The answerer has been collecting since before the first switch, so one box in total means that
  // only the refusal showed one.
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, format(1169));
  EXPECT_EQ(answerer.boxes()[0].title, text(805));
  EXPECT_EQ(g_sOpenDatabase, second);  // still on show

  // The bytes are compared after the close, so a change written while closing would be caught too.
  DAOImpl::DBClose();
  EXPECT_FALSE(hasMemos(second));
  EXPECT_EQ(folderEntries(), entries);
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    EXPECT_EQ(sessiontest::bytesOf(it.key()), it.value()) << it.key().toStdString();
}

// Rejects the next file dialog as soon as it is up; or accepts `choice`.
class DialogAnswer : public QObject {
 public:
  // A click handler blocks in the dialog's own event loop, so the answer has to come from a timer
  // that fires inside it, and this object must exist before the click. It looks every 5 ms until
  // the active modal widget is a file dialog, notes its settings, then answers once.
  explicit DialogAnswer(QString choice = QString()) : choice_(std::move(choice)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer_.stop();
      title = dialog->windowTitle();
      directory = dialog->directory().absolutePath();
      filters = dialog->nameFilters();
      selectedFilter = dialog->selectedNameFilter();
      suffix = dialog->defaultSuffix();
      confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
      if (choice_.isEmpty()) {
        dialog->reject();
      } else {
        dialog->selectFile(choice_);
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
      }
    });
    timer_.start(5);
  }
  QString title, directory, selectedFilter, suffix;
  QStringList filters;
  bool confirmsOverwrite = false;

 private:
  QString choice_;
  QTimer timer_;
};

TEST_F(Switching, CancellingEitherDialogDoesNothing) {
  const QString open = archiveAt("Open.dat");
  ASSERT_TRUE(session_->DBInitialise(open));
  // Drops the calls of the opening above, so that an empty list later means the cancelled dialogs
  // caused none.
  calls_->list.clear();
  const QStringList before = folderEntries();
  MessageBoxAnswerer answerer;
  {
    DialogAnswer cancel;
    settings_->cbDBPath_Click();
    EXPECT_EQ(cancel.title, text(504));
    EXPECT_EQ(cancel.directory, folder_);  // the folder of registry Database
    EXPECT_EQ(cancel.filters.size(), 1);
    EXPECT_TRUE(cancel.filters.value(0).contains("*.dat"));
    EXPECT_EQ(cancel.suffix, "dat");
  }
  {
    DialogAnswer cancel;
    settings_->cbNew_Click();
    EXPECT_EQ(cancel.title, text(527));
    EXPECT_EQ(cancel.directory, folder_);  // the open database's folder
    EXPECT_TRUE(cancel.confirmsOverwrite);
  }
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_TRUE(calls_->list.isEmpty());
  EXPECT_EQ(g_sOpenDatabase, open);
  EXPECT_EQ(folderEntries(), before);
}

// Follows both buttons from the dialog to the open database. Created.dat does not exist yet, so
// neither the save dialog nor SetNewDB has a reason to ask about replacing it.
TEST_F(Switching, DialogsLeadToSwitchAndCreate) {
  const QString other = archiveAt("Other.dat");
  MessageBoxAnswerer answerer;
  {
    DialogAnswer choose(other);
    settings_->cbDBPath_Click();
  }
  EXPECT_EQ(g_sOpenDatabase, other);
  const QString created = folder_ + "/Created.dat";
  {
    DialogAnswer choose(created);
    settings_->cbNew_Click();
  }
  EXPECT_EQ(g_sOpenDatabase, created);
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

// The first activation prepares the file as a switch does: version check, memo table, then
// opening. The name has a folder part, so archiveAt creates Scanbases first.
TEST_F(Switching, FirstActivationChecksAddsMemosAndOpens) {
  const QString configured = archiveAt("Scanbases/Scanbase30.dat");
  ColourLog log;
  MessageBoxAnswerer answerer;
  session_->FirstActivationDatabase(configured);
  EXPECT_TRUE(log.has("Executing database (version) check on '" + configured + "'", LOG_INFO));
  EXPECT_TRUE(log.has("Memo support enabled", LOG_INFO));
  EXPECT_TRUE(log.has("Database loaded", LOG_INFO));
  EXPECT_EQ(g_sOpenDatabase, configured);
  EXPECT_TRUE(hasMemos(configured));
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

// In this mode the file is still prepared, as its memo table shows, but it is not opened; the log
// says so and no box appears.
TEST_F(Switching, FirstActivationInCommandModeOpensNothing) {
  const QString configured = archiveAt("Ecf.dat");
  g_bEcfMode = true;
  ColourLog log;
  MessageBoxAnswerer answerer;
  session_->FirstActivationDatabase(configured);
  // Put back by hand, since TearDown does not reset this flag.
  g_bEcfMode = false;
  EXPECT_TRUE(hasMemos(configured));
  EXPECT_TRUE(log.has("Database not loaded", LOG_ERROR));
  EXPECT_TRUE(g_sOpenDatabase.isEmpty());
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

TEST_F(Switching, ConfiguredArchiveMissingStillGivesItsBox) {
  // Registry Database unset: the default below the program folder, written.
  ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, Registry::kSettingsKey, "Database", ""));
  const QString configured = database::ConfiguredDatabase();
  EXPECT_EQ(configured, FileOperations::GetAppPath() + "/Scanbases/Scanbase30.dat");
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, Registry::kSettingsKey, "Database"), configured);
  const QString missing = folder_ + "/Gone.dat";
  ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, Registry::kSettingsKey, "Database", missing));
  ColourLog log;
  MessageBoxAnswerer answerer;
  // The configured path is returned although its file is gone. The loss shows only on activation,
  // which gives one box and logs both the memo step and the loading as failed.
  session_->FirstActivationDatabase(database::ConfiguredDatabase());
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, format(1168, {missing}));
  EXPECT_TRUE(log.has("Memo support is NOT enabled", LOG_ERROR));
  EXPECT_TRUE(log.has("Database not loaded", LOG_ERROR));
  EXPECT_FALSE(QFile::exists(missing));
}

}  // namespace
