#pragma once
// Tests: the whole main window of this process started in command mode as
// its switches start it, with the channel's server listening, and the
// replies of a real client (ecfclient) sent to it.

#include <QStringList>
#include <memory>

class frmMain;
namespace shell {
class MainStartup;
}

namespace shelltest {

class CommandModeWindow {
 public:
  CommandModeWindow();
  // Closes the channel (the window alone going leaves it listening) and
  // puts the command-mode globals back.
  ~CommandModeWindow();
  CommandModeWindow(const CommandModeWindow&) = delete;
  CommandModeWindow& operator=(const CommandModeWindow&) = delete;

  // Starts the window, shown or hidden, and activates it. Fails the test
  // (call it under ASSERT_NO_FATAL_FAILURE) when a channel of this process
  // still listens or the window never comes up.
  void start(bool hidden = false);

  frmMain& window() { return *window_; }
  frmMain* get() { return window_.get(); }

 private:
  std::unique_ptr<frmMain> window_;
  std::unique_ptr<shell::MainStartup> startup_;
};

// The reply lines of a client that sends `commands` to this process's
// server, waiting for it while this process's events are handled.
QStringList ClientReplies(const QStringList& commands, int timeoutMs = 30000);

}  // namespace shelltest
