/*
 * Finds the server's window, asks it for a connection and exchanges command and reply texts with
 * it as WM_ECF messages, whose lParam is the opcode and whose wParam is the payload. Outgoing
 * calls go through SendOpcode; incoming messages reach Proc, which assembles replies and notes the
 * grant. PumpUntil joins the two: it keeps delivering messages until the state Proc changes meets
 * the caller's condition. RequestConnect must succeed before anything is sent, since it sets
 * server_ and the window that replies come to.
 */
#include "commandlib/client/ecf_client.h"

#include <chrono>

#include "commandlib/ecf_protocol.h"

namespace ecfclient {
namespace {

using Clock = std::chrono::steady_clock;
using trovecfc::WM_ECF;

constexpr std::size_t kKeptMessages = 4096;
constexpr auto kServerCheckInterval = std::chrono::milliseconds(200);

// Callers may pass a null error when they do not want the text.
void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

EcfClient::EcfClient(unsigned sendTimeoutMs) : sendTimeoutMs_(sendTimeoutMs) {}

EcfClient::~EcfClient() = default;

winmsg::HWND EcfClient::window() const { return window_ ? window_->handle() : 0; }

// Builds each reply from a start, one message per byte and an end; only the end moves it to
// replies_, so WaitReply cannot see half a text. A new start drops an unfinished one.
winmsg::LRESULT EcfClient::Proc(winmsg::UINT msg, winmsg::WPARAM wParam, winmsg::LPARAM lParam) {
  if (msg != WM_ECF) return 0;
  received_.push_back(Received{lParam, wParam});
  if (received_.size() > kKeptMessages) received_.pop_front();
  switch (lParam) {
    case trovecfc::MSG_START:
      partial_.clear();
      break;
    case trovecfc::MSG_SENDING:
      partial_ += trovecfc::ParamByte(wParam);
      break;
    case trovecfc::MSG_END:
      replies_.push_back(std::move(partial_));
      // A moved-from string has unspecified content, so it is emptied explicitly.
      partial_.clear();
      break;
    case trovecfc::MSG_GRANT:
      granted_ = true;
      break;
    default:
      break;
  }
  if (observer_) observer_(received_.back());
  return 0;
}

bool EcfClient::RequestConnect(std::string* error, winmsg::HWND server) {
  server_ = server != 0 ? server : winmsg::FindWindow(trovecfc::kServerTitle);
  if (server_ == 0) {
    setError(error, "no \"ECF Server\" window found: is the program running in command mode?");
    return false;
  }
  // The window survives repeated requests and is made anew only at first use or after CloseWindow.
  // Its handler captures this, which holds because the class cannot be copied.
  if (!window_) {
    std::error_code code;
    window_ =
        winmsg::Window::Create([this](winmsg::UINT msg, winmsg::WPARAM wParam,
                                      winmsg::LPARAM lParam) { return Proc(msg, wParam, lParam); },
                               "", code);
    if (!window_) {
      setError(error, "cannot create the client window: " + code.message());
      return false;
    }
  }
  // Cleared before the send, so that a grant delivered while the send is still running is not
  // wiped out.
  granted_ = false;
  return SendOpcode(trovecfc::MSG_CONNECT, window_->handle(), error);
}

bool EcfClient::WaitGrant(int timeoutMs, std::string* error) {
  if (PumpUntil([this] { return granted_; }, timeoutMs, error)) return true;
  // PumpUntil empties the error first and fills it only when the server is gone, so an empty text
  // here means the time ran out.
  if (error && error->empty()) *error = "the server did not grant the connection";
  return false;
}

bool EcfClient::Connect(int grantTimeoutMs, std::string* error, winmsg::HWND server) {
  return RequestConnect(error, server) && WaitGrant(grantTimeoutMs, error);
}

bool EcfClient::SendOpcode(winmsg::LPARAM opcode, winmsg::WPARAM wParam, std::string* error) {
  winmsg::LRESULT result = 0;
  if (winmsg::SendMessageTimeout(server_, WM_ECF, wParam, opcode, winmsg::SMTO_NORMAL,
                                 sendTimeoutMs_, &result)) {
    return true;
  }
  setError(error, "sending to the server failed: " + winmsg::GetLastError().message());
  return false;
}

// The text "ab" takes four messages: start, a, b, end. The send timeout applies to each message
// separately, not to the whole text.
bool EcfClient::SendText(std::string_view text, std::string* error) {
  if (!SendOpcode(trovecfc::MSG_START, 0, error)) return false;
  for (char byte : text) {
    if (!SendOpcode(trovecfc::MSG_SENDING, trovecfc::ByteParam(byte), error)) return false;
  }
  return SendOpcode(trovecfc::MSG_END, 0, error);
}

std::optional<std::string> EcfClient::WaitReply(int timeoutMs, std::string* error) {
  if (!PumpUntil([this] { return !replies_.empty(); }, timeoutMs, error)) {
    if (error && error->empty()) *error = "no reply from the server";
    return std::nullopt;
  }
  std::string reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

// WaitReply hands out the oldest queued reply, so replies to earlier texts must have been
// collected before this call.
std::optional<std::string> EcfClient::Command(std::string_view text, int timeoutMs,
                                              std::string* error) {
  if (!SendText(text, error)) return std::nullopt;
  return WaitReply(timeoutMs, error);
}

// The condition is tested before the clock and the server, so a result already delivered counts
// even with a timeout of 0.
bool EcfClient::PumpUntil(const std::function<bool()>& done, int timeoutMs, std::string* error) {
  if (error) error->clear();
  const auto start = Clock::now();
  auto lastCheck = start;
  while (!done()) {
    const auto now = Clock::now();
    int wait = 50;
    if (timeoutMs >= 0) {
      const auto left =
          timeoutMs - std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
      if (left <= 0) return false;
      // Waits in slices of at most 50 ms: with 120 ms left the first slice is 50, with 20 ms left
      // it is 20. This keeps the deadline and the server check timely.
      wait = static_cast<int>(std::min<long long>(left, wait));
    }
    if (now - lastCheck >= kServerCheckInterval) {
      lastCheck = now;
      if (!winmsg::IsWindow(server_)) {
        setError(error, "the server went away");
        return false;
      }
    }
    winmsg::ProcessMessages(wait);
  }
  return true;
}

}  // namespace ecfclient
