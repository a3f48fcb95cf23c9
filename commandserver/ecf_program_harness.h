#pragma once
// For the command server's end-to-end tests: the real program in command
// mode on the offscreen platform, run from a folder of its own, and a
// client that talks to it through the real channel.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commandlib/client/ecf_client.h"

namespace ecftest {

QByteArray readAll(const QString& path);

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
};

// The program run from a folder of its own (its log file is that folder's
// sortavo.log), with the conversion component and the control library
// registered for this test's user and logging on.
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

std::unique_ptr<ecfclient::EcfClient> connected();

// The reply to `text`, or "(none)" when none came within `ms`.
std::string ask(ecfclient::EcfClient& client, std::string_view text, int ms = 20000);

struct Exchange {
  std::string text;
  std::string reply;
};

void expectReplies(ecfclient::EcfClient& client, const std::vector<Exchange>& exchanges);

// The number of a "<NUM>" reply; nothing for any other reply.
std::optional<long> number(const std::string& reply);

}  // namespace ecftest
