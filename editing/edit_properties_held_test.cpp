// Properties while another program writes the archive (the sqlite3 command
// in a child process): OK waits for that program's write, the windows
// painting under the busy pointer meanwhile, and stores once it is done,
// reading the row inside its own write. When the write lasts past the wait,
// the dialog stays open with everything the user typed and says why; OK
// stores once the archive is free.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <memory>
#include <optional>

#include "editing/dlg_edit.h"
#include "editing/edit_properties.h"
#include "editing/properties_test_main.h"
#include "folders/dlg_new_folder.h"
#include "folders/folders_test_util.h"
#include "foundations/custom_date.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_colour_log.h"
#include "platform/dao/lock_wait.h"
#include "platform/ui/lock_wait_pump.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"

namespace editing {
namespace {

using folderstest::ValueOf;
using propertiestest::Editor;
using propertiestest::Key;
using propertiestest::Main;
using propertiestest::SetColumn;
using testsupport::MessageBoxAnswerer;
using testsupport::OtherProgramHold;

const QString kNotSaved = QStringLiteral(
    "Your changes have not been saved. Another program is using the database. Please try again "
    "later.");

void TypeInto(QWidget* box, const QString& text) {
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, text);
}

std::string Column(dao::Database& db, std::int32_t id, const char* column) {
  return ValueOf(db, id, QString::fromLatin1(column)).toString().toStdString();
}

// A write gives up after 300 ms unless a test says otherwise; the bounds
// and the hook are the process's again afterwards.
class PropertiesHeld : public ::testing::Test {
 protected:
  void SetUp() override {
    g_bReadOnlyDatabase = false;
    saved_ = dao::lockWaitBounds();
    dao::setLockWaitBounds({.readMs = 4000, .writeMs = 300});
    path = folderstest::MakeArchivePath();
    db = folderstest::OpenArchive(path);
  }
  void TearDown() override {
    dao::setLockWaitHook({});
    dao::setLockWaitBounds(saved_);
  }
  QString path;
  dao::Database db;

 private:
  dao::LockWaitBounds saved_;
};

TEST_F(PropertiesHeld, PastTheWaitTheDocumentDialogKeepsTheTypedValuesAndOkThenStores) {
  struct Case {
    const char* what;
    OtherProgramHold::Hold hold;
  };
  const Case cases[] = {{"another program's write", OtherProgramHold::Hold::Write},
                        {"the file held whole", OtherProgramHold::Hold::Exclusive}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t id = folderstest::Add(db, {"doc"});
    SetColumn(db, id, "Word2", "w2");
    Main m(&db);
    const QString key = Key("PK", id);
    m.selected = {key};
    m.list[key] = {"doc", "", ""};
    MessageBoxAnswerer answerer;
    ColourLog log;
    bool triedWhileHeld = false;
    m.onEdit = [&](dlgEdit& d) {
      OtherProgramHold other(path, c.hold);
      ASSERT_TRUE(other.held()) << other.output().toStdString();
      TypeInto(Editor(d.ActiveCombo()), "mine");
      TypeInto(Editor(d.txtWord(0)), "typed1");
      d.txtNotes()->setFocus();
      QTest::keyClicks(d.txtNotes(), "new notes");
      QTest::mouseClick(d.OkButton(), Qt::LeftButton);

      // The box says why; the dialog is up with every value typed.
      ASSERT_EQ(answerer.boxes().size(), 1);
      EXPECT_EQ(answerer.boxes()[0].text, kNotSaved);
      EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
      EXPECT_TRUE(d.isVisible());
      EXPECT_FALSE(d.Ok);
      EXPECT_EQ(d.Name(), "mine");
      EXPECT_EQ(d.txtWord(0)->currentText(), "typed1");
      EXPECT_EQ(d.txtWord(1)->currentText(), "w2");
      EXPECT_EQ(d.txtNotes()->toPlainText(), "new notes");
      ASSERT_TRUE(other.release());
      // Nothing was written.
      EXPECT_EQ(Column(db, id, "Name"), "doc");
      EXPECT_EQ(Column(db, id, "Word1"), "");
      EXPECT_EQ(Column(db, id, "Notes"), "");
      triedWhileHeld = true;

      // The archive is free: OK stores and closes.
      QTest::mouseClick(d.OkButton(), Qt::LeftButton);
      EXPECT_FALSE(d.isVisible());
    };
    PropertiesCommands(m.hooks()).EditProperties();
    ASSERT_TRUE(triedWhileHeld);
    EXPECT_EQ(Column(db, id, "Name"), "mine");
    EXPECT_EQ(Column(db, id, "Word1"), "typed1");
    EXPECT_EQ(Column(db, id, "Word2"), "w2");
    EXPECT_EQ(Column(db, id, "Notes"), "new notes");
    EXPECT_EQ(m.list[key].text, "mine");
    EXPECT_EQ(answerer.boxes().size(), 1);
    EXPECT_TRUE(log.has("Error code 3218", LOG_ERROR));
    EXPECT_TRUE(log.has("Entry was updated!", LOG_INFO));
  }
}

TEST_F(PropertiesHeld, PastTheWaitTheFolderDialogKeepsTheTypedValuesAndOkThenStores) {
  const std::int32_t folder = folderstest::AddFolder(db, "Before");
  Main m(&db);
  m.tree[folder] = "Before";
  MessageBoxAnswerer answerer;
  bool triedWhileHeld = false;
  m.onFolder = [&](dlgNewFolder& d) {
    OtherProgramHold other(path, OtherProgramHold::Hold::Write);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    TypeInto(Editor(d.ActiveCombo()), "After");
    d.txtNotes()->setFocus();
    QTest::keyClicks(d.txtNotes(), "notes");
    QTest::keyClick(Editor(d.ActiveCombo()), Qt::Key_Return);  // Enter in the name box is OK

    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, kNotSaved);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.m_bOk);
    EXPECT_EQ(d.Name(), "After");
    EXPECT_EQ(d.Notes(), "notes");
    EXPECT_EQ(Column(db, folder, "Name"), "Before");
    ASSERT_TRUE(other.release());
    triedWhileHeld = true;
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
  };
  EXPECT_TRUE(PropertiesCommands(m.hooks()).EditFolderInfo(folder, FolderPlace::Tree));
  ASSERT_TRUE(triedWhileHeld);
  EXPECT_EQ(Column(db, folder, "Name"), "After");
  EXPECT_EQ(Column(db, folder, "Notes"), "notes");
  EXPECT_EQ(m.tree[folder], "After");
  EXPECT_EQ(answerer.boxes().size(), 1);
}

// Another program holds the whole file (its compaction, a check) a while
// longer than a read waits: OK waits for it as long as a write waits, its
// first reads included (the entry is read anew, as the window's list does),
// and stores.
TEST_F(PropertiesHeld, OkWaitsForAHoldOfTheWholeFileLongerThanAReadAndStores) {
  dao::setLockWaitBounds({.readMs = 200, .writeMs = 20000});
  const std::int32_t id = folderstest::Add(db, {"doc"});
  Main m(&db);
  const QString key = Key("PK", id);
  m.selected = {key};
  m.list[key] = {"doc", "", ""};
  MessageBoxAnswerer answerer;
  bool released = false;
  m.onEdit = [&](dlgEdit& d) {
    TypeInto(Editor(d.ActiveCombo()), "mine");
    OtherProgramHold other(path, OtherProgramHold::Hold::Exclusive);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    // It lets go five read waits after the first wait began.
    std::optional<QElapsedTimer> waiting;
    dao::setLockWaitHook([&](dao::LockWaitPhase) {
      if (!waiting) waiting.emplace().start();
      if (!released && waiting->elapsed() > 1000) released = other.release();
    });
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    dao::setLockWaitHook({});
    EXPECT_FALSE(d.isVisible());
    if (d.isVisible()) d.reject();
  };
  PropertiesHooks hooks = m.hooks();
  hooks.entriesStand = [&](const QStringList&) {
    return !db.openRecordset("SELECT ID FROM Folders WHERE ID = ?1", {id}).eof();
  };
  PropertiesCommands(hooks).EditProperties();
  ASSERT_EQ(m.editShown, 1);
  EXPECT_TRUE(released);
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_EQ(Column(db, id, "Name"), "mine");
  EXPECT_EQ(m.list[key].text, "mine");
}

// A failure that is not another program's hold is reported as before: the
// dialog closes, box 678, nothing written.
TEST_F(PropertiesHeld, ARowAnotherProgramDeletedIsReportedAsBefore) {
  const std::int32_t id = folderstest::Add(db, {"doc"});
  Main m(&db);
  const QString key = Key("PY", id);
  m.selected = {key};
  MessageBoxAnswerer answerer;
  ColourLog log;
  m.onEdit = [&](dlgEdit& d) {
    {
      dao::Database other = folderstest::OpenArchive(path);
      other.execute("DELETE FROM Folders WHERE ID = ?1", {id});
    }
    TypeInto(Editor(d.ActiveCombo()), "mine");
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
  };
  PropertiesCommands(m.hooks()).EditProperties();
  ASSERT_EQ(m.editShown, 1);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, "An error occurred while changing the data.");
  EXPECT_TRUE(log.has("Error code 3021", LOG_ERROR));
  EXPECT_FALSE(log.has("Entry was updated!", LOG_INFO));
}

// Counts the dialog's paints during a wait, under which pointer, and lets
// the other program go after a few of them; once, it tries OK, Enter and
// Esc as if they reached the dialog meanwhile.
class WaitWatch : public QObject {
 public:
  WaitWatch(dlgEdit& dialog, OtherProgramHold& other) : dialog_(&dialog), other_(other) {}
  int paints = 0;
  bool busyPointer = false;
  bool released = false;
  qint64 heldMs = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || watched != dialog_ || !dao::lockWaitActive() || released)
      return false;
    if (paints++ == 0) {
      since_.start();
      QMetaObject::invokeMethod(
          qApp,
          [d = dialog_] {
            if (!d) return;
            QTest::mouseClick(d->OkButton(), Qt::LeftButton);
            QTest::keyClick(Editor(d->ActiveCombo()), Qt::Key_Return);
            QTest::keyClick(d->txtNotes(), Qt::Key_Escape);
          },
          Qt::QueuedConnection);
    }
    const QCursor* cursor = QGuiApplication::overrideCursor();
    busyPointer = busyPointer || (cursor && cursor->shape() == Qt::WaitCursor);
    if (paints >= 4 && since_.elapsed() >= 250) {
      heldMs = since_.elapsed();
      released = other_.release();
    } else {
      // The next round of the wait paints again.
      QMetaObject::invokeMethod(dialog_, [d = dialog_] { if (d) d->update(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QPointer<dlgEdit> dialog_;
  OtherProgramHold& other_;
  QElapsedTimer since_;
};

// With the program's pump: OK waits for the other program's write, the
// dialog painting under the busy pointer meanwhile, takes no second OK nor
// a cancel, and stores once the write is done.
TEST_F(PropertiesHeld, OkWaitsForAWriteThatEndsAndStoresWhileTheDialogPaints) {
  dao::setLockWaitBounds({.readMs = 4000, .writeMs = 20000});
  ui::InstallLockWaitPump();
  const std::int32_t id = folderstest::Add(db, {"doc"});
  Main m(&db);
  const QString key = Key("PK", id);
  m.selected = {key};
  m.list[key] = {"doc", "", ""};
  OtherProgramHold other(path, OtherProgramHold::Hold::Write);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  MessageBoxAnswerer answerer;
  std::unique_ptr<WaitWatch> watch;
  qint64 okMs = 0;
  m.onEdit = [&](dlgEdit& d) {
    TypeInto(Editor(d.ActiveCombo()), "mine");
    watch = std::make_unique<WaitWatch>(d, other);
    qApp->installEventFilter(watch.get());
    d.update();
    QElapsedTimer ok;
    ok.start();
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    okMs = ok.elapsed();
    qApp->removeEventFilter(watch.get());
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.Ok);
  };
  PropertiesCommands(m.hooks()).EditProperties();
  ASSERT_TRUE(watch);
  EXPECT_TRUE(watch->released);
  EXPECT_GE(watch->paints, 4);
  EXPECT_TRUE(watch->busyPointer);
  EXPECT_GE(okMs, watch->heldMs);
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_EQ(Column(db, id, "Name"), "mine");
  EXPECT_EQ(m.list[key].text, "mine");
}

// What another program writes before OK is read inside OK's own write: a
// document whose date was unreadable (the dialog showed today) that the
// other program dated meanwhile keeps that date, and the name the user
// typed is stored.
TEST_F(PropertiesHeld, OkReadsTheRowInsideItsOwnWrite) {
  dao::setLockWaitBounds({.readMs = 4000, .writeMs = 20000});
  const std::int32_t id = folderstest::Add(db, {"doc", 0, false, QVariant(), QString()});
  Main m(&db);
  const QString key = Key("PK", id);
  m.selected = {key};
  // The other program's write is under way when OK is pressed; it ends
  // once OK waits for it.
  OtherProgramHold other(path, OtherProgramHold::Hold::Write);
  ASSERT_TRUE(other.run(QStringLiteral("UPDATE Folders SET Date = '20200101' WHERE ID = %1").arg(id)))
      << other.output().toStdString();
  bool released = false;
  dao::setLockWaitHook([&](dao::LockWaitPhase phase) {
    if (phase == dao::LockWaitPhase::Started && !released) released = other.release();
  });
  m.onEdit = [&](dlgEdit& d) {
    EXPECT_EQ(d.Date(), QDate::currentDate());
    TypeInto(Editor(d.ActiveCombo()), "mine");
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  };
  PropertiesCommands(m.hooks()).EditProperties();
  EXPECT_TRUE(released);
  EXPECT_EQ(Column(db, id, "Name"), "mine");
  EXPECT_EQ(Column(db, id, "Date"), "20200101");
}

}  // namespace
}  // namespace editing
