// The version check before an archive opens: conversion of a version-4
// archive, re-keying and the report on its sub databases, the size and
// count warnings, and what it leaves alone.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "conversion/conversion_fixture.h"
#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/main_session.h"
#include "database/session_test_support.h"
#include "database/sub_database.h"
#include "foundations/database_in_use.h"
#include "foundations/lanuage.h"
#include "foundations/message_dialogs.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_colour_log.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

using conversion::test::v4Password;
using conversion::test::v5Password;
using testsupport::MessageBoxAnswerer;

using sessiontest::text;
const QString kCrLf = "\r\n";

class CheckVersion : public ::testing::Test {
 protected:
  void SetUp() override {
    sessiontest::registerComponent();
    g_bReadOnlyDatabase = false;
    folder_ = testsupport::makeScratchDir("check");
    main_ = conversion::test::makeVersion5(folder_ + "/Main archive.dat", v5Password());
  }
  void TearDown() override { g_bReadOnlyDatabase = false; }

  // A document in sub database `id` and, unless `stored` is null, its
  // Databases row.
  void document(qint32 id, const QVariant& stored = QVariant(), bool listed = true,
                const QString& password = QString()) {
    dao::Database db = dao::Database::open(main_, false, false, ";PWD=" + password_(password));
    dao::Recordset rs = db.openRecordset("SELECT * FROM FOLDERS WHERE ID = NULL");
    rs.addNew();
    rs.setValue("NAME", "doc");
    rs.setValue("ISFOLDER", false);
    rs.setValue("DATABASEID", id);
    rs.update();
    if (!listed) return;
    dao::Recordset d = db.openRecordset("SELECT * FROM DATABASES WHERE ID = NULL");
    d.addNew();
    d.setValue("ID", id);
    d.setValue("DATABASE", stored);
    d.update();
  }
  QString password_(const QString& p) const { return p.isEmpty() ? v5Password() : p; }
  QString sub(qint32 id) const { return archive::subDatabasePath(main_, id); }
  // A sub database file at `path` keyed with `password`.
  static QString subFile(const QString& path, const QString& password) {
    archive::writeTemplate(archive::Template::Pictures, path);
    if (password != v5Password()) {
      dao::Database db = dao::Database::open(path, true, false, ";PWD=" + v5Password());
      db.newPassword(v5Password(), password);
    }
    return path;
  }
  bool check(bool valid) { return database::MainSession().DBCheckVersion(main_, valid); }

  QString folder_;
  QString main_;
};

TEST_F(CheckVersion, NothingToCheckIsInOrder) {
  ColourLog log;
  MessageBoxAnswerer answerer;
  EXPECT_TRUE(check(true));
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_TRUE(log.has("Executing database (version) check on '" + main_ + "'", LOG_INFO));
  // Missing, or the reader: nothing is done at all.
  EXPECT_TRUE(database::MainSession().DBCheckVersion(folder_ + "/none.dat", true));
  database::MainSessionHooks reader;
  reader.readerEdition = true;
  document(1, "x", false);
  EXPECT_TRUE(database::MainSession(reader).DBCheckVersion(main_, true));
  EXPECT_EQ(log.lines().size(), 1);
}

TEST_F(CheckVersion, OnlyMisplacedGivesTheShortReport) {
  const QString elsewhere =
      subFile(testsupport::makeScratchDir("else") + "/Main archive_2.pdb", v5Password());
  subFile(sub(1), v5Password());
  document(1, sub(1));
  document(2, elsewhere);
  MessageBoxAnswerer answerer;
  EXPECT_FALSE(check(true));
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text,
            Lanuage::FormatText(text(163)) + sub(2) + kCrLf + kCrLf + text(168));
  EXPECT_EQ(answerer.boxes()[0].title, text(169));
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
}

TEST_F(CheckVersion, FullReportBySlotsInIdOrder) {
  // 6 misplaced, 2 missing without a row, 3 missing at both paths, 4 with a
  // Null path, 5 damaged, 7 version 4 that cannot be re-keyed, 8 re-keyed.
  const QString elsewhere = subFile(testsupport::makeScratchDir("else") + "/x_6.pdb", v5Password());
  sessiontest::writeFile(sub(5), QByteArray(4096, 'z'));
  subFile(sub(7), v4Password());
  subFile(sub(8), v4Password());
  document(8, sub(8));
  document(7, sub(7));
  document(6, elsewhere);
  document(5, sub(5));
  document(4, QVariant());
  document(3, folder_ + "/gone/Main archive_3.pdb");
  document(2, QVariant(), false);
  sessiontest::Holder holder(sub(7), false, v4Password());
  ASSERT_TRUE(holder.held());
  const QByteArray damaged = sessiontest::bytesOf(sub(5));

  auto answerer = std::make_unique<MessageBoxAnswerer>();
  EXPECT_FALSE(check(true));
  ASSERT_EQ(answerer->boxes().size(), 1);
  const QString expected = Lanuage::FormatText(text(164)) +                       //
                           kCrLf + text(166) + kCrLf + "   " + sub(6) + kCrLf +   //
                           kCrLf + text(167) + kCrLf + "   " + sub(2) + kCrLf +   //
                           "   " + sub(3) + kCrLf + "   " + sub(4) + kCrLf +      //
                           kCrLf + text(165) + kCrLf + "   " + sub(5) + kCrLf +   //
                           kCrLf + text(1175) + kCrLf + "   " + sub(7) + kCrLf +  //
                           kCrLf + text(168);
  EXPECT_EQ(answerer->boxes()[0].text, expected);
  answerer.reset();
  EXPECT_EQ(sessiontest::bytesOf(sub(5)), damaged);
  dao::Database::open(sub(8), false, false, ";PWD=" + v5Password()).close();  // re-keyed

  // Without the full check only the unconverted are listed; missing ones
  // are not examined.
  MessageBoxAnswerer second;
  EXPECT_FALSE(check(false));
  ASSERT_EQ(second.boxes().size(), 1);
  EXPECT_EQ(second.boxes()[0].text, text(1175) + kCrLf + kCrLf + sub(7) + kCrLf);
  EXPECT_EQ(second.boxes()[0].title, text(169));
}

TEST_F(CheckVersion, WithoutTheFullCheckMissingIsInOrderAndDamagedFailsSilently) {
  document(1, QVariant(), false);
  MessageBoxAnswerer answerer;
  EXPECT_TRUE(check(false));
  sessiontest::writeFile(sub(2), QByteArray(4096, 'z'));
  document(2, sub(2));
  EXPECT_FALSE(check(false));
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

TEST_F(CheckVersion, SizeWarningAboveFiveGigabytesOfSubDatabases) {
  // Five files of 900 MB stay below 5242880 KB, six pass it; the main
  // database's own size never counts.
  for (qint32 id = 1; id <= 6; ++id) {
    subFile(sub(id), v5Password());
    QFile f(sub(id));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(qint64(900) * 1024 * 1024));
    if (id <= 5) document(id, sub(id));
  }
  {
    QFile f(main_);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(qint64(1) << 30));
  }
  {
    MessageBoxAnswerer five;
    EXPECT_TRUE(check(true));
    EXPECT_TRUE(five.boxes().isEmpty());
  }
  document(6, sub(6));
  MessageBoxAnswerer six;
  EXPECT_TRUE(check(true));
  ASSERT_EQ(six.boxes().size(), 1);
  EXPECT_EQ(six.boxes()[0].text, Lanuage::FormatText(text(1155), {5}));
  EXPECT_EQ(six.boxes()[0].title, "...");
  EXPECT_EQ(six.boxes()[0].icon, QMessageBox::NoIcon);
}

TEST_F(CheckVersion, CountWarningAbove200000Documents) {
  // 2^17 documents by doubling, then the rest up to 200000.
  document(0, QVariant(), false);
  {
    dao::Database db = dao::Database::open(main_, false, false, ";PWD=" + v5Password());
    const QString copy =
        "INSERT INTO FOLDERS (ISFOLDER, NAME, DATABASEID) SELECT ISFOLDER, NAME, DATABASEID "
        "FROM FOLDERS";
    for (int i = 0; i < 17; ++i) db.execute(copy);
    db.execute(copy + " WHERE ID <= " + QString::number(200000 - 131072));
  }
  {
    MessageBoxAnswerer exactly;
    EXPECT_TRUE(check(true));
    EXPECT_TRUE(exactly.boxes().isEmpty());
  }
  document(0, QVariant(), false);
  MessageBoxAnswerer over;
  EXPECT_TRUE(check(true));
  ASSERT_EQ(over.boxes().size(), 1);
  EXPECT_EQ(over.boxes()[0].text, Lanuage::FormatText(text(1154), {"200000"}));
  EXPECT_EQ(over.boxes()[0].title, "...");
}

// Counts the checks of an event loop that found the wait window up.
class WaitWindowWatch : public QObject {
 public:
  WaitWindowWatch() {
    connect(&timer_, &QTimer::timeout, this, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmExViewer*>(w) && w->isVisible()) seen = true;
    });
    timer_.start(0);
  }
  bool seen = false;

 private:
  QTimer timer_;
};

bool waitWindowVisible() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<frmExViewer*>(w) && w->isVisible()) return true;
  return false;
}

conversion::test::Row old6Row() {
  conversion::test::Row row;
  row.notes = "notes";
  row.word6 = "w6";
  return row;
}

TEST_F(CheckVersion, Version4ArchiveIsConvertedUnderTheWaitWindow) {
  const QString old =
      conversion::test::makeVersion4(folder_ + "/Old.dat", v4Password(), {old6Row()});
  {
    WaitWindowWatch watch;
    MessageBoxAnswerer answerer;
    EXPECT_TRUE(database::MainSession().DBCheckVersion(old, true));
    EXPECT_TRUE(answerer.boxes().isEmpty());
    EXPECT_FALSE(waitWindowVisible());
  }
  dao::Database::open(old, false, false, ";PWD=" + v5Password()).close();

  // A version-5 archive never shows it.
  WaitWindowWatch watch;
  EXPECT_TRUE(check(true));
  QCoreApplication::processEvents();
  EXPECT_FALSE(watch.seen);
}

TEST_F(CheckVersion, FailedConversionWarnsOnlyWithTheFullCheck) {
  const QString old = conversion::test::makeVersion4(folder_ + "/Held.dat", v4Password());
  sessiontest::Holder holder(old, false, v4Password());
  ASSERT_TRUE(holder.held());
  const QByteArray before = sessiontest::bytesOf(old);
  for (const bool valid : {true, false}) {
    WaitWindowWatch watch;
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(database::MainSession().DBCheckVersion(old, valid));
    ASSERT_EQ(answerer.boxes().size(), valid ? 1 : 0);
    if (valid) {
      EXPECT_EQ(answerer.boxes()[0].text, Lanuage::FormatText(text(1174), {old}));
      EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::NoIcon);
      EXPECT_TRUE(watch.seen);  // up while the box was
    }
    EXPECT_FALSE(waitWindowVisible());
  }
  EXPECT_EQ(sessiontest::bytesOf(old), before);
}

TEST_F(CheckVersion, ReadOnlyArchiveIsNeitherConvertedNorReKeyed) {
  // The target itself decides, whatever the database open before was.
  const QString old = conversion::test::makeVersion4(folder_ + "/Attr.dat", v4Password());
  subFile(archive::subDatabasePath(old, 1), v4Password());
  const QByteArray mainBefore = sessiontest::bytesOf(old);
  const QByteArray subBefore = sessiontest::bytesOf(archive::subDatabasePath(old, 1));
  ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0444), 0);
  g_bReadOnlyDatabase = false;
  ColourLog log;
  EXPECT_TRUE(database::MainSession().DBCheckVersion(old, true));
  EXPECT_EQ(sessiontest::bytesOf(old), mainBefore);
  EXPECT_EQ(sessiontest::bytesOf(archive::subDatabasePath(old, 1)), subBefore);
  EXPECT_TRUE(log.lines().isEmpty());

  // Held by another process: the same.
  ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0644), 0);
  const QString v5 = main_;
  sessiontest::Holder holder(v5, true, v5Password());
  ASSERT_TRUE(holder.held());
  EXPECT_TRUE(check(true));
  EXPECT_TRUE(log.lines().isEmpty());

  // A writable archive is checked even when the one open before was not.
  g_bReadOnlyDatabase = true;
  EXPECT_TRUE(database::MainSession().DBCheckVersion(old, true));
  dao::Database::open(old, false, false, ";PWD=" + v5Password()).close();
}

// A row that keeps its own file beside the main database has that file
// checked and re-keyed; a stray at its derived name (another archive's old
// sub database) is neither read nor written.
TEST_F(CheckVersion, ARowKeepingItsFileHasThatFileReKeyedAndTheStrayLeftAlone) {
  const QString kept = subFile(folder_ + "/Main archive_x.pdb", v4Password());
  const QString stray = subFile(sub(1), v4Password());
  const QByteArray strayBefore = sessiontest::bytesOf(stray);
  document(1, kept);
  MessageBoxAnswerer answerer;
  EXPECT_TRUE(check(true));
  EXPECT_TRUE(answerer.boxes().isEmpty());
  dao::Database::open(kept, false, true, ";PWD=" + v5Password()).close();
  EXPECT_EQ(sessiontest::bytesOf(stray), strayBefore);
}

TEST_F(CheckVersion, ErrorsAreLoggedWithoutABox) {
  const QString foreign =
      conversion::test::makeEmptyDatabase(folder_ + "/foreign.dat", v5Password());
  ColourLog log;
  MessageBoxAnswerer answerer;
  EXPECT_FALSE(database::MainSession().DBCheckVersion(foreign, true));
  bool logged = false;
  for (const auto& l : log.lines())
    logged |= l.first.startsWith("Error in CheckVersion: ") && l.first.endsWith(" (3078)") &&
              l.second == LOG_ERROR;
  EXPECT_TRUE(logged);

  // Garbage: version 0, neither box nor log line.
  const QString garbage = sessiontest::writeFile(folder_ + "/garbage.dat", QByteArray(4096, 'q'));
  const int lines = log.lines().size();
  EXPECT_FALSE(database::MainSession().DBCheckVersion(garbage, true));
  EXPECT_EQ(log.lines().size(), lines + 1);  // only the "Executing" line

  // The component not registered.
  sessiontest::unregisterComponent();
  EXPECT_FALSE(check(true));
  EXPECT_TRUE(
      log.has("Error in CheckVersion: ActiveX component can't create object (429)", LOG_ERROR));
  sessiontest::registerComponent();
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

// A sub database another program holds past the wait for it is named as in
// use, with the sentence to try again later, logged with the lock's error,
// and left alone: a version-4 one is not re-keyed. A damaged one keeps its
// report; both are told, each under its own heading. The holder is the
// sqlite3 command inside BEGIN EXCLUSIVE, or another program holding the
// file open exclusively through the database layer.
class CheckVersionHeld : public CheckVersion {
 protected:
  void SetUp() override {
    CheckVersion::SetUp();
    bounds_ = dao::lockWaitBounds();
    dao::setLockWaitBounds({500, bounds_.writeMs});
  }
  void TearDown() override {
    dao::setLockWaitBounds(bounds_);
    CheckVersion::TearDown();
  }
  dao::LockWaitBounds bounds_;
};

TEST_F(CheckVersionHeld, AHeldSubDatabaseIsInUseNotDamaged) {
  enum class Holder { None, SqliteCommand, ExclusiveOpen };
  const struct {
    const char* what;
    Holder holder;
    bool damaged;
  } cases[] = {
      {"held by the sqlite3 command", Holder::SqliteCommand, false},
      {"held open exclusively", Holder::ExclusiveOpen, false},
      {"damaged", Holder::None, true},
      {"held and damaged", Holder::SqliteCommand, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder_ = testsupport::makeScratchDir("held");
    main_ = conversion::test::makeVersion5(folder_ + "/Main archive.dat", v5Password());
    // 1 version 4 (held when the case holds), 2 garbage (when damaged), 3 in order.
    subFile(sub(1), v4Password());
    subFile(sub(3), v5Password());
    document(1, sub(1));
    document(3, sub(3));
    if (c.damaged) {
      sessiontest::writeFile(sub(2), QByteArray(4096, 'z'));
      document(2, sub(2));
    }
    const bool held = c.holder != Holder::None;
    const QByteArray heldBefore = sessiontest::bytesOf(sub(1));

    const QString intro = Lanuage::FormatText(text(164));
    const QString damagedPart =
        kCrLf + text(165) + kCrLf + "   " + sub(2) + kCrLf + kCrLf + text(168);
    const QString heldPart = kCrLf +
                             "The following sub database(s) are in use by another program:" +
                             kCrLf + "   " + sub(1) + kCrLf + kCrLf + User::DatabaseInUseText();
    const QString expected = !held      ? intro + damagedPart
                             : c.damaged ? intro + damagedPart + kCrLf + heldPart
                                         : intro + heldPart;
    int lockNumber = 0;
    {
      std::unique_ptr<testsupport::OtherProgramHold> command;
      std::unique_ptr<sessiontest::Holder> exclusive;
      if (c.holder == Holder::SqliteCommand) {
        command = std::make_unique<testsupport::OtherProgramHold>(sub(1));
        ASSERT_TRUE(command->held()) << command->output().toStdString();
        lockNumber = dao::err::Locked;
      } else if (c.holder == Holder::ExclusiveOpen) {
        exclusive = std::make_unique<sessiontest::Holder>(sub(1), true, v4Password());
        ASSERT_TRUE(exclusive->held());
        lockNumber = dao::err::FileInUse;
      }
      ColourLog log;
      MessageBoxAnswerer answerer;
      EXPECT_FALSE(check(true));
      ASSERT_EQ(answerer.boxes().size(), 1);
      EXPECT_EQ(answerer.boxes()[0].text, expected)
          << answerer.boxes()[0].text.toStdString() << "\n---\n" << expected.toStdString();
      EXPECT_EQ(answerer.boxes()[0].title, text(169));
      EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
      const QString heldLine = "Sub database '" + sub(1) +
                               "' is in use by another program and was not checked: " +
                               dao::DaoError::make(lockNumber, sub(1)).description() + " (" +
                               QString::number(lockNumber) + ")";
      EXPECT_EQ(log.has(heldLine, LOG_ERROR), held) << sessiontest::dump(log);

      // Without the full check a held file makes the result False, says
      // nothing in a box and is still logged.
      if (held) {
        ColourLog quiet;
        MessageBoxAnswerer none;
        EXPECT_FALSE(check(false));
        EXPECT_TRUE(none.boxes().isEmpty());
        EXPECT_TRUE(quiet.has(heldLine, LOG_ERROR)) << sessiontest::dump(quiet);
      }
    }
    if (held) {
      // Left alone: still version 4, byte for byte.
      EXPECT_EQ(sessiontest::bytesOf(sub(1)), heldBefore);
      dao::Database::open(sub(1), false, true, ";PWD=" + v4Password()).close();
    }
    // Let go, the file is re-keyed like any other at the next check.
    if (!c.damaged) {
      MessageBoxAnswerer answerer;
      EXPECT_TRUE(check(true));
      EXPECT_TRUE(answerer.boxes().isEmpty())
          << answerer.boxes().value(0).text.toStdString();
      dao::Database::open(sub(1), false, true, ";PWD=" + v5Password()).close();
    }
  }
}

}  // namespace
