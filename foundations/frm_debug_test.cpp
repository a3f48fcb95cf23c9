/*
 * Drives the debug window through the log writer, its menu actions and direct calls, then checks
 * the rows, the log file, the stored settings, and the printed and saved output. The fixture gives
 * each test its own log file and settings folder, and takes the window down before the shared
 * settings return. Tests that close, print or save also have to supply what a running program
 * would: a deferred delete, an answer to a warning box, or an answer to a modal dialog.
 */
#include "foundations/frm_debug.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>

#include "foundations/registry.h"
#include "foundations/test_log.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

const QString kDebugKey = QString::fromLatin1(Registry::kSettingsKey) + "\\Debug";

int stored(const char* name) { return Registry::GetDWORD(HKEY_CURRENT_USER, kDebugKey, name); }

// Debug mode with a fresh log file and fresh settings.
class DebugWindow : public testing::Test {
 protected:
  // The settings path must be changed before the window is loaded, because loading already reads
  // and writes the stored place.
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       testsupport::makeScratchDir("dbg-settings"));
    g_bDebugWindow = true;
    g_nLogLevel = 0;
  }
  // Unload comes before the settings path is restored: the destructor stores the place, which
  // would otherwise land in the shared settings. The log_ member outlives this call, so the file
  // is still there for the window.
  void TearDown() override {
    frmDebug::Unload();
    g_bDebugWindow = false;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, testsupport::settingsDir());
  }
  // Returns once the window is exposed, so IsLogVisible() answers true for the lines written next.
  frmDebug* shown() {
    frmDebug* w = frmDebug::Load();
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return w;
  }
  // The last CR LF is cut off before splitting, or the list would end in an empty entry: "AB\r\n"
  // becomes "AB" and then one line.
  QStringList fileLines() const {
    QString text = log_.text();
    EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n"));
    text.chop(2);
    return text.isEmpty() ? QStringList() : text.split("\r\n");
  }
  TestLog log_{0};
};

// "A" and "B" share a row that keeps the colour of "A", the error line. "unfinished" gets a row of
// its own but no line in the file, because nothing ends it.
TEST_F(DebugWindow, LinesTakeTheirFirstColourAndFinishedLinesReachTheFile) {
  frmDebug* w = shown();
  User::WriteLog("A", false, LOG_ERROR);
  EXPECT_TRUE(fileLines().isEmpty());  // not finished yet
  User::WriteLog("B", true, LOG_INFO);
  User::WriteLog("unfinished", false, LOG_TIMING);
  ASSERT_EQ(w->lvDebug->topLevelItemCount(), 2);
  EXPECT_EQ(w->lvDebug->topLevelItem(0)->text(0), "AB");
  EXPECT_EQ(w->lvDebug->topLevelItem(0)->foreground(0).color(), QColor(255, 0, 0));
  EXPECT_EQ(w->lvDebug->topLevelItem(1)->foreground(0).color(), QColor(255, 0, 255));
  EXPECT_EQ(w->lvDebug->headerItem()->text(0), "Debug");
  EXPECT_EQ(fileLines(), QStringList({"AB"}));
}

// Clearing sets the remembered widest text back to 0 but leaves the column, so the narrow "x"
// afterwards must not shrink it.
TEST_F(DebugWindow, ColumnWidensAndNeverNarrows) {
  frmDebug* w = shown();
  const QString wide(120, 'W');
  User::WriteLog("short", true, LOG_INFO);
  User::WriteLog(wide, true, LOG_INFO);
  const double widest = QFontMetricsF(w->lvDebug->font()).horizontalAdvance(wide);
  EXPECT_EQ(w->lvDebug->columnWidth(0), int(std::ceil(1.1 * widest)));
  w->miClear->trigger();
  EXPECT_EQ(w->lvDebug->topLevelItemCount(), 0);
  EXPECT_TRUE(log_.text().isEmpty());  // the file on disk is emptied too
  User::WriteLog("x", true, LOG_INFO);
  EXPECT_EQ(w->lvDebug->columnWidth(0), int(std::ceil(1.1 * widest)));
}

TEST_F(DebugWindow, AfterCloseLinesAreDroppedForTheRun) {
  frmDebug* w = shown();
  User::WriteLog("before", true, LOG_INFO);
  w->resize(333, 222);
  w->miClose->trigger();
  // Closing only schedules the deletion. No event loop runs here, so the deferred delete is
  // delivered by hand; until then the window would still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmDebug::Instance(), nullptr);
  User::WriteLog("after", true, LOG_INFO);
  EXPECT_EQ(fileLines(), QStringList({"before"}));
  // The place was stored on closing.
  EXPECT_EQ(stored("Height") - stored("Width"), 222 - 333);
}

TEST_F(DebugWindow, PlaceIsStoredAndFittedToTheScreen) {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  {
    // The values are read before Unload, so they show that loading alone already stores them.
    frmDebug* w = frmDebug::Load();  // first use: the design size is stored
    EXPECT_EQ(stored("Width"), w->frameGeometry().width());
    EXPECT_EQ(stored("TopMost"), 0);
    frmDebug::Unload();
  }
  struct Case {
    const char* name;
    int width, height, left, top;
    QRect expected;
    int storedTop;
  };
  // On a screen 768 high, top 718 with height 200 would end at 918, so the top becomes 568. The
  // left edge is not corrected, even beyond the screen. Sizes are cut to the screen at the upper
  // end and raised to 1 at the lower end.
  const Case cases[] = {
      {"fits", 300, 200, 10, 20, QRect(10, 20, 300, 200), 20},
      {"bottom below the screen", 300, 200, 10, screen.height() - 50,
       QRect(10, screen.height() - 200, 300, 200), screen.height() - 200},
      {"left beyond the screen stays", 300, 200, screen.width() + 500, 0,
       QRect(screen.width() + 500, 0, 300, 200), 0},
      {"huge size is cut", 2000000000, 2000000000, 0, 0,
       QRect(0, 0, screen.width(), screen.height()), 0},
      {"negative size", -40, -40, -5, -5, QRect(-5, -5, 1, 1), -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Registry::SetDWORD(HKEY_CURRENT_USER, kDebugKey, "Width", c.width);
    Registry::SetDWORD(HKEY_CURRENT_USER, kDebugKey, "Height", c.height);
    Registry::SetDWORD(HKEY_CURRENT_USER, kDebugKey, "Left", c.left);
    Registry::SetDWORD(HKEY_CURRENT_USER, kDebugKey, "Top", c.top);
    frmDebug* w = frmDebug::Load();
    EXPECT_EQ(w->frameGeometry().topLeft(), c.expected.topLeft());
    // The window's own minimum size may exceed the 1 by 1 expected for the negative case.
    EXPECT_EQ(w->size(), c.expected.size().expandedTo(w->minimumSize()));
    // Checked while the window is still loaded: the corrected top has been written back by
    // loading, while the left value stays as given.
    EXPECT_EQ(stored("Top"), c.storedTop);
    EXPECT_EQ(stored("Left"), c.left);
    // Without this the next Load would return the same window and never read the next case's
    // values.
    frmDebug::Unload();
  }
  // Texts where numbers belong, and over-long texts, still give a window on the screen.
  Registry::SetString(HKEY_CURRENT_USER, kDebugKey, "Width", "wide");
  Registry::SetString(HKEY_CURRENT_USER, kDebugKey, "Height", QString(1023, 'h'));
  frmDebug* w = frmDebug::Load();
  EXPECT_LE(w->frameGeometry().width(), screen.width());
  EXPECT_LE(w->frameGeometry().height(), screen.height());
}

TEST_F(DebugWindow, StayOnTopIsWrittenOnlyByItsCommand) {
  Registry::SetDWORD(HKEY_CURRENT_USER, kDebugKey, "TopMost", 1);
  frmDebug* w = shown();
  EXPECT_TRUE(w->miOnTop->isChecked());
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  w->miOnTop->trigger();
  EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(stored("TopMost"), 0);
  // 7 is a marker: the command stores a bool, so finding 7 after Unload shows that unloading wrote
  // nothing.
  Registry::SetDWORD(HKEY_CURRENT_USER, kDebugKey, "TopMost", 7);
  frmDebug::Unload();
  EXPECT_EQ(stored("TopMost"), 7);  // unloading leaves it alone
}

TEST_F(DebugWindow, PrintsEveryRowAsALine) {
  shown();
  User::WriteLog("First line", true, LOG_INFO);
  User::WriteLog("Zweite Zeile \"äöü\"", true, LOG_ERROR);
  // Enough rows to run past one page. "row 119" is the last of them, so finding it shows that
  // nothing was lost after the page break.
  for (int i = 0; i < 120; ++i) User::WriteLog(QString("row %1").arg(i), true, LOG_INFO);
  const QString pdf = testsupport::makeScratchDir("print") + "/log.pdf";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(frmDebug::Instance()->PrintTo(printer));
  QProcess text;
  // The "-" sends the extracted text to standard output, where it is read back.
  text.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString printed = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(printed.contains("First line"));
  EXPECT_TRUE(printed.contains("Zweite Zeile \"äöü\""));
  EXPECT_TRUE(printed.contains("row 119"));
  QProcess info;
  info.start("pdfinfo", {pdf});
  ASSERT_TRUE(info.waitForFinished(20000));
  // The pattern requires a line end after the 1, so a count such as 10 is not taken for a single
  // page.
  EXPECT_FALSE(QString::fromUtf8(info.readAllStandardOutput())
                   .contains(QRegularExpression("Pages:\\s+1\\n")));
}

TEST_F(DebugWindow, AFailedPrintShowsTheWarning) {
  shown();
  User::WriteLog("line", true, LOG_INFO);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  // The folder does not exist, so the painter cannot begin and PrintTo takes its failure path.
  printer.setOutputFileName(testsupport::makeScratchDir("print") + "/no such folder/log.pdf");
  // Must exist before PrintTo, which shows the box during the call.
  testsupport::MessageBoxAnswerer answerer;
  EXPECT_FALSE(frmDebug::Instance()->PrintTo(printer));
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].title, "Error...");
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(answerer.boxes()[0].text.startsWith(
      "Failed to print contents, make sure printer is correctly installed.\r\n"));
  EXPECT_TRUE(answerer.boxes()[0].text.endsWith("482"));
  EXPECT_EQ(frmDebug::Instance()->lvDebug->topLevelItemCount(), 1);
}

TEST_F(DebugWindow, PrintCommandWithoutAPrinterWarns) {
  // With a printer installed the command would really print, and no warning would come.
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer is installed here";
  shown();
  testsupport::MessageBoxAnswerer answerer;
  frmDebug::Instance()->miPrint->trigger();
  EXPECT_EQ(answerer.boxes().size(), 1);
}

// Answers the window's save dialog with `path`.
void answerSave(const QString& path) {
  // exec() blocks inside the save command, so the answer is queued first and runs in the dialog's
  // own event loop. Call this before triggering the command.
  QTimer::singleShot(0, [path] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
        EXPECT_EQ(d->windowTitle(), "Save...");
        EXPECT_EQ(d->selectedNameFilter(), "Textfiles (*.txt)");
        // Finding the field by name works because saveAs asks for Qt's own dialog instead of the
        // native one.
        d->findChild<QLineEdit*>("fileNameEdit")->setText(path);
        // accept is protected in QFileDialog, so it is called through the meta-object.
        QMetaObject::invokeMethod(d, "accept");
        return;
      }
    }
    ADD_FAILURE() << "no save dialog";
  });
}

TEST_F(DebugWindow, SaveAsWritesEveryRow) {
  frmDebug* w = shown();
  User::WriteLog("one", true, LOG_INFO);
  // Left unfinished on purpose: it is missing from the log file, yet saving takes the rows from
  // the list and ends this one with CR LF too.
  User::WriteLog("two ü", false, LOG_INFO);
  const QString folder = testsupport::makeScratchDir("save");
  answerSave(folder + "/log.txt");
  w->miSave->trigger();
  QFile saved(folder + "/log.txt");
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(saved.readAll()), "one\r\ntwo ü\r\n");
  // A folder that cannot take the file: nothing happens, nothing is shown.
  EXPECT_FALSE(w->SaveTo(folder + "/missing/log.txt"));
  EXPECT_FALSE(w->SaveTo(folder));
}

}  // namespace
