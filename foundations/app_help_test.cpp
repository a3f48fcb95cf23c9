#include "foundations/app_help.h"
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include "foundations/test_desktop.h"
#include "foundations/test_hang_guard.h"
#include "foundations/test_log.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundations/log_writer.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

class Help : public testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::makeScratchDir("help"); }
  void TearDown() override {
    g_bEcfMode = false;
    g_sHelpFile.clear();
    ui::SetApplicationTitle(QString());
  }
  void makeFile(const QString& name) {
    QFile f(dir_ + '/' + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body>help</body></html>\n");
  }
  TestLog log_;
  QString dir_;
};

// The page goes to the program the desktop associates with HTML pages; only
// a program that really starts counts, else the user is told and the log
// keeps it.
TEST_F(Help, ThePageReachesItsProgramOrTheUserIsTold) {
  // The box is titled with the application's title the caption set.
  ui::SetApplicationTitle(QStringLiteral("Sortavo 5.0.4 by Velmora"));
  QDir(dir_).mkdir("Help");
  makeFile("Help/index.htm");
  makeFile("Help/settings.htm");
  makeFile("outside.htm");
  enum Program { NoProgram, Browser, MissingProgram, BrokenProgram, ListsThatNeverEnd };
  const struct {
    const char* what;
    Program program;
    const char* helpFile;
    const char* topic;
    const char* page;  // what the browser gets; none: the failure box
  } cases[] = {
      {"no program for HTML pages", NoProgram, "Help/index.htm", "settings.htm", nullptr},
      {"a browser", Browser, "Help/index.htm", "settings.htm", "Help/settings.htm"},
      {"a topic without its page", Browser, "Help/index.htm", "nothing.htm", "Help/index.htm"},
      {"a topic outside the help", Browser, "Help/index.htm", "../outside.htm", "Help/index.htm"},
      {"a topic of dots", Browser, "Help/index.htm", "..", "Help/index.htm"},
      {"a missing help file", Browser, "Help/missing.htm", "nothing.htm", nullptr},
      {"a browser whose program is gone", MissingProgram, "Help/index.htm", "settings.htm", nullptr},
      {"a browser that cannot start", BrokenProgram, "Help/index.htm", "settings.htm", nullptr},
      {"lists and an entry that are pipes or /dev/zero", ListsThatNeverEnd, "Help/index.htm",
       "settings.htm", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDesktop desktop;
    QString program = desktop.recorder("browser");
    if (c.program == MissingProgram) program = dir_ + "/gone/browser";
    if (c.program == BrokenProgram) {
      // Executable, but its interpreter does not exist.
      program = desktop.program("broken", "#!/nonexistent/sh\nexit 0\n");
    }
    if (c.program == ListsThatNeverEnd) {
      desktop.pipe(TestDesktop::UserConfig, "mimeapps.list");
      desktop.pipe(TestDesktop::SystemApplications, "defaults.list");
      desktop.pipe(TestDesktop::SystemApplications, "mimeinfo.cache");
      desktop.link(TestDesktop::UserApplications, "browser.desktop", "/dev/zero");
    } else if (c.program != NoProgram) {
      // Associated only by its entry, as a distribution installs a browser.
      desktop.write(TestDesktop::SystemApplications, "test-browser.desktop",
                    TestDesktop::entry("Browser", program.toUtf8() + " --page %u", "text/html;"));
      desktop.write(TestDesktop::SystemApplications, "mimeinfo.cache",
                    "[MIME Cache]\ntext/html=test-browser.desktop;\n");
    }
    g_sHelpFile = dir_ + '/' + c.helpFile;
    g_sPendingLogText.clear();
    testsupport::MessageBoxAnswerer answerer;
    {
      HangGuard guard("the help");
      AppHelp::ShowHelp(nullptr, c.topic);
    }
    if (c.page) {
      EXPECT_TRUE(answerer.boxes().isEmpty());
      EXPECT_EQ(g_sPendingLogText, "");
      EXPECT_EQ(desktop.recorded("browser"), (QStringList{"--page", dir_ + '/' + c.page}));
      continue;
    }
    ASSERT_EQ(answerer.boxes().size(), 1);
    const auto& box = answerer.boxes()[0];
    EXPECT_EQ(box.text, "Unable to display help!");
    EXPECT_EQ(box.title, "Sortavo 5.0.4 by Velmora");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    // The log line is left open for the next text.
    EXPECT_EQ(g_sPendingLogText, "Unable to display help: 0");
  }
}

// A program folder whose name holds shell syntax: a browser started through
// a shell gets the page's path as it is, and nothing in the name runs.
TEST_F(Help, AFolderNameHoldingShellSyntaxReachesTheBrowserAsData) {
  const QString canary = dir_ + "/canary";
  const QString folder = dir_ + "/x$(touch " + canary + ") `touch " + canary + "`;";
  ASSERT_TRUE(QDir().mkpath(folder + "/Help"));
  QFile page(folder + "/Help/index.htm");
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<html><body>help</body></html>\n");
  page.close();
  TestDesktop desktop;
  const QString browser = desktop.recorder("browser");
  desktop.write(TestDesktop::SystemApplications, "test-browser.desktop",
                TestDesktop::entry("Browser", "sh -c \"" + browser.toUtf8() + " --page %u\"",
                                   "text/html;"));
  desktop.write(TestDesktop::SystemApplications, "mimeinfo.cache",
                "[MIME Cache]\ntext/html=test-browser.desktop;\n");
  g_sHelpFile = folder + "/Help/index.htm";
  testsupport::MessageBoxAnswerer answerer;
  AppHelp::ShowHelp(nullptr, "index.htm");
  // A substitution in the name would have run before the browser started.
  EXPECT_EQ(desktop.recorded("browser"), (QStringList{"--page", g_sHelpFile}));
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(canary));
}

TEST_F(Help, CommandModeShowsNothing) {
  g_bEcfMode = true;
  g_sHelpFile = dir_ + "/Help/missing.chm";
  testsupport::MessageBoxAnswerer answerer;
  AppHelp::ShowHelp(nullptr, "settings.htm");
  QApplication::processEvents();
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_EQ(g_sPendingLogText, "");
}

}  // namespace
