/*
 * Runs the real program in a scratch folder and talks to it as a client, for the end-to-end tests.
 * A Program object prepares folder, settings, component registration and environment, starts the
 * process and by default waits for its listening line; its destructor kills whatever still runs.
 * Replies come either through an EcfClient in this process or through a child client process that
 * takes a User's environment. Setup problems are recorded as test failures without stopping the
 * test, so callers still get an object to work with.
 */
#include "commandserver/ecf_program_harness.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <csignal>
#include <optional>

#include "commandlib/ecf_protocol.h"
#include "platform/winmsg/winmsg.h"
#include "testsupport/program_folder.h"
#include "testsupport/settings_file.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace ecftest {

// A file that can't be opened reads as empty, so the log can be polled before the program has
// created it.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeStartingSettings(const QString& file, const QStringList& lines) {
  QByteArray text = "[General]\nLogLevel=dword:00000001\n";
  for (const QString& line : lines) text += line.toUtf8() + '\n';
  if (const QString error = testsupport::replaceSettingsFile(file, text); !error.isEmpty())
    ADD_FAILURE() << "no settings for the program: " << error.toStdString();
}

Program::Program(const QStringList& switches, const QString& program)
    : Program(ProgramOptions{.switches = switches, .program = program}) {}

// Settings and registrations must be in place before the process starts. Running out of time while
// waiting for the listening line records no failure here, so a test that depends on it checks
// log() itself.
Program::Program(const ProgramOptions& options) {
  const QString& program = options.program;
  folder_ = testsupport::makeScratchDir("ecfprogram");
  if (options.ownHome) home_ = testsupport::makeScratchDir("ecfhome");
  const QString bin = QCoreApplication::applicationDirPath();
  if (!testsupport::fillProgramFolder(bin, folder_, program, options.leaveOut))
    ADD_FAILURE() << program.toStdString() << " could not be copied into " << folder_.toStdString();
  writeStartingSettings(testsupport::programSettingsFile(), options.settings);
  if (const QString error = testsupport::registerInstalledComponents(bin); !error.isEmpty())
    ADD_FAILURE() << error.toStdString();
  // A start without one of them, as on a machine it was never installed on.
  for (const QString& component : options.unregistered)
    QProcess::execute(bin + "/sortavo_regsvr",
                      {"-u", QFileInfo(bin + '/' + component).canonicalFilePath()});
  process_.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  if (!home_.isEmpty()) env.insert("HOME", home_);
  // Inserted last, so a test's override also wins over the platform and HOME set above.
  for (const auto& [name, value] : options.environment) env.insert(name, value);
  process_.setProcessEnvironment(env);
  // Signals as a terminal leaves them, whatever this program was started
  // with (nohup leaves SIGHUP ignored, and the program keeps that).
  process_.setChildProcessModifier([] {
    // This runs in the child process before the program is executed, so the test's own signal
    // handling stays as it is.
    for (const int sig : {SIGHUP, SIGINT, SIGTERM}) ::signal(sig, SIG_DFL);
  });
  if (options.beforeStart) options.beforeStart();
  process_.start(folder_ + "/" + program, options.switches);
  if (!options.awaitListening) return;
  QDeadlineTimer deadline(kReplyMs);
  // A program that ends instead (it cannot go on) is not waited for.
  while (!log().contains("ECF: Initialized: listening...") && !deadline.hasExpired()) {
    // waitForFinished(20) is also the pause between two looks at the log, and it lets QProcess
    // notice that the program ended.
    if (process_.state() == QProcess::NotRunning || process_.waitForFinished(20)) break;
  }
}

Program::~Program() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

QString Program::log() const { return QString::fromUtf8(readAll(folder_ + "/sortavo.log")); }
// Read from this test's temporary folder, not the program's own, so programs that share that
// folder share the trace.
QString Program::trace() const {
  return QString::fromUtf8(readAll(testsupport::tempDir() + "/ecf.log"));
}

// The state is checked first because waitForFinished returns false for a process that has already
// finished.
bool ended(Program& program) {
  QProcess& p = program.process();
  return p.state() == QProcess::NotRunning || p.waitForFinished(kReplyMs);
}

namespace {

std::unique_ptr<ecfclient::EcfClient> connectedToWindow(winmsg::HWND server) {
  auto client = std::make_unique<ecfclient::EcfClient>(kReplyMs);
  std::string error;
  if (!client->Connect(kReplyMs, &error, server)) ADD_FAILURE() << "no grant: " << error;
  return client;
}

}  // namespace

std::unique_ptr<ecfclient::EcfClient> connected() { return connectedToWindow(0); }

// The title alone would match each listening program, so the process id must match too. Without a
// match the test fails and gets an unconnected client, never null.
std::unique_ptr<ecfclient::EcfClient> connectedTo(Program& program) {
  const long pid = static_cast<long>(program.process().processId());
  winmsg::HWND server = 0;
  for (const winmsg::WindowInfo& window : winmsg::EnumWindows()) {
    if (window.title == trovecfc::kServerTitle && winmsg::GetWindowProcessId(window.handle) == pid)
      server = window.handle;
  }
  if (server == 0) {
    ADD_FAILURE() << "no server window of process " << pid;
    return std::make_unique<ecfclient::EcfClient>(kReplyMs);
  }
  return connectedToWindow(server);
}

std::string ask(ecfclient::EcfClient& client, std::string_view text, int ms) {
  std::string error;
  const std::optional<std::string> reply = client.Command(text, ms, &error);
  return reply ? *reply : std::string("(none)");
}

void expectReplies(ecfclient::EcfClient& client, const std::vector<Exchange>& exchanges) {
  for (const Exchange& e : exchanges) {
    SCOPED_TRACE(e.text);
    // An expected silence is waited out in full, so it gets 700 ms instead of kReplyMs.
    EXPECT_EQ(ask(client, e.text, e.reply == "(none)" ? 700 : kReplyMs), e.reply);
  }
}

// "<NUM>-1" gives -1. A bare "<NUM>" makes stol throw and gives nothing, as does a number too big
// for long.
std::optional<long> number(const std::string& reply) {
  if (reply.rfind("<NUM>", 0) != 0) return std::nullopt;
  try {
    return std::stol(reply.substr(5));
  } catch (...) {
    return std::nullopt;
  }
}

namespace {

constexpr const char* kUserFolders[] = {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR",
                                        "XDG_DATA_HOME"};

}  // namespace

User::User() : temp(testsupport::tempDir()) {}

// temp must stay the folder given as TMPDIR, because trace(u) reads there. The settings are
// written here since Program's constructor writes to a path that takes no user.
User secondUser() {
  User u;
  const QString config = testsupport::makeScratchDir("userb-config");
  u.temp = testsupport::makeScratchDir("userb-temp");
  u.env.insert("XDG_CONFIG_HOME", config);
  u.env.insert("TMPDIR", u.temp);
  u.env.insert("XDG_DATA_HOME", testsupport::makeScratchDir("userb-data"));
  u.env.insert("XDG_RUNTIME_DIR", testsupport::makeRuntimeScratchDir());
  writeStartingSettings(config + "/Velmora/Sortavo 5.conf", {});
  const QString error =
      testsupport::registerInstalledComponents(QCoreApplication::applicationDirPath(), u.env);
  if (!error.isEmpty()) ADD_FAILURE() << error.toStdString();
  return u;
}

ProgramOptions programOf(const User& u, const QList<QPair<QString, QString>>& extra) {
  ProgramOptions o;
  for (const char* name : kUserFolders) o.environment.append({name, u.env.value(name)});
  // Appended last, so a name repeated in extra replaces the user's value when Program fills the
  // environment.
  o.environment += extra;
  return o;
}

QString trace(const User& u) { return QString::fromUtf8(readAll(u.temp + "/ecf.log")); }

QStringList replies(const User& u, const QStringList& commands) {
  testsupport::TestChild client(
      "ecfclient", QStringList{"--timeout", QString::number(kReplyMs)} + commands, u.env);
  // Longer than the timeout handed to the client, so a client that gives up on a reply can still
  // end by itself.
  if (!client.waitFinished(kReplyMs + testsupport::hangGuardMs(30000)))
    ADD_FAILURE() << "the client did not end";
  return client.lines();
}

std::unique_ptr<testsupport::TestChild> lineClient(const User& u) {
  return std::make_unique<testsupport::TestChild>(
      "ecfclient", QStringList{"--grant-timeout", QString::number(kReplyMs)}, u.env);
}

void send(testsupport::TestChild& client, const QString& command) {
  client.process().write((command + "\n").toUtf8());
  client.process().waitForBytesWritten(10000);
}

QString nextReply(testsupport::TestChild& client, int ms) {
  // The "<" goes back in front of the rest of the line: "NUM>1" becomes "<NUM>1", and a timeout
  // becomes "<(none)".
  return client.waitLine("<", ms).value_or("(none)").prepend("<");
}

// Replies are matched to commands by order alone, so those to earlier send calls must be read
// first.
QString reply(testsupport::TestChild& client, const QString& command) {
  send(client, command);
  return nextReply(client);
}

}  // namespace ecftest
