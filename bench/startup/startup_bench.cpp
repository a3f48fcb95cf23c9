// Start-up time of the main program on the offscreen platform: from the
// process's start to the end of the main window's first activation, against
// a bare Qt program that shows one QMainWindow (the ratio, median of five
// runs each); then, in this process, the share of the start-up spent
// fetching the user-interface texts that advance the splash's bar.
//
//   startup_bench            (from the program folder)
//   startup_bench --bare <marker file>   (the bare program, run by the bench)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "controls/control_site.h"
#include "database/archive_templates.h"
#include "controls/trovbtn.h"
#include "foundations/lanuage.h"
#include "shell/frm_main.h"
#include "shell/frm_splash.h"
#include "shell/main_startup.h"
#include "shell/message_window.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/splash_progress.h"

namespace {

constexpr int kRuns = 5;

int bare(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(730, 454);
  window.show();
  QTimer::singleShot(0, [&] {
    QFile marker(QString::fromLocal8Bit(argv[2]));
    if (marker.open(QIODevice::WriteOnly)) marker.write("up\n");
    app.quit();
  });
  return app.exec();
}

// Milliseconds from the start of `program` until `ready(markerText)` holds
// for the marker file's contents; the program is then ended.
double timeToMarker(const QString& program, const QStringList& args, const QString& marker,
                    const QProcessEnvironment& env, const QByteArray& readyText) {
  QFile::remove(marker);
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer clock;
  clock.start();
  process.start(program, args);
  double ms = -1;
  while (clock.elapsed() < 60000) {
    QFile f(marker);
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(readyText)) {
      ms = double(clock.nsecsElapsed()) / 1e6;
      break;
    }
    QThread::usleep(200);
  }
  process.kill();
  process.waitForFinished();
  return ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && QByteArray(argv[1]) == "--bare") return bare(argc, argv);

  QTemporaryDir root;
  for (const char* sub : {"config/Velmora", "tmp", "runtime"}) QDir().mkpath(root.path() + "/" + sub);
  QFile::setPermissions(root.path() + "/runtime",
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // An empty archive of its own: without one the program stops at its
  // first start on the box that says the archive was not found, and never
  // reaches the end of its first activation.
  const QString archivePath = root.path() + "/Scanbase30.dat";
  archive::writeTemplate(archive::Template::Folders, archivePath);
  {
    QFile conf(root.path() + "/config/Velmora/Sortavo 5.conf");
    if (conf.open(QIODevice::WriteOnly))
      conf.write("[General]\nLogLevel=dword:00000001\nDatabase=" + archivePath.toUtf8() + "\n");
  }
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config"));
  qputenv("TMPDIR", QFile::encodeName(root.path() + "/tmp"));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.path() + "/runtime"));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

  const QString folder = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
  // The installer's part: the control library registered in this settings folder.
  QProcess::execute(folder + "/sortavo_regsvr", {folder + "/libTrovBtn.so"});
  std::vector<double> program, plain;
  for (int i = 0; i < kRuns; ++i) {
    program.push_back(timeToMarker(folder + "/sortavo_main", {}, folder + "/sortavo.log", env,
                                   "Database "));
    plain.push_back(timeToMarker(QString::fromLocal8Bit(argv[0]),
                                 {"--bare", root.path() + "/bare.txt"}, root.path() + "/bare.txt",
                                 env, "up"));
  }
  const double p = median(program), b = median(plain);
  std::printf("process start to first activation end: %.1f ms; bare QMainWindow: %.1f ms; "
              "ratio %.2f\n",
              p, b, b > 0 ? p / b : 0.0);

  // In this process: the start-up with its texts counted and timed.
  QApplication app(argc, argv);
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
  while (!g_bActivated) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const double totalMs = double(total.nsecsElapsed()) / 1e6;

  const int rounds = 2000;
  QElapsedTimer fetch;
  fetch.start();
  for (int i = 0; i < rounds; ++i) Lanuage::GetText(662 + (i % 8), QStringLiteral("x"));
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
  return 0;
}
