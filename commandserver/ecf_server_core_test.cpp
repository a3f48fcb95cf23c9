// The server's timer with the real channel library and a real client in
// another process: commands wait while the program is busy and then run in
// order, one reply each, also when a connect request came meanwhile.

#include "commandserver/ecf_server_core.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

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
    g_bOccupied = false;
    g_bEcfErrorMessages = false;
    g_bEcfAllowUserClose = true;
  }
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

}  // namespace
