#pragma once
// The per-thread machinery of the layer: one epoll set holding every socket
// the thread's windows listen and answer on and every connection the thread
// sends through, tied into the thread's Qt event loop by one socket notifier.

#include "platform/winmsg/winmsg.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QSocketNotifier;

namespace winmsg::detail {

class ThreadState;
using Clock = std::chrono::steady_clock;

// The sending end of one connection from this thread to one window.
struct OutConn {
  int fd = -1;
  std::uint64_t token = 0;
  HWND target = 0;
  std::uint64_t nextSeq = 1;
  // Requests waited for; the result is filled in when it arrives.
  std::unordered_map<std::uint64_t, std::optional<LRESULT>> awaited;
  // Requests that timed out and are not answered yet.
  std::unordered_set<std::uint64_t> abandoned;
  bool dead = false;
  // Every request sent has its result, and none timed out unanswered.
  bool AllAnswered() const;
};

struct WindowImpl;

class ThreadState {
 public:
  static ThreadState& Current();
  static ThreadState* Existing();
  ~ThreadState();

  void AddWindow(const std::shared_ptr<WindowImpl>& window);
  void RemoveWindow(HWND handle);
  std::shared_ptr<WindowImpl> LocalWindow(HWND handle) const;

  enum class Kind { kListen, kIncoming, kOutgoing };
  std::uint64_t Watch(int fd, Kind kind, std::weak_ptr<WindowImpl> window,
                      std::weak_ptr<OutConn> out);
  // Stops watching and closes the descriptor.
  void Close(std::uint64_t token);
  bool Watching(std::uint64_t token) const { return sources_.count(token) != 0; }
  // The incoming connection whose message a procedure of this thread is
  // handling; 0 outside one and for a direct call from this thread.
  std::uint64_t serving = 0;
  int Descriptor(std::uint64_t token) const;

  // The connection to `target`, made when missing. Null with `error` set
  // when the window is not there, belongs to another user or, with a
  // deadline, its backlog stayed full until the deadline.
  std::shared_ptr<OutConn> Connection(HWND target, std::optional<Clock::time_point> deadline,
                                      std::error_code& error);
  // Reads every result that has arrived on the connection; unless
  // untilEmpty, it stops once no result is outstanding (at least one read).
  void ReadReplies(const std::shared_ptr<OutConn>& conn, bool untilEmpty = true);

  // Waits up to `timeoutMs` (negative: no limit) for activity on the
  // thread's sockets and on `extraFd` (for `extraEvents`), then handles what
  // is ready. Returns whether a message or result was handled; the extra
  // descriptor's events go to *extraRevents.
  bool Pump(int timeoutMs, int extraFd = -1, short extraEvents = 0, short* extraRevents = nullptr);
  // Handles what is ready now without waiting; the number of events handled.
  int DispatchReady();

  // Ties the thread's sockets into its Qt event loop, once an application
  // object exists; a state made before it had no loop to join.
  void EnsureNotifier();
  // Drops the event-loop hook while Qt can still take it down.
  void ReleaseNotifier();

  // Stops or resumes taking connections on a listening socket. A listener
  // is level-triggered: while the process is out of descriptors a pending
  // connection keeps it readable, so it must be paused, not retried.
  void SetListening(std::uint64_t token, bool listening);
  // Resumes paused listeners whose pause has run out.
  void ResumeListeners();

 private:
  ThreadState();
  struct Source {
    int fd;
    Kind kind;
    std::weak_ptr<WindowImpl> window;
    std::weak_ptr<OutConn> out;
  };
  void handle(std::uint64_t token, std::uint32_t events);
  void closeConnection(const std::shared_ptr<OutConn>& conn);

  void scheduleResume(int delayMs);

  int epfd_ = -1;
  Clock::time_point resumeAt_{};
  bool resumePending_ = false;
  std::uint64_t nextToken_ = 1;
  std::unordered_map<std::uint64_t, Source> sources_;
  std::unordered_map<HWND, std::shared_ptr<WindowImpl>> windows_;
  std::unordered_map<HWND, std::shared_ptr<OutConn>> outgoing_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Names the sender of the message being handled for as long as it lives;
// a nested dispatch names its own and gives the outer one back.
class ServingScope {
 public:
  ServingScope(ThreadState& state, std::uint64_t sender) : state_(state), saved_(state.serving) {
    state_.serving = sender;
  }
  ~ServingScope() { state_.serving = saved_; }
  ServingScope(const ServingScope&) = delete;
  ServingScope& operator=(const ServingScope&) = delete;

 private:
  ThreadState& state_;
  std::uint64_t saved_;
};

// The state behind a Window.
struct WindowImpl : std::enable_shared_from_this<WindowImpl> {
  HWND handle = 0;
  std::string title;
  std::string folder;
  WindowProc proc;
  ThreadState* owner = nullptr;
  std::uint64_t listenToken = 0;
  std::vector<std::uint64_t> incoming;
  bool destroyed = false;
  // Set while accepting failed for want of descriptors.
  bool listenPaused = false;

  std::string SocketPath() const;
  std::optional<std::string> TitlePath(std::string_view text) const;
  void AcceptAll();
  void ServeOne(std::uint64_t token);
  void CloseIncoming(std::uint64_t token);
  // Unpublishes the window and closes its sockets; senders fail at once.
  void Destroy();
};

void SetLastError(std::error_code error);

}  // namespace winmsg::detail
