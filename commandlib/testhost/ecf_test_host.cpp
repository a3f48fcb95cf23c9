// A host of the channel library for tests and benchmarks: a Qt event loop
// that loads libtrovecfc.so by name and drives its exports the way the
// program's command server does (callback, timer, grant, one command per
// tick), with a handful of commands that answer with each reply kind.
//
//   ecf_test_host [--busy] [--no-timeout] [--quiet] [--tick MS] [--log FILE]
//
// Prints one line per event: LISTEN r, CALLBACK reason, GRANT r,
// COMMAND id argc, REPLY r (with --quiet only LISTEN and the answers to
// standard input). Reads lines from standard input: "busy" and "idle" switch
// the busy state (commands wait while busy; answered "OK busy" and
// "OK idle"), "quit" ends.
//
// Commands: [1](x) BOOL x!="0"; [2](n) NUM as 32-bit; [3](n) NUM as 16-bit;
// [4](text) STR text; [5](n) ERR n as 16-bit; [6] NUM with a Boolean (a
// mismatch); [7](...) STR "count|arg0|arg1..."; [8] no reply; others ERR 9.

#include "commandlib/trovecfc.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Exports {
  trovecfc::PFN_ECFSetLogFile setLogFile = nullptr;
  trovecfc::PFN_ECFListen listen = nullptr;
  trovecfc::PFN_ECFReply reply = nullptr;
  trovecfc::PFN_ECFDequeue dequeue = nullptr;
  trovecfc::PFN_ECFGetCommandId commandId = nullptr;
  trovecfc::PFN_ECFGetCommandArgCnt argCount = nullptr;
  trovecfc::PFN_ECFGetCommandArg arg = nullptr;
  trovecfc::PFN_ECFDisconnect disconnect = nullptr;
  trovecfc::PFN_ECFGrantRequest grant = nullptr;
};

Exports g_ecf;
QTimer* g_timer = nullptr;
bool g_busy = false;
bool g_running = false;
bool g_connectRequest = false;
int g_pending = 0;
bool g_allowTimeout = true;
bool g_quiet = false;

void say(const std::string& line) {
  if (g_quiet && line.rfind("LISTEN", 0) != 0 && line.rfind("OK", 0) != 0) return;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string argument(int index) {
  com::BstrPtr text(g_ecf.arg(index));
  return com::BstrBytes(text.get());
}

std::int32_t callback(std::int32_t reason) {
  say("CALLBACK " + std::to_string(reason));
  if (reason == trovecfc::ECF_CB_COMMAND) {
    ++g_pending;
  } else if (reason == trovecfc::ECF_CB_CONNECT) {
    g_connectRequest = true;
  } else {
    return 0;
  }
  g_timer->start();
  return 0;
}

void reply(std::int32_t kind, com::VARIANT value) {
  const int sent = g_ecf.reply(kind, value);
  com::VariantClear(&value);
  say("REPLY " + std::to_string(sent));
}

void execute(std::int32_t id) {
  const int count = g_ecf.argCount();
  switch (id) {
    case 1:
      return reply(trovecfc::ECF_REPLY_BOOL, com::MakeBool(argument(0) != "0"));
    case 2:
      return reply(trovecfc::ECF_REPLY_NUM, com::MakeI4(std::atoi(argument(0).c_str())));
    case 3:
      return reply(trovecfc::ECF_REPLY_NUM,
                   com::MakeI2(static_cast<std::int16_t>(std::atoi(argument(0).c_str()))));
    case 4:
      return reply(trovecfc::ECF_REPLY_STR, com::MakeBstr(argument(0)));
    case 5:
      return reply(trovecfc::ECF_REPLY_ERR,
                   com::MakeI2(static_cast<std::int16_t>(std::atoi(argument(0).c_str()))));
    case 6:
      return reply(trovecfc::ECF_REPLY_NUM, com::MakeBool(true));
    case 7: {
      std::string text = std::to_string(count);
      for (int i = 0; i < count; ++i) text += "|" + argument(i);
      return reply(trovecfc::ECF_REPLY_STR, com::MakeBstr(text));
    }
    case 8:
      return;
    default:
      return reply(trovecfc::ECF_REPLY_ERR, com::MakeI2(9));
  }
}

void tick() {
  if (g_connectRequest) {
    g_connectRequest = false;
    say("GRANT " + std::to_string(g_ecf.grant(g_allowTimeout ? 1 : 0)));
    g_timer->stop();
    return;
  }
  if (g_busy || g_running) return;
  g_running = true;
  g_timer->stop();
  --g_pending;
  g_ecf.dequeue();
  const std::int32_t id = g_ecf.commandId();
  say("COMMAND " + std::to_string(id) + " " + std::to_string(g_ecf.argCount()));
  execute(id);
  g_running = false;
  if (g_pending > 0) g_timer->start();
}

template <typename F>
bool resolve(QLibrary& library, const char* name, F& function) {
  function = reinterpret_cast<F>(library.resolve(name));
  return function != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int tickMs = 50;
  std::string logFile;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--busy") {
      g_busy = true;
    } else if (args[i] == "--quiet") {
      g_quiet = true;
    } else if (args[i] == "--no-timeout") {
      g_allowTimeout = false;
    } else if (args[i] == "--tick" && i + 1 < args.size()) {
      tickMs = args[++i].toInt();
    } else if (args[i] == "--log" && i + 1 < args.size()) {
      logFile = args[++i].toStdString();
    } else {
      std::fprintf(stderr,
                   "usage: ecf_test_host [--busy] [--no-timeout] [--quiet] [--tick MS] "
                   "[--log FILE]\n");
      return 2;
    }
  }

  // Found beside the program first, as the program binds it.
  QLibrary library(QCoreApplication::applicationDirPath() + "/trovecfc");
  if (!library.load()) {
    say("LOAD-FAILED " + library.errorString().toStdString());
    return 1;
  }
  if (!resolve(library, "ECFSetLogFile", g_ecf.setLogFile) ||
      !resolve(library, "ECFListen", g_ecf.listen) || !resolve(library, "ECFReply", g_ecf.reply) ||
      !resolve(library, "ECFDequeue", g_ecf.dequeue) ||
      !resolve(library, "ECFGetCommandId", g_ecf.commandId) ||
      !resolve(library, "ECFGetCommandArgCnt", g_ecf.argCount) ||
      !resolve(library, "ECFGetCommandArg", g_ecf.arg) ||
      !resolve(library, "ECFDisconnect", g_ecf.disconnect) ||
      !resolve(library, "ECFGrantRequest", g_ecf.grant)) {
    say("LOAD-FAILED missing export");
    return 1;
  }

  QTimer timer;
  timer.setInterval(tickMs);
  g_timer = &timer;
  QObject::connect(&timer, &QTimer::timeout, &tick);

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string pendingInput;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      input.setEnabled(false);
      return;
    }
    pendingInput.append(buffer, static_cast<std::size_t>(n));
    for (auto end = pendingInput.find('\n'); end != std::string::npos;
         end = pendingInput.find('\n')) {
      const std::string line = pendingInput.substr(0, end);
      pendingInput.erase(0, end + 1);
      if (line == "busy") {
        g_busy = true;
        say("OK busy");
      }
      if (line == "idle") {
        g_busy = false;
        say("OK idle");
        if (g_pending > 0) timer.start();
      }
      if (line == "quit") app.quit();
    }
  });

  g_ecf.setLogFile(logFile.c_str());
  say("LISTEN " + std::to_string(g_ecf.listen(&callback)));
  const int result = app.exec();
  g_ecf.disconnect();
  return result;
}
