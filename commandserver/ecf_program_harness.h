#pragma once
// For the command server's end-to-end tests: the real program in command
// mode on the offscreen platform, run from a folder of its own, and a
// client that talks to it through the real channel.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commandlib/client/ecf_client.h"
#include "testsupport/hang_guard.h"

namespace testsupport {
class TestChild;  // testsupport/test_child.h
}

namespace ecftest {

QByteArray readAll(const QString& path);

// How long a reply, a grant or a program's end is waited for before a test
// gives up on it: only a guard against a hang.
inline constexpr int kReplyMs = testsupport::hangGuardMs(60000);

struct ProgramOptions {
  QStringList switches{"-ecf", "-hidden"};
  QString program{"sortavo_main"};
  // Lines added to the program's settings ("Name=dword:00000001").
  QStringList settings{};
  // Environment overrides (SANE_CONFIG_DIR for a system without scanners).
  QList<QPair<QString, QString>> environment{};
  // Files of the program folder left out (a library the program then lacks).
  QStringList leaveOut{};
  // A home folder of the program's own (where a print job without a
  // printer lands as PDF files).
  bool ownHome = false;
  // Components left unregistered ("libTrovBtn.so").
  QStringList unregistered{};
  // Wait for the program's "listening" line (or its end) before going on.
  bool awaitListening = true;
  // Run once the settings are written, just before the program starts: for
  // a test that puts something in the settings lock's place, which the
  // harness's own write would wait for.
  std::function<void()> beforeStart{};
};

// Writes the settings each program of these tests starts from: logging on
// and `lines` ("Name=dword:00000001"), as the programs write their settings,
// under their lock (another program may be storing its own meanwhile).
void writeStartingSettings(const QString& file, const QStringList& lines = {});

// The program run from a folder of its own (its log file is that folder's
// sortavo.log), with the conversion component and the control library
// registered for this test's user and its starting settings.
class Program {
 public:
  explicit Program(const QStringList& switches = {"-ecf", "-hidden"},
                   const QString& program = "sortavo_main");
  explicit Program(const ProgramOptions& options);
  ~Program();
  QString log() const;
  QString trace() const;
  QProcess& process() { return process_; }
  QString folder() const { return folder_; }
  // The program's own home folder; empty without one.
  QString home() const { return home_; }

 private:
  QString folder_;
  QString home_;
  QProcess process_;
};

// The program has ended (true) or, a hang, not within kReplyMs.
bool ended(Program& program);

// A client connected to this user's program in command mode (to any one
// of them where several listen) and granted.
std::unique_ptr<ecfclient::EcfClient> connected();
// A client connected to that program's own server window, where several
// programs of this user listen at once, and granted.
std::unique_ptr<ecfclient::EcfClient> connectedTo(Program& program);

// The reply to `text`, or "(none)" when none came within `ms`.
std::string ask(ecfclient::EcfClient& client, std::string_view text, int ms = kReplyMs);

struct Exchange {
  std::string text;
  std::string reply;
};

void expectReplies(ecfclient::EcfClient& client, const std::vector<Exchange>& exchanges);

// The number of a "<NUM>" reply; nothing for any other reply.
std::optional<long> number(const std::string& reply);

// A user of this machine: the environment its programs and clients run in.
// By default this test's own.
struct User {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  QString temp;  // its programs' trace is here; this test's temporary folder by default
  User();
};

// A second user, as another person on this machine or on another: settings,
// runtime, temporary and data folders of its own, its programs logging, and
// the components registered for it.
User secondUser();

// The user's program, with `extra` in its environment.
ProgramOptions programOf(const User& u, const QList<QPair<QString, QString>>& extra = {});

// The command trace of the user's programs.
QString trace(const User& u);

// The replies of one client of the user's program to `commands`, in order;
// the client ends after them.
QStringList replies(const User& u, const QStringList& commands);

// A client of the user's program that stays connected and takes one
// command a line (send, reply).
std::unique_ptr<testsupport::TestChild> lineClient(const User& u);
// Sends a command line to the client now, not when this process next
// waits on that child.
void send(testsupport::TestChild& client, const QString& command);
// The client's next reply line, "<" and all; "<(none)" when none came
// within `ms`.
QString nextReply(testsupport::TestChild& client, int ms = kReplyMs);
// Sends the command and waits for its reply.
QString reply(testsupport::TestChild& client, const QString& command);

}  // namespace ecftest
