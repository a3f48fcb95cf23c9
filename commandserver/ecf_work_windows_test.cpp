// What command mode permits the windows that report work: a hidden program
// shows none, and a client's command takes no focus while it runs.

#include "commandserver/ecf_work_windows.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <optional>

#include "commandserver/ecf_host.h"
#include "commandserver/ecf_server_core.h"
#include "commandserver/ecf_server_start.h"
#include "commandserver/ecf_state.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/pump_until.h"
#include "testsupport/test_child.h"

namespace {

class EcfWorkWindows : public ::testing::Test {
 protected:
  void TearDown() override {
    g_bEcfMode = false;
    g_bEcfHidden = false;
    g_bEcfBusy = false;
    ui::SetWorkWindowRule({});
    ECF::SetHost(savedHost_);
  }

 private:
  ECF::Host savedHost_ = ECF::CurrentHost();
};

TEST_F(EcfWorkWindows, HiddenShowsNoneAndAClientsCommandTakesNoFocus) {
  const struct {
    bool mode, hidden, busy;
    bool appear, takeFocus;
  } cases[] = {
      {false, false, false, true, true},  // normal use
      {false, true, false, true, true},   // "hidden" without "ecf" starts normally
      {true, false, false, true, true},   // the user's own work in the shown window
      {true, false, true, true, false},   // a client's command in the shown window
      {true, true, false, false, false},  // hidden: nothing appears
      {true, true, true, false, false},
  };
  ECF::InstallWorkWindowRule();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ecf " << c.mode << ", hidden " << c.hidden << ", busy " << c.busy);
    g_bEcfMode = c.mode;
    g_bEcfHidden = c.hidden;
    g_bEcfBusy = c.busy;
    const ui::WorkWindowPermission permitted = ui::WorkWindowsPermitted();
    EXPECT_EQ(permitted.appear, c.appear);
    EXPECT_EQ(permitted.takeFocus, c.takeFocus);
  }
}

// A real client's command, run by the server's timer: while it runs the
// program may take no focus; before and after it may.
TEST_F(EcfWorkWindows, WhileAClientsCommandRunsTheProgramTakesNoFocus) {
  g_bEcfMode = true;
  ECF::InstallWorkWindowRule();
  std::optional<bool> focusDuringCommand;
  ECF::Host host = ECF::CurrentHost();
  host.Minimize = [&] { focusDuringCommand = ui::MayTakeFocus(); };
  ECF::SetHost(std::move(host));
  ASSERT_TRUE(ECF::StartServer());
  EXPECT_TRUE(ui::MayTakeFocus());
  testsupport::TestChild client("ecfclient", {"--timeout", "15000", "--no-reply", "[1]"});
  ASSERT_TRUE(client.started());
  ASSERT_TRUE(testsupport::pumpUntil([&] { return focusDuringCommand.has_value(); }));
  EXPECT_FALSE(*focusDuringCommand);
  ASSERT_TRUE(testsupport::pumpUntil([] { return !g_bEcfBusy; }));
  EXPECT_TRUE(ui::MayTakeFocus());
  ASSERT_TRUE(
      testsupport::pumpUntil([&] { return client.process().state() == QProcess::NotRunning; }));
}

}  // namespace
