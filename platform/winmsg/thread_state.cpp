#include "platform/winmsg/thread_state.h"

#include "platform/winmsg/endpoint.h"
#include "platform/winmsg/frame.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <thread>

namespace winmsg::detail {
namespace {

thread_local std::unique_ptr<ThreadState> t_state;

// Bounded so that a flood of messages cannot keep the Qt event loop from
// its other work; the notifier fires again while anything is pending.
constexpr int kMaxRoundsPerActivation = 64;

// Events taken from the epoll set in one look.
constexpr int kMaxEventsPerLook = 32;

// How long a listener rests after the process ran out of descriptors.
constexpr int kListenPauseMs = 100;

// The main thread's notifier must go before the application object takes
// the event dispatcher down; thread-local states end only after main.
void releaseMainThreadNotifier() {
  if (ThreadState* state = ThreadState::Existing()) state->ReleaseNotifier();
}

}  // namespace

ThreadState& ThreadState::Current() {
  if (!t_state) t_state.reset(new ThreadState());
  return *t_state;
}

ThreadState* ThreadState::Existing() { return t_state.get(); }

ThreadState::ThreadState() {
  epfd_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epfd_ < 0) throw std::system_error(errno, std::generic_category(), "epoll_create1");
  EnsureNotifier();
}

void ThreadState::EnsureNotifier() {
  if (notifier_) return;
  auto* app = QCoreApplication::instance();
  if (!app || !QAbstractEventDispatcher::instance()) return;
  notifier_ = std::make_unique<QSocketNotifier>(epfd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    // A full batch may have left more behind; after a partial one, what
    // came meanwhile fires the notifier again, so no empty look is spent on
    // each message of a conversation.
    for (int round = 0; round < kMaxRoundsPerActivation && DispatchReady() == kMaxEventsPerLook;
         ++round) {
    }
    ResumeListeners();
  });
  if (QThread::currentThread() == app->thread()) {
    static const bool registered = (qAddPostRoutine(&releaseMainThreadNotifier), true);
    (void)registered;
  }
}

void ThreadState::ReleaseNotifier() {
  if (!notifier_) return;
  notifier_->setEnabled(false);
  notifier_.reset();
}

ThreadState::~ThreadState() {
  // Windows still alive when their thread ends are taken down with it.
  auto windows = windows_;
  for (auto& [handle, window] : windows) window->Destroy();
  for (auto& [token, source] : sources_) ::close(source.fd);
  sources_.clear();
  if (notifier_) {
    notifier_->setEnabled(false);
    // After the application object is gone Qt must not be touched again;
    // the main thread's notifier was released before that (post routine).
    if (!QCoreApplication::instance()) (void)notifier_.release();
  }
  notifier_.reset();
  ::close(epfd_);
}

void ThreadState::AddWindow(const std::shared_ptr<WindowImpl>& window) {
  windows_[window->handle] = window;
}

void ThreadState::RemoveWindow(HWND handle) { windows_.erase(handle); }

std::shared_ptr<WindowImpl> ThreadState::LocalWindow(HWND handle) const {
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : it->second;
}

std::uint64_t ThreadState::Watch(int fd, Kind kind, std::weak_ptr<WindowImpl> window,
                                 std::weak_ptr<OutConn> out) {
  const std::uint64_t token = nextToken_++;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = token;
  if (::epoll_ctl(epfd_, EPOLL_CTL_ADD, fd, &event) != 0) {
    throw std::system_error(errno, std::generic_category(), "epoll_ctl");
  }
  sources_[token] = Source{fd, kind, std::move(window), std::move(out)};
  return token;
}

void ThreadState::Close(std::uint64_t token) {
  auto it = sources_.find(token);
  if (it == sources_.end()) return;
  ::epoll_ctl(epfd_, EPOLL_CTL_DEL, it->second.fd, nullptr);
  ::close(it->second.fd);
  sources_.erase(it);
}

void ThreadState::SetListening(std::uint64_t token, bool listening) {
  auto it = sources_.find(token);
  if (it == sources_.end()) return;
  epoll_event event{};
  event.events = listening ? static_cast<std::uint32_t>(EPOLLIN) : 0u;
  event.data.u64 = token;
  ::epoll_ctl(epfd_, EPOLL_CTL_MOD, it->second.fd, &event);
  if (!listening) scheduleResume(kListenPauseMs);
}

void ThreadState::scheduleResume(int delayMs) {
  resumeAt_ = Clock::now() + std::chrono::milliseconds(delayMs);
  if (resumePending_ || !notifier_) return;
  resumePending_ = true;
  QTimer::singleShot(delayMs, notifier_.get(), [this] {
    resumePending_ = false;
    ResumeListeners();
  });
}

void ThreadState::ResumeListeners() {
  bool anyPaused = false;
  const bool due = Clock::now() >= resumeAt_;
  for (auto& [handle, window] : windows_) {
    if (!window->listenPaused) continue;
    if (!due) {
      anyPaused = true;
      continue;
    }
    window->listenPaused = false;
    SetListening(window->listenToken, true);
    window->AcceptAll();
    anyPaused = anyPaused || window->listenPaused;
  }
  if (anyPaused && !resumePending_) {
    scheduleResume(std::max<int>(1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        resumeAt_ - Clock::now()).count())));
  }
}

int ThreadState::Descriptor(std::uint64_t token) const {
  auto it = sources_.find(token);
  return it == sources_.end() ? -1 : it->second.fd;
}

std::shared_ptr<OutConn> ThreadState::Connection(HWND target,
                                                 std::optional<Clock::time_point> deadline,
                                                 std::error_code& error) {
  if (auto it = outgoing_.find(target); it != outgoing_.end() && !it->second->dead) {
    return it->second;
  }
  const auto folder = RuntimeFolder(error);
  if (!folder) return nullptr;
  const std::string path = *folder + "/" + SocketName(target);
  int fd = -1;
  for (;;) {
    fd = ConnectSocket(path);
    if (fd >= 0) break;
    const int cause = errno;
    if (cause == EAGAIN) {
      // The window exists but its backlog is full: it is not taking
      // connections right now.
      if (deadline && Clock::now() >= *deadline) {
        error = Error::kTimedOut;
        return nullptr;
      }
      Pump(1);
      continue;
    }
    if (cause == EACCES || cause == EPERM) {
      error = Error::kAccessDenied;
    } else if (cause == ENOENT || cause == ECONNREFUSED || cause == ENOTSOCK ||
               cause == ENOTDIR || cause == EPROTOTYPE) {
      error = Error::kWindowGone;
    } else {
      error = std::error_code(cause, std::generic_category());
    }
    return nullptr;
  }
  const auto uid = PeerUid(fd);
  if (!uid || *uid != ::geteuid()) {
    ::close(fd);
    error = Error::kAccessDenied;
    return nullptr;
  }
  auto conn = std::make_shared<OutConn>();
  conn->fd = fd;
  conn->target = target;
  conn->token = Watch(fd, Kind::kOutgoing, {}, conn);
  outgoing_[target] = conn;
  return conn;
}

void ThreadState::closeConnection(const std::shared_ptr<OutConn>& conn) {
  if (conn->dead) return;
  conn->dead = true;
  Close(conn->token);
  conn->fd = -1;
  if (auto it = outgoing_.find(conn->target); it != outgoing_.end() && it->second == conn) {
    outgoing_.erase(it);
  }
}

bool OutConn::AllAnswered() const {
  if (!abandoned.empty()) return false;
  for (const auto& [seq, result] : awaited) {
    if (!result) return false;
  }
  return true;
}

void ThreadState::ReadReplies(const std::shared_ptr<OutConn>& conn, bool untilEmpty) {
  for (bool first = true; !conn->dead; first = false) {
    // Once nothing is outstanding, whatever else is there (a close) is read
    // when the epoll set reports it: the look that finds nothing is saved.
    if (!first && !untilEmpty && conn->AllAnswered()) return;
    Frame frame{};
    const ssize_t n = ::recv(conn->fd, &frame, sizeof frame, MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n != static_cast<ssize_t>(sizeof frame) || frame.kind != kReply) {
      // Closed, failed, or not speaking the protocol: the window is gone.
      closeConnection(conn);
      return;
    }
    if (auto it = conn->awaited.find(frame.seq); it != conn->awaited.end()) {
      it->second = frame.lParam;
    } else {
      conn->abandoned.erase(frame.seq);  // the late answer to a timed-out message
    }
  }
}

bool ThreadState::Pump(int timeoutMs, int extraFd, short extraEvents, short* extraRevents) {
  if (extraFd < 0) {
    // Only the thread's own sockets: the wait and the look are one call.
    epoll_event events[kMaxEventsPerLook];
    const int n = ::epoll_wait(epfd_, events, kMaxEventsPerLook, timeoutMs < 0 ? -1 : timeoutMs);
    if (extraRevents) *extraRevents = 0;
    ResumeListeners();
    for (int i = 0; i < n; ++i) handle(events[i].data.u64, events[i].events);
    return n > 0;
  }
  pollfd fds[2] = {{epfd_, POLLIN, 0}, {extraFd, extraEvents, 0}};
  const nfds_t count = extraFd >= 0 ? 2 : 1;
  const int ready = ::poll(fds, count, timeoutMs < 0 ? -1 : timeoutMs);
  if (extraRevents) *extraRevents = (ready > 0 && count == 2) ? fds[1].revents : 0;
  ResumeListeners();
  if (ready <= 0 || !(fds[0].revents & POLLIN)) return false;
  return DispatchReady() > 0;
}

int ThreadState::DispatchReady() {
  epoll_event events[kMaxEventsPerLook];
  const int n = ::epoll_wait(epfd_, events, kMaxEventsPerLook, 0);
  for (int i = 0; i < n; ++i) handle(events[i].data.u64, events[i].events);
  return n > 0 ? n : 0;
}

void ThreadState::handle(std::uint64_t token, std::uint32_t /*events*/) {
  // A nested dispatch may have closed this source meanwhile.
  auto it = sources_.find(token);
  if (it == sources_.end()) return;
  const Source source = it->second;
  switch (source.kind) {
    case Kind::kListen:
      if (auto window = source.window.lock()) window->AcceptAll();
      break;
    case Kind::kIncoming:
      if (auto window = source.window.lock()) {
        window->ServeOne(token);
      } else {
        Close(token);
      }
      break;
    case Kind::kOutgoing:
      if (auto conn = source.out.lock()) ReadReplies(conn, false);
      break;
  }
}

}  // namespace winmsg::detail
