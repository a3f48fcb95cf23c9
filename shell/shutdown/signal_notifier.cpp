#include "shell/shutdown/signal_notifier.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace shell {

namespace {

// SIGHUP is what a closed terminal sends.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_fds[2] = {-1, -1};
volatile std::sig_atomic_t g_requested = 0;
bool g_installed = false;
bool g_caught[std::size(kSignals)] = {};

extern "C" void onTerminationSignal(int number) {
  const int saved = errno;
  g_requested = 1;
  const unsigned char byte = static_cast<unsigned char>(number);
  // Never blocks: a full socket only loses a repeat, Requested() holds.
  [[maybe_unused]] const ssize_t written = ::write(g_fds[0], &byte, 1);
  errno = saved;
}

}  // namespace

SignalNotifier::SignalNotifier(QObject* parent) : QObject(parent) {
  if (g_installed) return;
  // Cleared before any handler is in place: a signal that comes while the
  // handlers are installed must not be forgotten, or a start-up that asks
  // Requested() before its main window exists would go on for good.
  g_requested = 0;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) return;
  const int flags = ::fcntl(g_fds[0], F_GETFL);
  if (flags != -1) ::fcntl(g_fds[0], F_SETFL, flags | O_NONBLOCK);
  notifier_ = std::make_unique<QSocketNotifier>(g_fds[1], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignal(); });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    // A program started to outlive its terminal (nohup) keeps ignoring the
    // hang-up.
    struct sigaction before {};
    if (kSignals[i] == SIGHUP && ::sigaction(SIGHUP, nullptr, &before) == 0 &&
        before.sa_handler == SIG_IGN)
      continue;
    g_caught[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
  g_installed = true;
  installed_ = true;
}

SignalNotifier::~SignalNotifier() {
  if (!installed_) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (g_caught[i]) ::signal(kSignals[i], SIG_DFL);
    g_caught[i] = false;
  }
  notifier_.reset();
  ::close(g_fds[0]);
  ::close(g_fds[1]);
  g_fds[0] = g_fds[1] = -1;
  g_installed = false;
}

bool SignalNotifier::Requested() { return g_requested != 0; }

void SignalNotifier::readSignal() {
  unsigned char byte = 0;
  if (::read(g_fds[1], &byte, 1) == 1) {
    g_requested = 1;  // as the handler set it: the two never disagree
    emit Received(byte);
  }
}

}  // namespace shell
