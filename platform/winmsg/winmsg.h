#pragma once
// Window messages between processes of one user.
//
// A Window belongs to the thread that created it. Its handle is unique on
// the machine and means the same window in every process of the user, so a
// handle can travel inside a message. A window may carry a title by which
// other processes find it. Messages sent to a window are delivered on its
// thread, one at a time, in the order each sender sent them: from the Qt
// event loop when the thread runs one, and always while that thread waits
// in SendMessage/SendMessageTimeout or ProcessMessages (so two programs that
// send to each other do not deadlock).
//
// Each window is a Unix-domain socket in a folder of the user's runtime
// folder that only the user can open; a window refuses connections from
// processes of another user.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace winmsg {

namespace detail {
struct WindowImpl;
}

using HWND = std::uint64_t;  // 0 is no window
using UINT = std::uint32_t;
using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;
using LRESULT = std::int64_t;

constexpr UINT WM_USER = 0x0400;

// Flags of SendMessageTimeout.
constexpr UINT SMTO_NORMAL = 0x0;
// Accepted for compatibility; sent messages are still delivered while the
// sender waits, so that mutual sends cannot deadlock.
constexpr UINT SMTO_BLOCK = 0x1;
// Fail at once, without sending, while an earlier message of this thread to
// the same window timed out and is still unanswered (the receiver hangs).
constexpr UINT SMTO_ABORTIFHUNG = 0x2;

enum class Error {
  kNone = 0,
  kWindowGone = 1,     // no such window, or it went away
  kTimedOut = 2,       // no answer within the time-out (the message stays delivered)
  kNotResponding = 3,  // SMTO_ABORTIFHUNG and the receiver hangs: nothing sent
  kAccessDenied = 4,   // the peer or the folder belongs to another user, or is unsafe
  kBadTitle = 5,       // a title too long to be published
  kSystem = 6,         // an operating-system call failed
};
const std::error_category& ErrorCategory();
std::error_code make_error_code(Error e);

// The receiver's window procedure: called on the window's thread for every
// message sent to it; its result goes back to the sender.
using WindowProc = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;

class Window {
 public:
  // Creates a window owned by the calling thread, reachable from other
  // processes at once; a window without a procedure answers 0. An empty
  // title publishes none. Null with `error` set when the runtime folder is
  // unsafe or a system call failed. Create windows after the
  // QCoreApplication, so that its event loop delivers their messages.
  static std::unique_ptr<Window> Create(WindowProc proc, std::string_view title,
                                        std::error_code& error);
  // Destroys the window: senders waiting on it fail at once. Call it on the
  // owning thread; it may be called from inside the window's own procedure.
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND handle() const;
  std::string title() const;
  // Publishes another title (empty: none); kBadTitle when it is too long.
  bool SetTitle(std::string_view title, std::error_code& error);

 private:
  explicit Window(std::shared_ptr<detail::WindowImpl> impl);
  std::shared_ptr<detail::WindowImpl> impl_;
};

// Sends a message and waits for the receiver's result, without a time-out.
// 0 when the message could not be delivered (GetLastError tells why).
LRESULT SendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Sends a message and waits at most `timeoutMs` for the result. True with
// *result set when answered; false when the window is gone, the time ran
// out (a message already handed over is still delivered later) or, with
// SMTO_ABORTIFHUNG, the receiver hangs. `result` may be null.
bool SendMessageTimeout(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                        UINT timeoutMs, LRESULT* result);

// Whether a window with this handle exists now.
bool IsWindow(HWND window);

// The id of the process that made the window; 0 when there is no such
// window or its process cannot be told now (GetLastError tells why).
long GetWindowProcessId(HWND window);
// Whether the calling thread made the window through this copy of the
// layer (a library linking its own copy keeps its own windows apart from
// its host's), so that its messages are delivered while this thread waits.
bool IsThreadWindow(HWND window);

struct WindowInfo {
  HWND handle;
  std::string title;
};
// The existing windows of this user that carry a title; stale entries left
// by crashed programs are removed on the way.
std::vector<WindowInfo> EnumWindows();
// One existing window with exactly this title, 0 when there is none.
HWND FindWindow(std::string_view title);

// Who sent the message that a window procedure of the calling thread is
// handling now: one number for every message that one other thread (of
// any program) sends to that window, another for each other thread;
// 0 outside a procedure and for a message sent from the window's own
// thread, whose procedure is called directly.
std::uint64_t CurrentSender();
// Whether that sender's connection to the window is still open (it closes
// when the sending thread's program ends). False for 0.
bool IsSenderConnected(std::uint64_t sender);

// Delivers the messages sent to the calling thread's windows, waiting up to
// `timeoutMs` (negative: without limit) for the first. True when at least
// one message was handled. Programs without a Qt event loop pump with it.
bool ProcessMessages(int timeoutMs);

// Why the calling thread's last failed call failed.
std::error_code GetLastError();

}  // namespace winmsg

template <>
struct std::is_error_code_enum<winmsg::Error> : std::true_type {};
