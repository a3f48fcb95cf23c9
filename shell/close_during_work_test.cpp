// The user closes the main window by its title bar's close button while a
// long command works: an import, a scan, text recognition, an export, a
// delete with its progress. The close is kept, not refused: the work runs to
// its end, whole, and then the window closes without any further input.

#include "shell/testing/close_during_work.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "capture/dlg_new_pic.h"
#include "capture/dlg_scan_msg.h"
#include "capture/frm_import.h"
#include "capture/frm_ocr.h"
#include "capture/ocr_engine_start.h"
#include "database/dao_session.h"
#include "database/document_kind.h"
#include "database/session_test_support.h"
#include "database/test_archive.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/message_dialogs.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_holder.h"
#include "platform/ocr/text_pages.h"
#include "platform/ui/kept_close.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/frm_main.h"
#include "shell/main_startup.h"
#include "shell/program_hooks.h"
#include "shell/testing/window_on_archive.h"
#include "testsupport/hang_guard.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/mouse_buttons.h"
#include "testsupport/test_environment.h"
#include "testsupport/virtual_display.h"
#include "viewer/testing/viewer_archive.h"

namespace {

constexpr const char* kTerms = "Payment is due within thirty days of this invoice.";
constexpr int kStatementPages = 12;

// A text page as the store keeps it, for the recognition.
QByteArray textPage(const QString& text) {
  imaging::ImageHolder holder;
  holder.setImage(imaging::ImageBuffer::fromQImage(
      textpages::render(text, 300, 210, 60).convertToFormat(QImage::Format_Grayscale8)));
  QByteArray bytes;
  holder.ImgSaveMemory(bytes, imaging::kFormatPngStore, 8, -2);
  return bytes;
}

// The dialogs the commands show, answered as a user answers them: the open
// dialog with `files` of `filesFolder`, the folder dialog with `folder`, the
// import's form, the scan dialog and its question (separate documents), the
// recognition's dialog.
class DialogAnswers : public QObject {
 public:
  DialogAnswers(QString filesFolder, QString files, QString folder)
      : filesFolder_(std::move(filesFolder)), files_(std::move(files)), folder_(std::move(folder)) {
    connect(&timer_, &QTimer::timeout, this, [this] { answer(); });
    timer_.start(10);
  }

 private:
  void answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || modal == last_) return;
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      last_ = modal;
      if (files->fileMode() == QFileDialog::Directory) {
        files->setDirectory(folder_);
      } else {
        files->setDirectory(filesFolder_);
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(files_);
      }
      QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    } else if (auto* form = qobject_cast<frmImport*>(modal)) {
      last_ = modal;
      QTest::mousePress(form->cmdOk, Qt::LeftButton);
      testsupport::releaseMouseButtons();  // the press hid the form
    } else if (auto* scan = qobject_cast<dlgNewPic*>(modal)) {
      last_ = modal;
      scan->cmbName[1]->setEditText(QStringLiteral("Scanned"));
      scan->OkButton->click();
    } else if (auto* question = qobject_cast<dlgScanMsg*>(modal)) {
      last_ = modal;
      question->optionSavePages[1]->setChecked(true);
      question->cmdOk->click();
    } else if (auto* ocr = qobject_cast<frmOcr*>(modal)) {
      last_ = modal;
      QTest::mouseClick(ocr->cbOk, Qt::LeftButton);
    } else if (auto* halftone = qobject_cast<dlgHalftoneMsg*>(modal)) {
      // Pages in grey or colour stay so: "No to all".
      last_ = modal;
      halftone->cmdAnswer[3]->click();
    }
  }

  QString filesFolder_;
  QString files_;
  QString folder_;
  QPointer<QWidget> last_;
  QTimer timer_;
};

// When the window went: whether the command that worked had returned by
// then and the busy state was over.
class HideWatch : public QObject {
 public:
  HideWatch(QWidget& window, const bool& workReturned) : workReturned_(workReturned) {
    window.installEventFilter(this);
  }
  bool hidden = false;
  bool afterTheWork = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide && !hidden) {
      hidden = true;
      afterTheWork = workReturned_ && !g_bOccupied;
    }
    return false;
  }

 private:
  const bool& workReturned_;
};

// An archive "Letters" with a folder "Inbox" holding a multipage statement
// and a page of text.
class MainWindowClosedDuringWork : public shelltest::WindowOnArchive {
 protected:
  void SetUp() override {
    shelltest::WindowOnArchive::SetUp();
    openArchive(QStringLiteral("Letters.dat"));
    inbox = addRow(QStringLiteral("Inbox"), 0, true);
    sub = makeSub(1);
    QList<qint32> pages;
    for (int k = 1; k <= kStatementPages; ++k) {
      const QString name = k == 1
                               ? QStringLiteral("Statement")
                               : QStringLiteral("Statement - %1").arg(k, 2, 10, QLatin1Char('0'));
      const QVariant kind = k == 1 ? archive::multipageHeadTemplate(name)
                                   : archive::multipageFollowTemplate(pages.value(0));
      const qint32 id = addRow(name, inbox, false, kind, 1);
      g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET PAGE = ?1 WHERE ID = ?2"), {k, id});
      putPicture(sub, id, viewertest::encodePage(850, 1100, 1));
      pages << id;
    }
    statement = pages.value(0);
    terms = addRow(QStringLiteral("Terms"), inbox, false, QVariant(), 1);
    putPicture(sub, terms, textPage(QString::fromLatin1(kTerms)));
    openAtStart();
    const QString ocrKey = QString::fromLatin1(Registry::kSettingsKey) + QStringLiteral("\\Ocr");
    Registry::SetDWORD(HKEY_CURRENT_USER, ocrKey, QStringLiteral("PrimLanguage"), 2);
    Registry::SetDWORD(HKEY_CURRENT_USER, ocrKey, QStringLiteral("AutoOpenDoc"), 0);
    Registry::SetDWORD(HKEY_CURRENT_USER, ocrKey, QStringLiteral("OcrAfterScan"), 1);
    Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "TwainFlags", 8);
    Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "ScannerRes", 0);
    Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "ScannerADF", 1);
    Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "ExportProperties", 0);
  }
  // A window of its own for each case, the last one closed; shown once, by
  // the start-up, after openbox came up.
  void start() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    startup.reset();
    window.reset();
    g_bActivated = false;
    g_bOccupied = false;
    window = std::make_unique<frmMain>();
    startup = std::make_unique<shell::MainStartup>(*window);
    startup->Create(true);
    // Shown once, by the start-up, after openbox came up: it takes it over.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return testsupport::managed(testsupport::xWindowId(*window)); }, 30000))
        << "openbox did not take the window over";
    startup->Activate();
    ASSERT_TRUE(g_bActivated);
  }

  // The Inbox opened and the entries of those names selected, the first
  // shown, the list with the keyboard focus, as clicks leave them.
  void select(const QStringList& names) {
    folders::MainFolders& f = window->Folders();
    f.FoldersLoad(inbox, 0, true, false);
    folders::ListView* list = f.lvFolders;
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      folders::ListRow* item = list->topLevelItem(i);
      if (!names.contains(item->text(0))) continue;
      if (item->text(0) == names.first()) {
        list->setCurrentItem(item);
        f.lvActiveRef_ItemAction(item);
      }
      item->setSelected(true);
    }
    ASSERT_TRUE(testsupport::giveFocus(testsupport::xWindowId(*window)));
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([list] { return QApplication::focusWidget() == list; }, 20000));
  }

  // The archive read through a connection of its own: the program closed it.
  qint64 count(const QString& sql, const QVariantList& params = {}) {
    dao::Database db = dao::Database::open(main_, false, true, storetest::version5());
    dao::Recordset rs = db.openRecordset(sql, params);
    qint64 n = 0;
    for (; !rs.eof(); rs.moveNext()) ++n;
    return n;
  }

  QString sub;
  qint32 inbox = 0;
  qint32 statement = 0;
  qint32 terms = 0;
};

// The child, on a virtual display managed by openbox.
TEST_F(MainWindowClosedDuringWork, DISABLED_TheTitleBarsCloseUnderOpenbox) {
  QProcess wm;
  const shelltest::ManagedDesktop desktop = shelltest::StartManagedDesktop(wm);
  if (desktop.skip) GTEST_SKIP() << desktop.why.toStdString();
  ASSERT_TRUE(desktop.ready) << desktop.why.toStdString();

  // A real multipage TIFF of blank fax pages, and an empty file the import
  // leaves out and names in a box at its end.
  const QString files = testsupport::makeScratchDir("import");
  const QString tiff = files + QStringLiteral("/Pages.tif");
  constexpr int kTiffPages = 16;
  ASSERT_TRUE(shelltest::WriteBlankFaxPages(tiff, kTiffPages));
  const QString empty = files + QStringLiteral("/Empty.txt");
  {
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString exports = testsupport::makeScratchDir("export");

  const auto imported = [this] {
    return count(QStringLiteral("SELECT ID FROM Folders WHERE Parent = ?1 AND Name LIKE 'Pages*'"),
                 {inbox});
  };
  const auto scanned = [this] {
    return count(
        QStringLiteral("SELECT ID FROM Folders WHERE Parent = ?1 AND Name LIKE 'Scanned*'"),
        {inbox});
  };
  const struct Case {
    const char* what;
    const char* progress;                // the work's own window, up while it works
    QStringList selected;                // the entries the command acts on
    QString files;                       // what the open dialog is answered with
    QMessageBox::StandardButton answer;  // to the boxes the work shows, once seen
    int boxes;                           // how many it shows
    std::function<void(frmMain&)> command;
    std::function<void()> whole;
  } cases[] = {
      {"import of a multipage file",
       "frmProgress",
       {},
       QStringLiteral("Pages.tif"),
       QMessageBox::Ok,
       0,
       [](frmMain& w) { w.Dispatch().Action(shell::kActionImport); },
       [&] { EXPECT_EQ(imported(), kTiffPages); }},
      {"import whose left-out file is told in a box at its end",
       "frmProgress",
       {},
       QStringLiteral("\"Pages.tif\" \"Empty.txt\""),
       QMessageBox::Ok,
       1,
       [](frmMain& w) { w.Dispatch().Action(shell::kActionImport); },
       [&] { EXPECT_EQ(imported(), 2 * kTiffPages); }},
      {"scan from the feeder",
       "twainProgress",
       {},
       QString(),
       QMessageBox::Ok,
       0,
       [](frmMain& w) { w.Dispatch().Action(shell::kActionScan); },
       [&] { EXPECT_EQ(scanned(), 10); }},
      {"text recognition",
       "trovocr3Progress",
       {QStringLiteral("Terms")},
       QString(),
       QMessageBox::Ok,
       0,
       [](frmMain& w) { w.Dispatch().Action(shell::kActionOcr); },
       [&] {
         dao::Database db = dao::Database::open(main_, false, true, storetest::version5());
         const QString content =
             db.openRecordset(QStringLiteral("SELECT Content FROM Folders WHERE ID = ?1"), {terms})
                 .value("Content")
                 .toString();
         const textpages::WordScore score =
             textpages::wordsCorrect(QString::fromLatin1(kTerms), content);
         EXPECT_EQ(score.matched, score.total) << content.toStdString();
       }},
      {"export of every page into one file",
       "frmProgress",
       {QStringLiteral("Statement"), QStringLiteral("Terms")},
       exports + QStringLiteral("/Both"),
       QMessageBox::Yes,
       1,
       [](frmMain& w) { w.Dispatch().Action(shell::kActionExport); },
       [&] {
         imaging::ImageHolder written;
         ASSERT_EQ(written.ImgGetFileInfo(exports + QStringLiteral("/Both.tif")), 0);
         EXPECT_EQ(written.ImgFilePageCount(), kStatementPages + 1);
       }},
      {"delete with its progress",
       "frmProgress",
       {QStringLiteral("Statement")},
       QString(),
       QMessageBox::Yes,
       1,
       [](frmMain& w) { w.Dispatch().Action(shell::kActionDelete); },
       [&] {
         EXPECT_EQ(count(QStringLiteral("SELECT ID FROM Folders WHERE ID = ?1 OR Template1 = ?2"),
                         {statement, QStringLiteral("MC%1").arg(statement)}),
                   0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select(c.selected));
    if (QStringLiteral("trovocr3Progress") == QLatin1String(c.progress)) {
      ASSERT_TRUE(QTest::qWaitFor([] { return !capture::ocrEngineStarting(); }, 60000));
      ASSERT_TRUE(g_bOcrAvailable);
    }
    DialogAnswers dialogs(files, c.files, exports);
    testsupport::MessageBoxAnswerer boxes({c.answer},
                                          testsupport::MessageBoxAnswerer::When::OnceShown);
    frmMain* main = window.get();
    shelltest::CloseDuringWork close(*window, [main, &c] {
      return g_bOccupied && !shell::IsMainWindowEnabled(main) && shelltest::WindowShown(c.progress);
    });
    bool returned = false;
    HideWatch hide(*window, returned);
    // The command as the user gives it, from the program's loop; nothing
    // is asked after its own dialogs (a guard against a hang only).
    shelltest::RunProgramLoopUntil(
        [&] {
          c.command(*main);
          returned = true;
        },
        [main] { return main->isHidden(); }, testsupport::hangGuardMs(120000));

    EXPECT_TRUE(close.clicked);
    EXPECT_TRUE(close.arrived) << "the title bar's close did not reach the program";
    EXPECT_TRUE(close.stillWorking) << "the work had ended when the close came";
    EXPECT_TRUE(returned);
    EXPECT_TRUE(window->isHidden()) << "the close was not carried out";
    if (hide.hidden) {
      EXPECT_TRUE(hide.afterTheWork) << "the window went while the work went on";
    }
    EXPECT_FALSE(ui::CloseKept(*window));
    QStringList told;
    for (const testsupport::MessageBoxRecord& box : boxes.boxes()) told << box.text;
    EXPECT_EQ(told.size(), c.boxes) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(g_sOpenDatabase.isEmpty());
    c.whole();
  }
  testsupport::endUnderOpenbox(wm, "closes during work looked at");
}

TEST_F(MainWindowClosedDuringWork, AWindowManagersCloseDuringLongWorkIsCarriedOutOnceItHasEnded) {
  testsupport::expectChildOnVirtualDisplayPassed(
      QStringLiteral("MainWindowClosedDuringWork.DISABLED_TheTitleBarsCloseUnderOpenbox"),
      testsupport::hangGuardMs(280000), "closes during work looked at");
}

}  // namespace
