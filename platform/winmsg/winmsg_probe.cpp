// A second process for the layer's tests.
//
//   winmsg_probe serve TITLE         a window; prints "READY <handle hex>", then
//                                    "GOT <msg> <wParam> <lParam>" per message
//   winmsg_probe send HANDLE MSG W L sends one message; prints "RESULT <r>" or
//                                    "FAILED <error>"
//   winmsg_probe serve-early TITLE   as serve, with the layer first used before
//                                    the application object exists
//   winmsg_probe serve-starved TITLE as serve, with no descriptor left once
//                                    READY is printed; after 1.5 s prints
//                                    "CPU <ms>" (its thread's CPU time over
//                                    that span), frees descriptors again and
//                                    serves on
//   winmsg_probe connect-as AS PATH  connects to a window socket as AS ("same",
//                                    "nobody", or "nobody-dac": nobody keeping
//                                    the right to pass any folder) and sends one
//                                    message; prints REPLIED, REFUSED or UNREACHABLE
//
// Messages understood by "serve": 0x401 answers wParam + lParam; 0x402
// sleeps lParam ms (a hung program) and answers lParam; 0x403 sends 0x404
// with lParam to the window wParam and answers its result + 1; 0x405 ends the
// program; 0x406 ends it at once, without answering.

#include "platform/winmsg/endpoint.h"
#include "platform/winmsg/frame.h"
#include "platform/winmsg/winmsg.h"

#include <QCoreApplication>
#include <QTimer>

#include <grp.h>
#include <sys/resource.h>
#include <time.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

long threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// Lowers the descriptor limit to the lowest free number, so no new
// descriptor can be made; returns the limit to restore.
rlimit starveDescriptors() {
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  const int lowestFree = ::dup(0);
  ::close(lowestFree);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(lowestFree);
  ::setrlimit(RLIMIT_NOFILE, &low);
  return saved;
}

enum class ServeMode { kNormal, kEarly, kStarved };

int serve(int argc, char** argv, const char* title, ServeMode mode) {
  if (mode == ServeMode::kEarly) {
    // A send to no window makes this thread's state before Qt runs.
    (void)winmsg::SendMessageTimeout(0x1234, 0x401, 0, 0, winmsg::SMTO_NORMAL, 100, nullptr);
  }
  QCoreApplication app(argc, argv);
  std::error_code error;
  std::unique_ptr<winmsg::Window> window = winmsg::Window::Create(
      [&](winmsg::UINT msg, winmsg::WPARAM w, winmsg::LPARAM l) -> winmsg::LRESULT {
        char line[128];
        std::snprintf(line, sizeof line, "GOT %x %lld %lld", msg, static_cast<long long>(w),
                      static_cast<long long>(l));
        say(line);
        switch (msg) {
          case 0x401:
            return static_cast<winmsg::LRESULT>(w) + l;
          case 0x402:
            std::this_thread::sleep_for(std::chrono::milliseconds(l));
            return l;
          case 0x403:
            return winmsg::SendMessage(w, 0x404, 0, l) + 1;
          case 0x405:
            QTimer::singleShot(0, &app, [&] {
              window.reset();
              app.quit();
            });
            return 1;
          case 0x406:
            std::_Exit(0);
          default:
            return msg;
        }
      },
      title, error);
  if (!window) {
    say("FAILED " + error.message());
    return 1;
  }
  char ready[64];
  std::snprintf(ready, sizeof ready, "READY %016llx",
                static_cast<unsigned long long>(window->handle()));
  say(ready);
  if (mode == ServeMode::kStarved) {
    const rlimit saved = starveDescriptors();
    const long start = threadCpuMs();
    QTimer::singleShot(1500, &app, [saved, start] {
      say("CPU " + std::to_string(threadCpuMs() - start));
      ::setrlimit(RLIMIT_NOFILE, &saved);
    });
  }
  return app.exec();
}

int sendOne(char** argv) {
  const auto window = std::strtoull(argv[2], nullptr, 16);
  const auto msg = static_cast<winmsg::UINT>(std::strtoul(argv[3], nullptr, 0));
  const auto w = static_cast<winmsg::WPARAM>(std::strtoll(argv[4], nullptr, 0));
  const auto l = static_cast<winmsg::LPARAM>(std::strtoll(argv[5], nullptr, 0));
  winmsg::LRESULT result = 0;
  if (winmsg::SendMessageTimeout(window, msg, w, l, winmsg::SMTO_NORMAL, 3000, &result)) {
    say("RESULT " + std::to_string(result));
    return 0;
  }
  say("FAILED " + std::to_string(winmsg::GetLastError().value()));
  return 1;
}

bool becomeNobody(bool keepFolderRights) {
  const uid_t nobody = 65534;
  if (::prctl(PR_SET_KEEPCAPS, 1) != 0) return false;
  if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
      ::setresuid(nobody, nobody, nobody) != 0) {
    return false;
  }
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (keepFolderRights) {
    data[0].permitted = data[0].effective =
        (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

int connectAs(const std::string& as, const std::string& path) {
  if (as != "same" && !becomeNobody(as == "nobody-dac")) {
    say("CANNOT-SWITCH-USER");
    return 2;
  }
  const int fd = winmsg::detail::ConnectSocket(path);
  if (fd < 0) {
    say("UNREACHABLE");
    return 0;
  }
  winmsg::detail::Frame frame{winmsg::detail::kRequest, 0x401, 1, 1, 1};
  if (::send(fd, &frame, sizeof frame, MSG_NOSIGNAL) != sizeof frame) {
    say("REFUSED");
    return 0;
  }
  pollfd p{fd, POLLIN, 0};
  winmsg::detail::Frame reply{};
  if (::poll(&p, 1, 3000) == 1 && ::recv(fd, &reply, sizeof reply, 0) == sizeof reply &&
      reply.kind == winmsg::detail::kReply) {
    say("REPLIED");
  } else {
    say("REFUSED");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc == 3) return serve(argc, argv, argv[2], ServeMode::kNormal);
  if (mode == "serve-early" && argc == 3) return serve(argc, argv, argv[2], ServeMode::kEarly);
  if (mode == "serve-starved" && argc == 3) {
    return serve(argc, argv, argv[2], ServeMode::kStarved);
  }
  if (mode == "send" && argc == 6) return sendOne(argv);
  if (mode == "connect-as" && argc == 4) return connectAs(argv[2], argv[3]);
  std::fprintf(stderr, "usage: winmsg_probe serve|serve-early|serve-starved TITLE | send HANDLE MSG W L | "
                       "connect-as same|nobody|nobody-dac PATH\n");
  return 2;
}
