// Start-up time of the main program on the offscreen platform: from the
// process's start to the end of the main window's first activation (its
// "Database loaded" log line), against a bare Qt program that shows one
// QMainWindow (the ratio, median of seven runs each), on an empty archive and
// on one whose top folder holds 100,000 documents; then, in this process,
// the program's own start-up timed, with the share of it spent fetching the
// user-interface texts that advance the splash's bar.
//
//   startup_bench [--also <program folder>]...   (from the program folder;
//                  --also measures another build in the same run)
//   startup_bench --in-process   (only the start-up in this process)
//   startup_bench --archive <file> [documents]   (writes the large archive,
//                  or one of that many documents, for a profiler)
// The anchor is startup_bare beside it, which links Qt's widgets alone.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/bench_smoke.h"
#include "controls/control_site.h"
#include "controls/trovbtn.h"
#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "foundations/lanuage.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/splash_progress.h"
#include "platform/dao/database.h"
#include "platform/ui/text_fit.h"
#include "shell/frm_main.h"
#include "shell/frm_splash.h"
#include "shell/main_startup.h"
#include "shell/message_window.h"
#include "shell/program_hooks.h"
#include "testsupport/program_folder.h"

namespace {

const int kRuns = bench::size(7, 1);
const int kTopLevelDocuments = bench::size(100000, 2000);

// Milliseconds from the start of `program` until the marker file holds
// `readyText`. The program is then asked to end as the system asks it (a
// termination signal) and waited for: a program killed at that moment may
// be in the middle of its settings write, and the settings file's lock it
// leaves behind holds up the next start for half a minute.
// A marker holding `failText` ends the wait with -1.
double timeToMarker(const QString& program, const QStringList& args, const QString& marker,
                    const QProcessEnvironment& env, const QByteArray& readyText,
                    const QByteArray& failText = {}) {
  QFile::remove(marker);
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer clock;
  clock.start();
  process.start(program, args);
  double ms = -1;
  while (clock.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
    QFile f(marker);
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray text = f.readAll();
      if (text.contains(readyText)) {
        ms = double(clock.nsecsElapsed()) / 1e6;
        break;
      }
      if (!failText.isEmpty() && text.contains(failText)) break;
    }
    QThread::usleep(200);
  }
  if (process.state() != QProcess::NotRunning) {
    // A close while the program is busy (the end of its first activation)
    // is refused, as the task manager's would be: asked again until it ends.
    for (int i = 0; i < 40 && process.state() != QProcess::NotRunning; ++i) {
      process.terminate();
      process.waitForFinished(500);
    }
    if (process.state() != QProcess::NotRunning) {
      std::fprintf(stderr, "%s did not end on the termination signal\n", qPrintable(program));
      process.kill();
      process.waitForFinished();
    }
  }
  return ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A settings, temporary and runtime folder of its own, with the converter
// and the control library registered (the installer's part) and `archive`
// configured.
struct Home {
  Home(const QString& programFolder, const QString& archive) {
    for (const char* sub : {"config/Velmora", "tmp", "runtime"})
      QDir().mkpath(root.path() + "/" + sub);
    QFile::setPermissions(root.path() + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile conf(root.path() + "/config/Velmora/Sortavo 5.conf");
    if (conf.open(QIODevice::WriteOnly))
      conf.write("[General]\nLogLevel=dword:00000001\nDatabase=" + archive.toUtf8() + "\n");
    conf.close();
    env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + "/config");
    env.insert(QStringLiteral("TMPDIR"), root.path() + "/tmp");
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path() + "/runtime");
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // As `make run` does: the database converter (the version check and
    // memo support at the first activation) and the control library.
    error = testsupport::registerInstalledComponents(programFolder, env);
  }
  // This process takes the same folders (before its first settings use).
  void adopt() const {
    for (const QString& name : {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("TMPDIR"),
                                QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("QT_QPA_PLATFORM")})
      qputenv(name.toLatin1().constData(), QFile::encodeName(env.value(name)));
  }
  QTemporaryDir root;
  QProcessEnvironment env;
  QString error;  // what could not be registered
};

// An archive whose top folder holds `count` documents (no pictures: the
// start-up lists them, it does not show them).
void fillTopFolder(const QString& path, int count) {
  archive::writeTemplate(archive::Template::Folders, path);
  dao::Database db = dao::Database::open(
      path, false, false, archive::connectString(archive::PasswordRole::Version5));
  db.beginTrans();
  for (int i = 0; i < count; ++i)
    db.execute(QStringLiteral("INSERT INTO Folders (Name, Parent, IsFolder, Date, Page) "
                              "VALUES (?1, NULL, 0, '20040105', 1)"),
               {QStringLiteral("Scan %1").arg((std::int64_t(i) * 7919) % count, 6, 10, QChar('0'))});
  db.commitTrans();
}

struct Ratio {
  double program = 0, plain = 0;
  double value() const { return plain > 0 ? program / plain : 0.0; }
};

// One build's program on one archive, with the bare program's runs beside
// its own.
struct Series {
  const char* what;
  QString program, logFile;
  const Home* home;
  double goal;
  std::vector<double> ours, plain;
  int failed = 0;
};

// Every series started in turn, round after round, so that a change in the
// machine's load falls on all of them alike; each program run followed by a
// bare one in the same folders.
void measure(std::vector<Series>& series, const QString& bareProgram) {
  for (int round = 0; round < kRuns; ++round) {
    for (Series& s : series) {
      const QString marker = s.home->root.path() + "/bare.txt";
      const double ms = timeToMarker(s.program, {}, s.logFile, s.home->env, "Database loaded",
                                     "Database not loaded");
      if (ms < 0)
        ++s.failed;
      else
        s.ours.push_back(ms);
      s.plain.push_back(timeToMarker(bareProgram, {marker}, marker, s.home->env, "up"));
    }
  }
}

void printRatio(const char* what, const Ratio& r, double goal) {
  std::printf("%s: process start to first activation end %.1f ms; bare QMainWindow %.1f ms; "
              "ratio %.2f (goal: at most %.0fx) %s\n",
              what, r.program, r.plain, r.value(), goal, r.value() <= goal ? "met" : "MISSED");
  bench::goal(std::string("start-up, ") + QByteArray(what).trimmed().toStdString(), r.program, r.plain, "ms", goal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && QByteArray(argv[1]) == "--archive") {
    fillTopFolder(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::atoi(argv[3]) : kTopLevelDocuments);
    return 0;
  }

  const QString folder = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
  const QString bareProgram = folder + "/startup_bare";
  // Other builds of the program to measure in the same run (an earlier one).
  QStringList folders{folder};
  for (int i = 1; i + 1 < argc; i += 2)
    if (QByteArray(argv[i]) == "--also")
      folders << QFileInfo(QString::fromLocal8Bit(argv[i + 1])).absoluteFilePath();
  if (argc == 2 && QByteArray(argv[1]) == "--in-process") folders.clear();

  QTemporaryDir archives;
  // An empty archive of its own: without one the program stops at its
  // first start on the box that says the archive was not found, and never
  // reaches the end of its first activation.
  const QString emptyArchive = archives.path() + "/Scanbase30.dat";
  archive::writeTemplate(archive::Template::Folders, emptyArchive);
  const QString bigArchive = archives.path() + "/Big.dat";
  QElapsedTimer made;
  made.start();
  fillTopFolder(bigArchive, kTopLevelDocuments);
  std::printf("archive with %d documents in its top folder made in %.1f s\n", kTopLevelDocuments,
              double(made.elapsed()) / 1000.0);

  bool missed = false;
  std::vector<std::unique_ptr<Home>> homes;
  std::vector<Series> series;
  for (const QString& programFolder : folders) {
    const QString program = programFolder + "/sortavo_main";
    const QString logFile = programFolder + "/sortavo.log";
    homes.push_back(std::make_unique<Home>(programFolder, emptyArchive));
    if (!homes.back()->error.isEmpty()) {
      std::fprintf(stderr, "startup_bench: %s\n", qPrintable(homes.back()->error));
      return 1;
    }
    series.push_back({"empty archive", program, logFile, homes.back().get(), 6, {}, {}, 0});
    homes.push_back(std::make_unique<Home>(programFolder, bigArchive));
    if (!homes.back()->error.isEmpty()) {
      std::fprintf(stderr, "startup_bench: %s\n", qPrintable(homes.back()->error));
      return 1;
    }
    series.push_back({"100,000 documents in the top folder", program, logFile,
                      homes.back().get(), 10, {}, {}, 0});
  }
  measure(series, bareProgram);
  QString shown;
  for (const Series& s : series) {
    if (s.program != shown) std::printf("%s\n", qPrintable(shown = s.program));
    if (s.ours.empty()) {
      std::printf("  %s: the program never loaded its archive\n", s.what);
      missed = true;
      continue;
    }
    printRatio(("  " + QByteArray(s.what)).constData(), {median(s.ours), median(s.plain)}, s.goal);
    if (s.failed > 0) {
      std::printf("  (%d of %d runs did not load the archive)\n", s.failed, kRuns);
      missed = true;
    }
  }

  // In this process: the program's own start-up (its hooks, the instance
  // check, the text fitting) on the empty archive, its texts counted and
  // timed.
  const Home home(folder, emptyArchive);
  if (!home.error.isEmpty()) {
    std::fprintf(stderr, "startup_bench: %s\n", qPrintable(home.error));
    return 1;
  }
  home.adopt();
  QApplication app(argc, argv);
  ui::InstallTextFitting();
  if (frmSplash::Initialize()) {
    std::printf("in process: another instance runs\n");
    return 1;
  }
  shell::InstallProgramHooks();
  frmSplash::Form* splash = frmSplash::Instance();
  int texts = 0;
  qint64 pumpNs = 0;
  QElapsedTimer pump;
  frmSplash::SetProgressHandler([&](int step) {
    if (step == 1) ++texts;
    pump.start();
    controls::ControlSite* bar = splash->TrovProgressBar;
    frmSplash::SetProgress(int(bar->GetNumber(com::DISPID_TrovProgressBar_Value).value_or(0)) + step,
                           int(bar->GetNumber(com::DISPID_TrovProgressBar_Max).value_or(0)));
    pumpNs += pump.nsecsElapsed();
  });
  std::unique_ptr<frmMain> main;
  std::unique_ptr<shell::MainStartup> startup;
  QElapsedTimer total;
  total.start();
  frmSplash::Load([&](bool) {
    main = std::make_unique<frmMain>();
    startup = std::make_unique<shell::MainStartup>(*main);
    startup->Create(true);
  });
  while (!g_bActivated && total.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const double totalMs = double(total.nsecsElapsed()) / 1e6;
  if (!g_bActivated || g_sOpenDatabase.isEmpty()) {
    std::printf("in process: the start-up did not %s in %.1f ms\n",
                g_bActivated ? "load its archive" : "end its first activation", totalMs);
    missed = true;
  }

  // Texts the resource library holds: a missing one would time the log
  // line written about it, not the look-up.
  std::vector<int> known;
  for (int id = 662; id < 700 && known.size() < 8; ++id)
    if (Lanuage::GetText(id, QStringLiteral("\x01")) != QStringLiteral("\x01")) known.push_back(id);
  if (known.empty()) known.push_back(662);
  const int rounds = 2000;
  QElapsedTimer fetch;
  fetch.start();
  for (int i = 0; i < rounds; ++i) Lanuage::GetText(known[i % known.size()], QStringLiteral("x"));
  const double perText = double(fetch.nsecsElapsed()) / 1e6 / rounds;
  const double textMs = texts * perText + double(pumpNs) / 1e6;
  std::printf("in process: start-up %.1f ms, %d texts fetched while the splash was up; "
              "fetching them (library look-up %.3f ms each, bar and event pump %.1f ms) "
              "took %.1f ms, a share of %.1f%%\n",
              totalMs, texts, perText, double(pumpNs) / 1e6, textMs, 100.0 * textMs / totalMs);
  startup.reset();
  main.reset();
  frmSplash::Unload();
  shell::CloseMessageWindow();
  return missed ? 1 : 0;
}
