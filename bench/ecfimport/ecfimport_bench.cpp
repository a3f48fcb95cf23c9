// IMPORT commands through the real program in hidden command mode: 500
// one-page PNG files filed into one folder, each import reloading that
// folder. Prints the milliseconds per import over the first and the last
// 100, against an empty command's round trip (ACCESSTYPE), in one run, as
// ratios: how an import's cost grows with the folder it reloads.
//
//   ecfimport_bench [--count N]      (from the program folder)

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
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

int fail(const std::string& what) {
  std::fprintf(stderr, "ecfimport_bench: %s\n", what.c_str());
  return 1;
}

// Milliseconds of one command answered with a reply starting with prefix;
// -1 on another reply.
double timed(ecfclient::EcfClient& client, const std::string& text, const std::string& prefix,
             std::string* error) {
  const auto start = Clock::now();
  const auto reply = client.Command(text, 60000, error);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!reply || reply->rfind(prefix, 0) != 0) {
    *error = text + " answered " + reply.value_or("nothing") + " " + *error;
    return -1;
  }
  return ms;
}

double mean(const std::vector<double>& v, std::size_t from, std::size_t count) {
  double sum = 0;
  for (std::size_t i = from; i < from + count; ++i) sum += v[i];
  return sum / double(count);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int count = bench::size(500, 200);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--count") count = std::max(200, std::atoi(argv[i + 1]));

  QTemporaryDir root;
  for (const char* sub : {"config/Velmora", "tmp", "runtime", "program", "db", "files", "home"})
    QDir().mkpath(root.path() + "/" + sub);
  QFile::setPermissions(root.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config"));
  qputenv("TMPDIR", QFile::encodeName(root.path() + "/tmp"));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.path() + "/runtime"));
  qputenv("HOME", QFile::encodeName(root.path() + "/home"));
  qputenv("QT_QPA_PLATFORM", "offscreen");

  // The pages: small grey pages, each with its own number of bars.
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    QImage page(320, 240, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter p(&page);
    for (int bar = 0; bar <= i % 20; ++bar) p.fillRect(10 + bar * 15, 20, 8, 200, Qt::black);
    p.end();
    const QString path = root.path() + QStringLiteral("/files/page%1.png").arg(i, 3, 10, QLatin1Char('0'));
    if (!page.save(path)) return fail("cannot write " + path.toStdString());
    files.push_back(path.toStdString());
  }

  // A program folder of its own (the program copied: its folder holds its
  // log), with the installer's registrations.
  const QString bin = QCoreApplication::applicationDirPath();
  const QString program = root.path() + "/program";
  if (!testsupport::fillProgramFolder(bin, program, "sortavo_main"))
    return fail("sortavo_main could not be copied into a program folder");
  if (const QString error = testsupport::registerInstalledComponents(bin); !error.isEmpty())
    return fail(error.toStdString());

  QProcess main;
  // The program's own messages (the offscreen platform's notes) would bury
  // the figures.
  main.setStandardOutputFile(QProcess::nullDevice());
  main.setStandardErrorFile(QProcess::nullDevice());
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
  if (timed(client, "[8](" + db + ")", "<BOOL>1", &error) < 0) return fail(error);

  std::vector<double> empty;
  for (int i = 0; i < 100; ++i) {
    const double ms = timed(client, "[60]", "<NUM>", &error);
    if (ms < 0) return fail(error);
    empty.push_back(ms);
  }
  std::vector<double> imports;
  for (const std::string& file : files) {
    const double ms = timed(client, "[43](\\Bench\\Imports)(" + file + ")", "<NUM>", &error);
    if (ms < 0) return fail(error);
    imports.push_back(ms);
  }
  client.SendText("[7]", &error);
  main.waitForFinished(10000);

  const double emptyMs = mean(empty, 0, empty.size());
  const double firstMs = mean(imports, 0, 100);
  const double lastMs = mean(imports, imports.size() - 100, 100);
  std::printf("IMPORT of one-page PNG files into one folder, %d imports, one run\n", count);
  std::printf("  empty command (ACCESSTYPE) round trip: %.2f ms\n", emptyMs);
  std::printf("  first 100 imports: %.2f ms per import (%.1f x the empty command)\n", firstMs,
              firstMs / emptyMs);
  std::printf("  last 100 imports:  %.2f ms per import (%.1f x the empty command)\n", lastMs,
              lastMs / emptyMs);
  std::printf("  ratio last/first: %.2f\n", lastMs / firstMs);
  return 0;
}
