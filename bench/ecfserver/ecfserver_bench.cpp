// Commands per second through the real program in hidden command mode on
// an archive with a few folders (FOLDERID, DBNAME, GETVPATHID, PRINT 4),
// against the test host's trivial commands at the same 50 ms tick, in one
// run: both rates, their ratio, and the milliseconds each command of the
// program costs above the tick.
//
//   ecfserver_bench [--rounds N]      (from the program folder)

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commandlib/client/ecf_client.h"
#include "testsupport/program_folder.h"
#include "bench/bench_smoke.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTickMs = 50.0;

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

int fail(const std::string& what) {
  std::fprintf(stderr, "ecfserver_bench: %s\n", what.c_str());
  return 1;
}

// Sends every text `rounds` times, each answered before the next; the
// seconds taken, or -1 on a wrong reply.
double drive(ecfclient::EcfClient& client, const std::vector<std::pair<std::string, std::string>>& texts,
             int rounds, std::string* error) {
  const auto start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (const auto& [text, prefix] : texts) {
      const auto reply = client.Command(text, 10000, error);
      if (!reply || reply->rfind(prefix, 0) != 0) {
        *error = text + " answered " + reply.value_or("nothing") + " " + *error;
        return -1;
      }
    }
  }
  return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int rounds = bench::size(25, 2);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));

  QTemporaryDir root;
  for (const char* sub : {"config/Velmora", "tmp", "runtime", "program", "db"})
    QDir().mkpath(root.path() + "/" + sub);
  QFile::setPermissions(root.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config"));
  qputenv("TMPDIR", QFile::encodeName(root.path() + "/tmp"));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.path() + "/runtime"));
  qputenv("QT_QPA_PLATFORM", "offscreen");

  // A program folder of its own: the program copied (its folder holds its
  // log), everything else linked.
  // A program folder of its own (the program copied: its folder holds its
  // log), with the installer's registrations.
  const QString bin = QCoreApplication::applicationDirPath();
  const QString program = root.path() + "/program";
  if (!testsupport::fillProgramFolder(bin, program, "sortavo_main"))
    return fail("sortavo_main could not be copied into a program folder");
  if (const QString error = testsupport::registerInstalledComponents(bin); !error.isEmpty())
    return fail(error.toStdString());

  QProcess main;
  // Its standard output unread would fill the pipe and stop it.
  main.setStandardOutputFile(QProcess::nullDevice());
  main.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  main.start(program + "/sortavo_main", {"-ecf", "-hidden"});
  ecfclient::EcfClient client;
  std::string error;
  // A generous limit for a busy machine; a program that ended is told at once.
  QDeadlineTimer up(120000);
  while (!client.Connect(1000, &error)) {
    if (main.state() == QProcess::NotRunning || main.waitForFinished(0))
      return fail("the program ended before it listened (exit code " + std::to_string(main.exitCode()) + ")");
    if (up.hasExpired()) return fail("the program did not listen: " + error);
    QThread::msleep(100);
  }
  const std::string db = (root.path() + "/db/bench.dat").toStdString();
  if (drive(client, {{"[8](" + db + ")", "<BOOL>1"},
                     {"[11](\\Inbox\\2024\\March)", "<NUM>"},
                     {"[11](\\Inbox\\2025)", "<NUM>"}},
            1, &error) < 0)
    return fail(error);
  const std::vector<std::pair<std::string, std::string>> mix{
      {"[15]", "<NUM>"}, {"[75]", "<STR>"}, {"[12](\\Inbox\\2024\\March)", "<NUM>"}, {"[24](4)(7)", "<BOOL>1"}};
  const double programSeconds = drive(client, mix, rounds, &error);
  if (programSeconds < 0) return fail(error);
  client.SendText("[7]", &error);
  main.waitForFinished(10000);

  QProcess host;
  host.start(bin + "/ecf_test_host", {"--quiet", "--tick", "50"});
  if (!host.waitForStarted(5000) || !host.waitForReadyRead(5000) || !host.readLine().startsWith("LISTEN 1"))
    return fail("the test host did not start listening");
  ecfclient::EcfClient hostClient;
  if (!hostClient.Connect(5000, &error)) return fail(error);
  const double hostSeconds = drive(hostClient,
                                   {{"[2](1)", "<NUM>1"}, {"[4](x)", "<STR>x"}, {"[3](2)", "<NUM>2"}, {"[1](1)", "<BOOL>"}},
                                   rounds, &error);
  host.write("quit\n");
  host.waitForFinished(3000);
  if (hostSeconds < 0) return fail(error);

  const int commands = rounds * int(mix.size());
  const double programRate = commands / programSeconds;
  const double hostRate = commands / hostSeconds;
  std::printf("Command server at a %.0f ms tick, %d commands each\n", kTickMs, commands);
  std::printf("  sortavo_main -ecf -hidden (FOLDERID, DBNAME, GETVPATHID, PRINT 4): %.1f commands/s\n",
              programRate);
  std::printf("  ecf_test_host (trivial commands):                              %.1f commands/s\n",
              hostRate);
  std::printf("  ratio program/host: %.3f; the program spends %.2f ms per command above the host "
              "(%.2f ms per command in all, tick %.0f ms)\n",
              programRate / hostRate, (programSeconds - hostSeconds) * 1000 / commands,
              programSeconds * 1000 / commands, kTickMs);
  return 0;
}
