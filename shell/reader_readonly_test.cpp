// The reader changes nothing: an archive written by the main program's own
// code is opened by the reader's main window, and every command, menu and
// pop-up entry, key and dialog is tried on it. Afterwards every file of the
// archive's folder holds the same bytes and no file was added.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QDropEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "folders/list_view.h"
#include <cstdio>
#include <memory>

#include "folders/doc_number_shift.h"
#include "folders/main_folders.h"
#include "database/archive_passwords.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include "foundations/test_desktop.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/frm_main.h"
#include "shell/main_startup.h"
#include "shell/program_hooks.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

static_assert(ReaderEdition);

// Every file of a folder, by name, with its bytes.
QMap<QString, QByteArray> snapshot(const QString& folder) {
  QMap<QString, QByteArray> files;
  const QDir dir(folder);
  for (const QString& name :
       dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    QFile f(dir.filePath(name));
    files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
  }
  return files;
}

// The archive, written by the main program's code in a helper program.
QString makeArchive(const QString& folder) {
  QProcess maker;
  maker.start(QCoreApplication::applicationDirPath() + "/make_reader_archive", {folder});
  if (!maker.waitForFinished(60000) || maker.exitCode() != 0) {
    ADD_FAILURE() << maker.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromLocal8Bit(maker.readAllStandardOutput()).trimmed();
}

// Closes every modal window as a user agreeing would: a box with Yes or OK,
// a dialog with its OK button; a file dialog takes the next queued choice
// or is cancelled. Records what it met.
class ModalCloser : public QObject {
 public:
  ModalCloser() {
    connect(&timer_, &QTimer::timeout, this, [this] { closeOne(); });
    timer_.start(10);
  }
  QStringList met;
  QStringList fileChoices;

 private:
  void closeOne() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    // One answer a window: the queued answer may not have run yet.
    if (modal == answered_ && ++waits_ < 50) return;
    answered_ = modal;
    waits_ = 0;
    met << QString::fromLatin1(modal->metaObject()->className()) + ": " + modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      met.last() += " - " + box->text().left(160).replace('\n', ' ').replace('\r', ' ');
      QAbstractButton* b = box->button(QMessageBox::Yes);
      if (!b) b = box->button(QMessageBox::Ok);
      if (!b) b = box->defaultButton();
      // Queued: the answer's own boxes and dialogs are met by the next tick.
      if (b) {
        QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
      } else {
        QMetaObject::invokeMethod(box, "done", Qt::QueuedConnection, Q_ARG(int, QMessageBox::Ok));
      }
      return;
    }
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      if (fileChoices.isEmpty()) {
        QMetaObject::invokeMethod(files, "reject", Qt::QueuedConnection);
      } else {
        files->selectFile(fileChoices.takeFirst());
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
      }
      return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        const QString name = b->objectName();
        if (b->isVisible() && b->isEnabled() &&
            (name == "OkButton" || name == "cbOk" || name == "OKButton" ||
             b->text().remove('&') == "OK")) {
          QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
          return;
        }
      }
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      return;
    }
    QMetaObject::invokeMethod(modal, "close", Qt::QueuedConnection);
  }
  QTimer timer_;
  QPointer<QWidget> answered_;
  int waits_ = 0;
};

class ReaderReadOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    g_bActivated = false;
    g_bOccupied = false;
    g_bEcfMode = false;
    g_bEcfHidden = false;
    // Without a printer the print commands write PDF files into the home
    // folder: one of the test's own.
    oldHome_ = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(testsupport::makeScratchDir("home")));
    shell::Hooks() = {};
    shell::InstallProgramHooks();
    folder_ = testsupport::makeScratchDir("archive");
    other_ = testsupport::makeScratchDir("other");
    main_ = makeArchive(folder_);
    otherMain_ = makeArchive(other_);
    ASSERT_FALSE(main_.isEmpty());
    ASSERT_FALSE(otherMain_.isEmpty());
    Registry::SetString(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                        QStringLiteral("Database"), main_);
  }
  void TearDown() override {
    startup_.reset();
    window_.reset();
    shell::Hooks() = {};
    g_bActivated = false;
    qputenv("HOME", oldHome_);
  }
  void start() {
    window_ = std::make_unique<frmMain>();
    startup_ = std::make_unique<shell::MainStartup>(*window_);
    startup_->Create(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    startup_->Activate();
  }
  // Shows folder `id` in the tree and selects the list's row `row` (the
  // list's own item access stays in here).
  void showRow(std::int64_t folderId, int row) {
    folders::MainFolders& f = window_->Folders();
    // With the documents tab: a search command before may have left the
    // results on show.
    f.FoldersLoad(static_cast<std::int32_t>(folderId), 0, true, false);
    folders::ListView* list = f.lvFolders;
    if (row < list->topLevelItemCount()) {
      folders::ListRow* item = list->topLevelItem(row);
      list->scrollToItem(item);
      const QPoint at = list->visualItemRect(item).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    QTest::qWait(20);
  }
  int rowCount() const { return window_->Folders().lvFolders->topLevelItemCount(); }
  static std::int64_t lettersId() {
    return g_dbMain.openRecordset("SELECT ID FROM Folders WHERE Name = 'Letters'")
        .value("ID")
        .toLongLong();
  }

  QString folder_, other_, main_, otherMain_;
  QByteArray oldHome_;
  std::unique_ptr<frmMain> window_;
  std::unique_ptr<shell::MainStartup> startup_;
};

TEST_F(ReaderReadOnly, EveryCommandKeyAndDialogLeavesTheArchiveFolderUnchanged) {
  // Viewing, mailing and showing the recognised text find no program of the
  // machine: they warn instead. The program's settings and component
  // registrations stay in the user's folders.
  TestDesktop desktop(TestDesktop::KeepUserFolders);
  const QMap<QString, QByteArray> before = snapshot(folder_);
  ASSERT_GE(before.size(), 3);  // main database and both sub databases
  ModalCloser closer;
  start();
  ASSERT_EQ(g_sOpenDatabase, main_);
  EXPECT_TRUE(window_->windowTitle().contains("[VIEWER] ")) << window_->windowTitle().toStdString();
  EXPECT_FALSE(g_bReadOnlyDatabase);  // a writable file, opened read-only all the same
  const std::int64_t letters = lettersId();

  // Every document of the folder in turn, each given every command id, and
  // every key of the main window.
  showRow(letters, 0);
  int memosShown = 0;
  const int rows = rowCount();
  ASSERT_GE(rows, 4);
  for (int row = 0; row < rows; ++row) {
    SCOPED_TRACE(row);
    showRow(letters, row);
    for (int id = 1; id <= 34; ++id) {
      if (id == shell::kActionHelpFile) continue;  // an outside viewer, not ours to test
      window_->Dispatch().Action(static_cast<std::int16_t>(id));
      QTest::qWait(5);
      ASSERT_TRUE(window_) << "command " << id;
      showRow(letters, row);
    }
    QWidget* list = window_->Folders().lvFolders;
    list->setFocus();
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Space, Qt::NoModifier},
        {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_O, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Plus, Qt::KeypadModifier},
        {Qt::Key_Minus, Qt::KeypadModifier}, {Qt::Key_E, Qt::ControlModifier},
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Tab, Qt::NoModifier},
    };
    for (const auto& [key, modifiers] : keys) {
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : list;
      QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
      QTest::qWait(5);
    }
    // The page's memo, when it has one, clicked, dragged and typed in.
    showRow(letters, row);
    for (QWidget* memo : window_->findChildren<QWidget*>("VmMemo")) {
      if (!memo->isVisible()) continue;
      ++memosShown;
      const QPoint at = memo->rect().center();
      QTest::mouseClick(memo, Qt::LeftButton, {}, at);
      QTest::mousePress(memo, Qt::LeftButton, {}, QPoint(4, 4));
      QTest::mouseMove(memo, QPoint(30, 30));
      QTest::mouseRelease(memo, Qt::LeftButton, {}, QPoint(30, 30));
      for (QWidget* part : memo->findChildren<QWidget*>()) {
        if (part->isVisible() && part->focusPolicy() != Qt::NoFocus)
          QTest::keyClicks(part, "typed over");
      }
      QTest::keyClicks(memo, "typed over");
    }
    // A drop of the list's selection onto the folder tree.
    QTreeWidget* tree = window_->Folders().tvFolders;
    QMimeData data;
    data.setText(QStringLiteral("1"));
    const QPoint onTree = tree->viewport()->rect().center();
    QDragEnterEvent enter(onTree, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &enter);
    QDropEvent drop(QPointF(onTree), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &drop);
    QTest::qWait(5);
  }
  EXPECT_GE(memosShown, 1);

  // Every enabled menu and pop-up entry, on a document and on the folder.
  for (const bool onFolder : {false, true}) {
    showRow(onFolder ? 0 : letters, 0);
    for (QAction* action : window_->findChildren<QAction*>()) {
      const QString name = action->objectName();
      if (!(name.startsWith("mi") || name.startsWith("pi")) || action->menu() ||
          action->isSeparator() || !action->isEnabled())
        continue;
      // Leaving, the outside help viewer and the other archive come below or not at all.
      if (name == "miExit" || name.startsWith("miMRU") || name == "miOpenDB" ||
          name.contains("Help") || name == "miUpdate")
        continue;
      action->trigger();
      QTest::qWait(5);
    }
  }

  // Another archive and back again, through the Open database command.
  QAction* open = window_->findChild<QAction*>("miOpenDB");
  ASSERT_NE(open, nullptr);
  closer.fileChoices = {otherMain_};
  open->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(g_sOpenDatabase, otherMain_, 30000);
  closer.fileChoices = {main_};
  open->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(g_sOpenDatabase, main_, 30000);

  window_->close();
  startup_.reset();
  window_.reset();
  static_cast<void>(QTest::qWaitFor([] { return !g_dbMain.isOpen(); }, 30000));
  EXPECT_FALSE(g_dbMain.isOpen());

  const QMap<QString, QByteArray> after = snapshot(folder_);
  EXPECT_EQ(after.keys(), before.keys());
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " changed";
  // What the closer met, for a failure's reading.
  for (const QString& m : closer.met) std::printf("met %s\n", qPrintable(m));
}

// Keypad + and - raise and lower the number at the end of the selected
// documents' names only where the archive may be changed: in the reader
// they change no name, in the list or in the archive, and show no box.
TEST_F(ReaderReadOnly, KeypadPlusAndMinusRenumberNothing) {
  const QMap<QString, QByteArray> before = snapshot(folder_);
  start();
  ASSERT_EQ(g_sOpenDatabase, main_);
  const std::int64_t letters = lettersId();
  const auto names = [letters] {
    QStringList all;
    dao::Recordset rs = g_dbMain.openRecordset(
        "SELECT Name FROM Folders WHERE Parent = ?1 ORDER BY ID", {qint64(letters)});
    for (; !rs.eof(); rs.moveNext()) all << rs.value("Name").toString();
    return all;
  };
  showRow(letters, 0);
  folders::ListView* list = window_->Folders().lvFolders;
  int row = 0;
  while (row < rowCount() && !folders::ShiftNumberInName(list->topLevelItem(row)->text(0), 1))
    ++row;
  ASSERT_LT(row, rowCount()) << "no document whose name ends in a number";
  showRow(letters, row);
  folders::ListRow* item = list->currentItem();
  ASSERT_EQ(item, list->topLevelItem(row));
  ASSERT_TRUE(item->isSelected());
  const QString shown = item->text(0);
  const QStringList stored = names();
  ASSERT_TRUE(stored.contains(shown)) << shown.toStdString();

  testsupport::MessageBoxAnswerer answerer;
  for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus}) {
    SCOPED_TRACE(key == Qt::Key_Plus ? "keypad +" : "keypad -");
    list->setFocus();
    QTest::keyClick(list, key, Qt::KeypadModifier);
    QTest::qWait(5);
    EXPECT_EQ(item->text(0), shown);
    EXPECT_EQ(names(), stored);
  }
  for (const auto& box : answerer.boxes()) ADD_FAILURE() << "a box: " << box.text.toStdString();

  window_->close();
  startup_.reset();
  window_.reset();
  static_cast<void>(QTest::qWaitFor([] { return !g_dbMain.isOpen(); }, 30000));
  const QMap<QString, QByteArray> after = snapshot(folder_);
  EXPECT_EQ(after.keys(), before.keys());
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " changed";
}

// The reader shows a document another program (a second connection to the
// archive) then deletes: Export, Print and Mail on its entry say so in the
// search results' words and write nothing, and the entry leaves the list.
TEST_F(ReaderReadOnly, CommandsOnADocumentAnotherProgramDeletedSaySo) {
  start();
  ASSERT_EQ(g_sOpenDatabase, main_);
  const std::int64_t letters = lettersId();
  folders::ListView* list = window_->Folders().lvFolders;
  const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
  const QString out = testsupport::makeScratchDir("export");
  for (const std::int16_t command : {shell::kActionExport, shell::kActionPrint, shell::kActionMail}) {
    SCOPED_TRACE(command);
    showRow(letters, 0);
    int row = 0;
    while (row < rowCount() && !folders::IsPictureKey(folders::KeyOf(list->topLevelItem(row)))) ++row;
    ASSERT_LT(row, rowCount()) << "no picture document left";
    showRow(letters, row);
    const QString key = folders::KeyOf(list->topLevelItem(row));
    {
      dao::Database other = dao::Database::open(
          main_, false, false, archive::connectString(archive::PasswordRole::Version5));
      other.execute("DELETE FROM Folders WHERE ID = ?1", {folders::lvSubstractIDFromKey(key)});
    }
    ModalCloser closer;
    closer.fileChoices << out;
    window_->Dispatch().Action(command);
    ASSERT_EQ(closer.met.size(), 1) << closer.met.join(" | ").toStdString();
    EXPECT_TRUE(closer.met[0].contains("This element no longer exists")) << closer.met[0].toStdString();
    EXPECT_EQ(folders::KeysOf(list).find(key), nullptr);
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(home).entryList({"*.pdf"}, QDir::Files).isEmpty());
    EXPECT_FALSE(g_bOccupied);
  }
}

}  // namespace
