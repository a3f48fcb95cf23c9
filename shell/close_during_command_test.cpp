// In command mode with the window shown, the user closes the window by its
// title bar while a client's command works (an import). The close is kept;
// once the command has ended and its client has its reply, it is decided as
// any close of the user then: carried out when the client allows the user to
// close, refused when it does not, and, with a client's question waiting,
// taken as the answer 3 to it while the window stays open.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <QWidget>
#include <memory>

#include "commandserver/ecf_state.h"
#include "database/session_test_support.h"
#include "foundations/program_state/program_globals.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/kept_close.h"
#include "shell/dispatch/wait_state.h"
#include "shell/frm_main.h"
#include "shell/testing/close_during_work.h"
#include "shell/testing/command_mode_window.h"
#include "testsupport/hang_guard.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"
#include "testsupport/virtual_display.h"

namespace {

class CloseDuringACommand : public ::testing::Test {
 protected:
  // A new archive is made through the conversion component.
  void SetUp() override { sessiontest::registerComponent(); }
};

// The child, on a virtual display managed by openbox.
TEST_F(CloseDuringACommand, DISABLED_TheTitleBarsCloseUnderOpenbox) {
  QProcess wm;
  const shelltest::ManagedDesktop desktop = shelltest::StartManagedDesktop(wm);
  if (desktop.skip) GTEST_SKIP() << desktop.why.toStdString();
  ASSERT_TRUE(desktop.ready) << desktop.why.toStdString();

  const QString dir = testsupport::makeScratchDir("closecommand");
  const QString pages = dir + QStringLiteral("/Pages.tif");
  constexpr int kPages = 16;
  ASSERT_TRUE(shelltest::WriteBlankFaxPages(pages, kPages));

  const struct Case {
    const char* what;
    const char* allow;  // ALLOWUSERCLOSE's argument
    bool question;      // another client's question waits for the user
    bool closes;
  } cases[] = {
      {"the client allows the user's close", "1", false, true},
      {"the client does not allow it", "0", false, false},
      {"allowed, with a client's question waiting", "1", true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shelltest::CommandModeWindow program;
    ASSERT_NO_FATAL_FAILURE(program.start());
    frmMain& window = program.window();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return testsupport::managed(testsupport::xWindowId(window)); }, 30000))
        << "openbox did not take the window over";
    std::unique_ptr<testsupport::TestChild> question;
    if (c.question) {
      question = std::make_unique<testsupport::TestChild>(
          QStringLiteral("ecfclient"),
          QStringList{QStringLiteral("--timeout"), QStringLiteral("240000"),
                      QStringLiteral("[906]")});
      ASSERT_TRUE(question->started());
      ASSERT_TRUE(shelltest::RunProgramLoopUntil(
          {}, [] { return g_bEcfWaitState; }, 60000));
    }
    // Whether the question still waited once the close had come: it is
    // answered when the close is decided, after the command.
    bool questionWaitedThen = false;
    shelltest::CloseDuringWork close(
        window, [] { return g_bEcfBusy && shelltest::WindowShown("frmProgress"); },
        [&] { questionWaitedThen = g_bEcfWaitState; });
    const QString archive = dir + QStringLiteral("/Client%1.dat").arg(++n);
    testsupport::TestChild client(QStringLiteral("ecfclient"),
                                  {QStringLiteral("--timeout"), QStringLiteral("240000"),
                                   QStringLiteral("[8](%1)").arg(archive),
                                   QStringLiteral("[68](%1)").arg(QString::fromLatin1(c.allow)),
                                   QStringLiteral("[43](\\Inbox\\)(%1)").arg(pages)});
    ASSERT_TRUE(client.started());
    // Until both clients have their answers and the kept close was decided
    // (a guard against a hang only).
    shelltest::RunProgramLoopUntil(
        {},
        [&] {
          return client.process().state() == QProcess::NotRunning &&
                 (!question || question->process().state() == QProcess::NotRunning) &&
                 close.arrived && !ui::CloseKept(window);
        },
        testsupport::hangGuardMs(120000));
    ASSERT_TRUE(client.waitFinished(1000));

    EXPECT_TRUE(close.clicked);
    EXPECT_TRUE(close.arrived) << "the title bar's close did not reach the program";
    EXPECT_TRUE(close.stillWorking) << "the command had ended when the close came";
    const QStringList replies = client.lines();
    ASSERT_EQ(replies.size(), 3) << replies.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(replies[0], QStringLiteral("<BOOL>1"));
    EXPECT_EQ(replies[1], QStringLiteral("<BOOL>1"));
    EXPECT_TRUE(replies[2].startsWith(QStringLiteral("<NUM>"))) << replies[2].toStdString();
    EXPECT_GT(replies[2].mid(5).toInt(), 0) << replies[2].toStdString();
    {
      dao::Database db = dao::Database::open(archive, false, true, sessiontest::v5());
      dao::Recordset rs =
          db.openRecordset(QStringLiteral("SELECT ID FROM Folders WHERE Name LIKE 'Pages*'"));
      int filed = 0;
      for (; !rs.eof(); rs.moveNext()) ++filed;
      EXPECT_EQ(filed, kPages) << "the import did not end whole";
    }
    EXPECT_FALSE(ui::CloseKept(window));
    EXPECT_EQ(window.isHidden(), c.closes);
    if (question) {
      EXPECT_TRUE(questionWaitedThen) << "the question was answered while the command worked";
      ASSERT_TRUE(question->waitFinished(1000));
      EXPECT_EQ(question->lines(), QStringList{QStringLiteral("<NUM>3")});
      EXPECT_FALSE(g_bEcfWaitState);
    }
  }
  testsupport::endUnderOpenbox(wm, "closes during commands looked at");
}

TEST_F(CloseDuringACommand, TheUsersCloseIsDecidedOnceTheClientsCommandHasEnded) {
  testsupport::expectChildOnVirtualDisplayPassed(
      QStringLiteral("CloseDuringACommand.DISABLED_TheTitleBarsCloseUnderOpenbox"),
      testsupport::hangGuardMs(280000), "closes during commands looked at");
}

}  // namespace
