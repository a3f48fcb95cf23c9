#pragma once
// The client half of the command channel, as an outside program drives it:
// find the "ECF Server" window, connect with a window of one's own, wait for
// the grant, send each command text byte by byte and collect the reply
// texts the server sends back to that window. Single-threaded; the client
// delivers its window's messages while it waits in any of these calls.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/winmsg/winmsg.h"

namespace ecfclient {

class EcfClient {
 public:
  // A message received from the server, kept for inspection.
  struct Received {
    winmsg::LPARAM opcode;
    winmsg::WPARAM wParam;
  };

  // `sendTimeoutMs` bounds each message sent to the server.
  explicit EcfClient(unsigned sendTimeoutMs = 15000);
  ~EcfClient();
  EcfClient(const EcfClient&) = delete;
  EcfClient& operator=(const EcfClient&) = delete;

  // Finds the server, makes this client's window and asks to connect.
  // `server` names the server window to ask where several programs
  // publish one (0: the one found by its title).
  bool RequestConnect(std::string* error, winmsg::HWND server = 0);
  // Delivers messages until the grant came (true) or `timeoutMs` passed
  // (negative: no limit) or the server went away.
  bool WaitGrant(int timeoutMs, std::string* error);
  // Both of the above.
  bool Connect(int grantTimeoutMs, std::string* error, winmsg::HWND server = 0);

  // Sends one command text: start, every byte (sign-extended), end.
  bool SendText(std::string_view text, std::string* error);
  // One message of the protocol, for tests that send texts in pieces.
  bool SendOpcode(winmsg::LPARAM opcode, winmsg::WPARAM wParam, std::string* error);
  // The next complete reply text; nullopt when none came within `timeoutMs`
  // (negative: no limit) or the server went away.
  std::optional<std::string> WaitReply(int timeoutMs, std::string* error);
  // SendText, then WaitReply.
  std::optional<std::string> Command(std::string_view text, int timeoutMs, std::string* error);

  // Drops the client's window, as a client that went away.
  void CloseWindow() { window_.reset(); }

  bool granted() const { return granted_; }
  winmsg::HWND server() const { return server_; }
  winmsg::HWND window() const;
  // The last messages received from the server, oldest first (at most 4096).
  const std::deque<Received>& received() const { return received_; }
  void ClearReceived() { received_.clear(); }
  // Called with each message from the server as it is delivered, before
  // the server's send of it returns: a test acts there on a reply that has
  // reached this client while the server still waits for its delivery.
  void OnReceived(std::function<void(const Received&)> observer) {
    observer_ = std::move(observer);
  }

 private:
  winmsg::LRESULT Proc(winmsg::UINT msg, winmsg::WPARAM wParam, winmsg::LPARAM lParam);
  // Delivers messages until `done` or the time is out or the server is gone.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs, std::string* error);

  unsigned sendTimeoutMs_;
  std::unique_ptr<winmsg::Window> window_;
  winmsg::HWND server_ = 0;
  bool granted_ = false;
  std::string partial_;
  std::deque<std::string> replies_;
  std::deque<Received> received_;
  std::function<void(const Received&)> observer_;
};

}  // namespace ecfclient
