#include "shell/shutdown/signal_notifier.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace shell {

namespace {

int g_fds[2] = {-1, -1};
volatile std::sig_atomic_t g_requested = 0;
bool g_installed = false;

extern "C" void onTerminationSignal(int number) {
  const int saved = errno;
  g_requested = 1;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = ::write(g_fds[0], &byte, 1);
  errno = saved;
}

}  // namespace

SignalNotifier::SignalNotifier(QObject* parent) : QObject(parent) {
  if (g_installed) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(g_fds[1], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignal(); });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  g_requested = 0;
  g_installed = true;
  installed_ = true;
}

SignalNotifier::~SignalNotifier() {
  if (!installed_) return;
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  notifier_.reset();
  ::close(g_fds[0]);
  ::close(g_fds[1]);
  g_fds[0] = g_fds[1] = -1;
  g_installed = false;
}

bool SignalNotifier::Requested() { return g_requested != 0; }

void SignalNotifier::readSignal() {
  unsigned char byte = 0;
  if (::read(g_fds[1], &byte, 1) == 1) emit Received(byte);
}

}  // namespace shell
