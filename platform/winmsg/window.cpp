#include "platform/winmsg/endpoint.h"
#include "platform/winmsg/frame.h"
#include "platform/winmsg/thread_state.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace winmsg {

using detail::Frame;
using detail::ThreadState;
using detail::WindowImpl;

namespace {

// Handles are random, so that one is never handed out twice on a machine,
// not even after its program has ended.
HWND newHandle() {
  for (;;) {
    HWND value = 0;
    if (::getrandom(&value, sizeof value, 0) != sizeof value) continue;
    value &= (HWND{1} << 62) - 1;
    if (value != 0) return value;
  }
}

bool createTitleEntry(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

namespace detail {

std::string WindowImpl::SocketPath() const { return folder + "/" + SocketName(handle); }

std::optional<std::string> WindowImpl::TitlePath(std::string_view text) const {
  const auto name = TitleEntryName(text, handle);
  if (!name) return std::nullopt;
  return folder + "/" + *name;
}

void WindowImpl::AcceptAll() {
  while (!destroyed) {
    const int listenFd = owner->Descriptor(listenToken);
    if (listenFd < 0) return;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: the connection stays queued and would wake us
        // at once again. Rest until a connection closes or the pause ends.
        listenPaused = true;
        owner->SetListening(listenToken, false);
      }
      return;  // EAGAIN: nothing more waiting
    }
    const auto uid = PeerUid(fd);
    if (!uid || *uid != ::geteuid()) {
      ::close(fd);  // another user's process: refused
      continue;
    }
    incoming.push_back(owner->Watch(fd, ThreadState::Kind::kIncoming, weak_from_this(), {}));
  }
}

void WindowImpl::CloseIncoming(std::uint64_t token) {
  owner->Close(token);
  incoming.erase(std::remove(incoming.begin(), incoming.end(), token), incoming.end());
  if (listenPaused) {
    // A descriptor came free: take the waiting connections now.
    listenPaused = false;
    owner->SetListening(listenToken, true);
    AcceptAll();
  }
}

void WindowImpl::ServeOne(std::uint64_t token) {
  const int fd = owner->Descriptor(token);
  if (fd < 0) return;
  Frame frame{};
  const ssize_t n = ::recv(fd, &frame, sizeof frame, MSG_DONTWAIT | MSG_TRUNC);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n != static_cast<ssize_t>(sizeof frame) || frame.kind != detail::kRequest) {
    CloseIncoming(token);  // the sender went away, or does not speak the protocol
    return;
  }
  // The procedure may destroy this window; keep its state until it returns.
  auto self = shared_from_this();
  LRESULT result = 0;
  {
    const ServingScope serving(*owner, token);
    try {
      result = proc(frame.msg, static_cast<WPARAM>(frame.wParam), frame.lParam);
    } catch (...) {
      result = 0;  // a failing procedure answers 0, as the layer never throws into the event loop
    }
  }
  if (destroyed || !owner->Watching(token)) return;
  Frame reply{detail::kReply, frame.msg, frame.seq, frame.wParam, result};
  // A sender that no longer reads its results loses this one; it has given
  // up waiting for it.
  if (::send(fd, &reply, sizeof reply, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN) {
    CloseIncoming(token);
  }
}

void WindowImpl::Destroy() {
  if (destroyed) return;
  destroyed = true;
  // Called from destructors: building the paths needs memory, and running
  // out of it must not stop the sockets from being closed.
  try {
    if (!title.empty()) {
      if (const auto path = TitlePath(title)) ::unlink(path->c_str());
    }
    ::unlink(SocketPath().c_str());
  } catch (...) {
  }
  owner->Close(listenToken);
  for (auto token : incoming) owner->Close(token);
  incoming.clear();
  owner->RemoveWindow(handle);
}

}  // namespace detail

std::unique_ptr<Window> Window::Create(WindowProc proc, std::string_view title,
                                       std::error_code& error) {
  error.clear();
  const auto folder = detail::RuntimeFolder(error);
  if (!folder) return nullptr;
  ThreadState& state = ThreadState::Current();
  state.EnsureNotifier();
  auto impl = std::make_shared<WindowImpl>();
  impl->folder = *folder;
  impl->proc = proc ? std::move(proc)
                    : [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
  impl->owner = &state;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    impl->handle = newHandle();
    fd = detail::ListenSocket(impl->SocketPath());
    if (fd < 0 && errno != EADDRINUSE) {
      error = std::error_code(errno, std::generic_category());
      return nullptr;
    }
  }
  if (fd < 0) {
    error = std::error_code(EADDRINUSE, std::generic_category());
    return nullptr;
  }
  impl->listenToken = state.Watch(fd, ThreadState::Kind::kListen, impl, {});
  state.AddWindow(impl);
  std::unique_ptr<Window> window(new Window(impl));
  if (!title.empty() && !window->SetTitle(title, error)) return nullptr;
  return window;
}

Window::Window(std::shared_ptr<WindowImpl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
  if (impl_) impl_->Destroy();
}

HWND Window::handle() const { return impl_->handle; }

std::string Window::title() const { return impl_->title; }

bool Window::SetTitle(std::string_view text, std::error_code& error) {
  error.clear();
  if (impl_->destroyed) {
    error = Error::kWindowGone;
    return false;
  }
  if (text == impl_->title) return true;
  if (!text.empty()) {
    const auto path = impl_->TitlePath(text);
    if (!path) {
      error = Error::kBadTitle;
      return false;
    }
    if (!createTitleEntry(*path)) {
      error = std::error_code(errno, std::generic_category());
      return false;
    }
  }
  if (!impl_->title.empty()) {
    if (const auto old = impl_->TitlePath(impl_->title)) ::unlink(old->c_str());
  }
  impl_->title = std::string(text);
  return true;
}

}  // namespace winmsg
