// The server's timer with the real channel library and a real client in
// another process: a free program takes each command as it arrives, without
// waiting for a tick; commands wait while the program is busy and then run
// in order, one reply each, also when a connect request came meanwhile.

#include "commandserver/ecf_server_core.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "commandserver/ecf_host.h"
#include "commandserver/ecf_server_start.h"
#include "commandserver/ecf_state.h"
#include "foundations/program_state/occupied.h"
#include "platform/winmsg/winmsg.h"
#include "testsupport/pump_until.h"
#include "testsupport/test_child.h"

namespace {

using testsupport::pumpUntil;

// The timer ticks in the Qt event loop: the child's end is awaited with it
// running.
bool finished(testsupport::TestChild& child, int ms = 15000);

class EcfServerCore : public ::testing::Test {
 protected:
  void TearDown() override {
    ECF::Server().Timer().setInterval(50);
    g_bOccupied = false;
    g_bEcfErrorMessages = false;
    g_bEcfAllowUserClose = true;
    ECF::SetHost(savedHost_);
    ECF::SetEndRequestedCheck(nullptr);
  }

 private:
  ECF::Host savedHost_ = ECF::CurrentHost();
};

bool finished(testsupport::TestChild& child, int ms) {
  if (!pumpUntil([&] { return child.process().state() == QProcess::NotRunning; }, ms)) return false;
  return child.waitFinished(1000);
}

TEST_F(EcfServerCore, ACommandWaitingAtAGrantRunsWithoutAnotherCallback) {
  ASSERT_TRUE(ECF::StartServer());
  g_bOccupied = true;  // the program is busy: the command waits
  testsupport::TestChild client("ecfclient", {"--timeout", "15000", "[60]", "[75]", "[59](on)"});
  ASSERT_TRUE(client.started());
  ASSERT_TRUE(pumpUntil([] { return g_nEcfPendingCommands == 1; }));
  EXPECT_TRUE(ECF::Server().Timer().isActive());

  // A connect request while it waits: its tick grants, and the timer goes
  // on for the command.
  ECF::Server().Callback(0);
  ASSERT_TRUE(pumpUntil([] { return !g_bEcfConnectRequest; }));
  EXPECT_TRUE(ECF::Server().Timer().isActive());
  EXPECT_EQ(g_nEcfPendingCommands, 1);

  g_bOccupied = false;
  ASSERT_TRUE(finished(client));
  EXPECT_EQ(client.lines(), (QStringList{"<NUM>1", "<STR>", "<BOOL>1"}));
  EXPECT_EQ(g_nEcfPendingCommands, 0);
  EXPECT_TRUE(g_bEcfErrorMessages);
  ASSERT_TRUE(pumpUntil([] { return !ECF::Server().Timer().isActive(); }, 1000));
}

TEST_F(EcfServerCore, FailuresAreAnsweredOnceWithTheirCode) {
  ASSERT_TRUE(ECF::StartServer());
  testsupport::TestChild client(
      "ecfclient", {"--timeout", "15000", "[99]", "[5]", "[5](abc)", "[59](off)", "[68](0)"});
  ASSERT_TRUE(client.started());
  ASSERT_TRUE(finished(client));
  // No archive: every id outside the global group is 13.
  EXPECT_EQ(client.lines(), (QStringList{"<ERR>13", "<ERR>8", "<ERR>7", "<BOOL>1", "<BOOL>1"}));
  EXPECT_FALSE(g_bEcfAllowUserClose);
}

// The ticks of the server's timer, counted while the test runs.
class TickCounter {
 public:
  TickCounter()
      : connection_(QObject::connect(&ECF::Server().Timer(), &QTimer::timeout, [this] { ++ticks_; })) {}
  ~TickCounter() { QObject::disconnect(connection_); }
  int ticks() const { return ticks_; }

 private:
  int ticks_ = 0;
  QMetaObject::Connection connection_;
};

TEST_F(EcfServerCore, AFreeProgramAnswersWithoutWaitingForATick) {
  ASSERT_TRUE(ECF::StartServer());
  // A tick a day away: the grant and every command must come without it.
  ECF::Server().Timer().setInterval(24 * 3600 * 1000);
  TickCounter counter;
  testsupport::TestChild client("ecfclient", {"--timeout", "15000", "--grant-timeout", "15000",
                                              "[60]", "[75]", "[59](on)", "[59](off)"});
  ASSERT_TRUE(client.started());
  ASSERT_TRUE(finished(client));
  EXPECT_EQ(client.lines(), (QStringList{"<NUM>1", "<STR>", "<BOOL>1", "<BOOL>1"}));
  EXPECT_EQ(counter.ticks(), 0);
  EXPECT_EQ(g_nEcfPendingCommands, 0);
  EXPECT_FALSE(g_bEcfErrorMessages);
  EXPECT_FALSE(ECF::Server().Timer().isActive());
}

TEST_F(EcfServerCore, ACommandWaitsWhileTheProgramIsBusyOrAModalWindowIsUp) {
  enum class Hold { kOccupied, kModalDialog };
  for (const Hold hold : {Hold::kOccupied, Hold::kModalDialog}) {
    SCOPED_TRACE(hold == Hold::kOccupied ? "busy state" : "modal dialog");
    ASSERT_TRUE(ECF::StartServer());
    std::unique_ptr<QDialog> dialog;
    if (hold == Hold::kOccupied) {
      g_bOccupied = true;
    } else {
      dialog = std::make_unique<QDialog>();
      dialog->setModal(true);
      dialog->show();
      ASSERT_TRUE(pumpUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    }
    testsupport::TestChild client("ecfclient", {"--timeout", "15000", "[60]", "[75]"});
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(pumpUntil([] { return g_nEcfPendingCommands == 1; }));
    // The tick posted on arrival and two of the timer's have come and gone
    // with the command still waiting, unanswered.
    TickCounter counter;
    ASSERT_TRUE(pumpUntil([&] { return counter.ticks() >= 2; }));
    EXPECT_EQ(g_nEcfPendingCommands, 1);
    EXPECT_TRUE(client.running());
    EXPECT_TRUE(client.lines().isEmpty());

    g_bOccupied = false;
    dialog.reset();
    ASSERT_TRUE(finished(client));
    EXPECT_EQ(client.lines(), (QStringList{"<NUM>1", "<STR>"}));
    EXPECT_EQ(g_nEcfPendingCommands, 0);
  }
}

TEST_F(EcfServerCore, ACommandArrivingDuringAnotherWaitsForItsEnd) {
  ASSERT_TRUE(ECF::StartServer());
  // ABOUT's box stays up, with the event loop running, until the next
  // command's tick hides it.
  QStringList events;
  bool aboutUp = false;
  ECF::Host host = ECF::CurrentHost();
  host.ShowAbout = [&] {
    aboutUp = true;
    events << "about shown";
    pumpUntil([&] { return !aboutUp; }, 15000);
    events << QStringLiteral("about ended with %1 waiting").arg(g_nEcfPendingCommands);
  };
  host.HideAbout = [&] {
    if (!aboutUp) return;
    aboutUp = false;
    events << QStringLiteral("hidden with %1 waiting, %2").arg(g_nEcfPendingCommands).arg(g_bEcfBusy ? "busy" : "free");
  };
  ECF::SetHost(host);
  testsupport::TestChild client("ecfclient", {"--no-reply", "[6]", "[60]"});
  ASSERT_TRUE(client.started());
  ASSERT_TRUE(finished(client));
  ASSERT_TRUE(pumpUntil([] { return g_nEcfPendingCommands == 0 && !g_bEcfBusy; }));
  events << "all taken";
  EXPECT_EQ(events, (QStringList{"about shown", "hidden with 1 waiting, busy", "about ended with 1 waiting",
                                  "all taken"}));
}

// Once a command's reply leaves, the command is done for its client: what
// it still does counts as idle for a termination signal that comes now.
// A signal that came while the command worked, before its reply, keeps it
// at work to its end, whenever the program takes the signal up.
TEST_F(EcfServerCore, AReplyEndsTheCommandsWorkUnlessASignalCameBeforeIt) {
  static bool signalCame = false;
  ECF::SetEndRequestedCheck([] { return signalCame; });
  for (const bool duringWork : {false, true}) {
    SCOPED_TRACE(duringWork ? "a signal while the command works" : "no signal yet");
    ASSERT_TRUE(ECF::StartServer());
    signalCame = false;
    std::optional<bool> idleAfterReply;
    ECF::Host host = ECF::CurrentHost();
    // Asked as the command starts; the command's first event processing
    // comes after its reply.
    host.HideAbout = [&] {
      if (!g_bEcfBusy) return;
      signalCame = duringWork;
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            if (g_bEcfBusy) idleAfterReply = g_bEcfReplied;
          },
          Qt::QueuedConnection);
    };
    ECF::SetHost(host);
    testsupport::TestChild client("ecfclient", {"--timeout", "15000", "[60]"});
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(finished(client));
    EXPECT_EQ(client.lines(), QStringList{"<NUM>1"});
    EXPECT_EQ(idleAfterReply, std::optional<bool>(!duringWork));
  }
  signalCame = false;
}

}  // namespace
