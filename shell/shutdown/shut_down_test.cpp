/*
 * Closes a real window and compares a transcript of what ran. The fixture gives MainShutDown hooks
 * that append their names to one string, so the order of release is checked as text, and the
 * window's closeEvent hands the verdict back to Qt. QueryUnload and UnloadModeOf are also tested
 * alone, and the signal notifier is tested by raising signals in the test process itself. Busy
 * state and command mode are process-wide globals, so the fixture resets them before and after its
 * tests.
 */
#include "shell/shutdown/shut_down.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>
#include <csignal>
#include <memory>

#include "foundations/registry.h"
#include "foundations/test_log.h"
#include "foundations/program_state/occupied.h"
#include "shell/shutdown/signal_notifier.h"
#include "foundations/program_state/program_globals.h"

namespace shell {
namespace {

// In command mode a user's close that is not allowed is refused outright, and a pending wait
// request then stays unanswered. {true, true, true} is refused as well, but first answers the wait
// with 3 and clears it, which leads to the state {true, true, false}, where the close passes.
TEST(QueryUnload, OnlyAUsersCloseInCommandModeIsRefused) {
  struct Case {
    int mode;
    // Filled in the order ecfMode, allowUserClose, waitState.
    CloseState state;
    bool cancel;
    const char* calls;
  } cases[] = {
      {vbFormControlMenu, {false, false, false}, false, ""},
      {vbFormControlMenu, {true, false, false}, true, ""},
      {vbFormControlMenu, {true, false, true}, true, ""},
      {vbFormControlMenu, {true, true, true}, true, "leave 3;wait 0;"},
      {vbFormControlMenu, {true, true, false}, false, ""},
      {vbFormCode, {true, false, true}, false, ""},
      {vbAppWindows, {true, false, false}, false, ""},
      {vbAppTaskManager, {true, false, true}, false, ""},
  };
  for (const auto& c : cases) {
    std::string calls;
    QueryUnloadHooks hooks;
    hooks.LeaveWaitState = [&](int answer) { calls += "leave " + std::to_string(answer) + ";"; };
    hooks.SetWaitState = [&](bool on) { calls += std::string("wait ") + (on ? "1;" : "0;"); };
    EXPECT_EQ(QueryUnload(c.mode, c.state, hooks), c.cancel) << c.mode;
    EXPECT_EQ(calls, c.calls) << c.mode;
  }
}

TEST(UnloadMode, CodeUnlessAnnounced) {
  // An event built by hand is not spontaneous, so it counts as a close by code and not as the
  // user's.
  QCloseEvent event;
  EXPECT_EQ(UnloadModeOf(event), vbFormCode);
  ExpectCloseMode(vbAppTaskManager);
  EXPECT_EQ(UnloadModeOf(event), vbAppTaskManager);
  EXPECT_EQ(UnloadModeOf(event), vbFormCode);  // announced for one close only
}

// A main window that closes as frmMain does.
class ClosingWindow : public QMainWindow {
 public:
  explicit ClosingWindow(MainShutDown& shutDown) : shutDown_(shutDown) {}

 protected:
  // An ignored event makes close() return false, which is how the tests see a refusal.
  void closeEvent(QCloseEvent* event) override {
    if (shutDown_.HandleCloseEvent(*event)) {
      event->accept();
    } else {
      event->ignore();
    }
  }

 private:
  // Held by reference, so the MainShutDown must outlive the window.
  MainShutDown& shutDown_;
};

// A settings dialog that would ask whether to save when closed.
class AskingDialog : public QDialog {
 public:
  bool asked = false;

 protected:
  // Ignoring the event would keep the dialog up and its exec() running, so a shut-down that closed
  // it the usual way would not get past it.
  void closeEvent(QCloseEvent* event) override {
    asked = true;
    event->ignore();
  }
};

class ShutDown : public testing::Test {
 protected:
  void SetUp() override {
    g_bOccupied = false;
    g_bEcfMode = false;
    g_sLastExportLocation = "/exports/last";
    ShutDownHooks h;
    // Keeps only the pointer to the name, which is enough because the callers pass string
    // literals.
    auto record = [this](const char* name) { return [this, name] { order_ += name; }; };
    h.Unsubclass = record("unsubclass;");
    h.ReleaseScrollbars = record("csb;");
    h.SaveGeometry = record("geometry;");
    h.ReleaseMemo = record("memo;");
    h.DeInitViewer = record("viewer;");
    // Records itself before throwing, so "db;" followed by "picbase;" shows that the release went
    // on after the failure.
    h.DBClose = [this] {
      order_ += "db;";
      throw std::runtime_error("cannot close");  // passed over
    };
    h.DBClosePicbase = record("picbase;");
    h.ECFDisconnect = record("ecf;");
    h.ClearTree = record("tree;");
    h.UnloadOcr = record("ocr;");
    h.ClearUndo = record("undo;");
    // Takes the place of telling the event loop to quit, which would otherwise reach the test
    // program's own loop.
    h.EndProgram = record("end;");
    h.AllowUserClose = [this] { return allowUserClose_; };
    h.WaitState = [] { return false; };
    shutDown_ = std::make_unique<MainShutDown>(h);
    window_ = std::make_unique<ClosingWindow>(*shutDown_);
    window_->show();
  }
  void TearDown() override {
    g_bOccupied = false;
    g_bEcfMode = false;
  }

  // Without "ecf;", as SetUp turns command mode off; in command mode it comes between "picbase;"
  // and "tree;".
  static constexpr const char* kFullOrder =
      "unsubclass;csb;geometry;memo;viewer;db;picbase;tree;ocr;undo;end;";
  TestLog log_;
  std::string order_;
  bool allowUserClose_ = false;
  // Declared after order_ and before window_: members are destroyed in reverse, so the window goes
  // before the MainShutDown it refers to, and that before the string its hooks write to.
  std::unique_ptr<MainShutDown> shutDown_;
  std::unique_ptr<ClosingWindow> window_;
};

TEST_F(ShutDown, CloseByCodeReleasesInOrder) {
  EXPECT_TRUE(window_->close());
  EXPECT_EQ(order_, kFullOrder);
  EXPECT_TRUE(window_->isHidden());
  EXPECT_TRUE(log_.text().endsWith("Remove temporary files\r\nClose application\r\n"));
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, Registry::kSettingsKey, "LastExportLocation"),
            "/exports/last");
}

TEST_F(ShutDown, BusyRefusesSilently) {
  g_bOccupied = true;
  EXPECT_FALSE(window_->close());
  EXPECT_FALSE(window_->isHidden());
  // The refusal comes before the first hook, so the subclassing and scroll bars of a window that
  // stays open are untouched.
  EXPECT_EQ(order_, "");
  EXPECT_EQ(log_.text(), "");
  // Called directly while busy (a damaged database): the memo only.
  shutDown_->Form_Deinitialise();
  EXPECT_EQ(order_, "memo;");
  EXPECT_FALSE(window_->isHidden());
}

TEST_F(ShutDown, CommandModeClosesByCodeAndDisconnects) {
  g_bEcfMode = true;
  allowUserClose_ = false;  // binds the user only
  EXPECT_TRUE(window_->close());
  EXPECT_EQ(order_, "unsubclass;csb;geometry;memo;viewer;db;picbase;ecf;tree;ocr;undo;end;");
}

TEST_F(ShutDown, TerminationSignalClosesTheWindowInOrder) {
  g_bEcfMode = true;  // a client's refusal does not hold up a signal
  SignalNotifier notifier;
  ASSERT_TRUE(notifier.Installed());
  int received = 0;
  QObject::connect(&notifier, &SignalNotifier::Received, [&](int number) {
    received = number;
    // Must come before close(): the announcement is used up by the next close event and makes it
    // mode 3 instead of 1.
    ExpectCloseMode(vbAppTaskManager);
    window_->close();
  });
  ASSERT_EQ(std::raise(SIGTERM), 0);
  // raise() returns only after the handler has run, so the flag is set before the event loop has
  // seen anything; Received follows from processEvents().
  EXPECT_TRUE(SignalNotifier::Requested());
  QCoreApplication::processEvents();
  EXPECT_EQ(received, SIGTERM);
  EXPECT_TRUE(window_->isHidden());
  EXPECT_EQ(order_, "unsubclass;csb;geometry;memo;viewer;db;picbase;ecf;tree;ocr;undo;end;");
}

// The handler the notifier installed for `sig`: not the default action
// nor ignored.
bool handled(int sig) {
  struct sigaction now {};
  // With a null new action sigaction() only reports the current one and changes nothing.
  return ::sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_DFL &&
         now.sa_handler != SIG_IGN;
}

// SIGTERM, SIGINT and SIGHUP (a closed terminal) each reach the event loop
// with their number; the notifier's end puts the default action back.
TEST(SignalNotifierSignals, EachTerminationSignalReachesTheEventLoop) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    {
      // Lives in an inner block so that it is gone when the action is looked up again below. Its
      // constructor clears the request flag, so Requested() tells of this round's signal and not
      // of the last one's.
      SignalNotifier notifier;
      ASSERT_TRUE(notifier.Installed());
      int received = 0;
      QObject::connect(&notifier, &SignalNotifier::Received, [&](int number) { received = number; });
      // Raised only when handled: the default action would end this program.
      ASSERT_TRUE(handled(sig)) << sig;
      ASSERT_EQ(std::raise(sig), 0);
      EXPECT_TRUE(SignalNotifier::Requested());
      QDeadlineTimer deadline(10000);
      // Ends at the first report; each pass waits at most 50 ms, and the deadline keeps a lost
      // signal from hanging the test.
      while (received == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      EXPECT_EQ(received, sig);
    }
    struct sigaction after {};
    ::sigaction(sig, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL) << sig;
  }
}

// A program started to outlive its terminal (nohup) keeps ignoring the
// hang-up; the other signals are still handled.
TEST(SignalNotifierSignals, AHangUpIgnoredFromTheStartStaysIgnored) {
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
  {
    SignalNotifier notifier;
    ASSERT_TRUE(notifier.Installed());
    EXPECT_TRUE(handled(SIGTERM));
    EXPECT_TRUE(handled(SIGINT));
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
  }
  // Looked up after the notifier has gone: its destructor resets only the signals it caught, so
  // SIGHUP must not have fallen back to the default.
  struct sigaction after {};
  ::sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  ::sigaction(SIGHUP, &before, nullptr);
}

TEST_F(ShutDown, AnOpenSettingsDialogIsClosedUnsavedWithoutAQuestion) {
  AskingDialog settings;
  // Queued before exec() but run by the dialog's own event loop, so the close arrives while the
  // dialog is up.
  QTimer::singleShot(0, window_.get(), [this] { window_->close(); });
  const int result = settings.exec();
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(settings.asked);
  EXPECT_TRUE(settings.isHidden());
  EXPECT_EQ(order_, kFullOrder);
}

}  // namespace
}  // namespace shell
