#pragma once
// For the tests that drive the real program through the real channel: the
// program run in hidden command mode from a folder of its own, with extra
// settings and a home folder of its own (where a print job without a
// printer lands as PDF files), and a connected client.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <memory>
#include <optional>
#include <string>

#include "commandlib/client/ecf_client.h"
#include "testsupport/test_environment.h"

namespace ecftest {

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ProgramOptions {
  // Lines added to the program's settings ("Name=dword:00000001").
  QStringList settings{};
  // Environment overrides (SANE_CONFIG_DIR for a system without scanners).
  QList<QPair<QString, QString>> environment{};
  // Files of the program folder left out (a library the program then lacks).
  QStringList leaveOut{};
};

class Program {
 public:
  explicit Program(const ProgramOptions& options = {}) {
    folder_ = testsupport::makeScratchDir("ecfprogram");
    home_ = testsupport::makeScratchDir("ecfhome");
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString& name : bin.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
      if (name == "sortavo.log" || name.endsWith("_tests") || options.leaveOut.contains(name)) continue;
      if (name == "sortavo_main")
        QFile::copy(bin.filePath(name), folder_ + "/" + name);
      else
        QFile::link(bin.filePath(name), folder_ + "/" + name);
    }
    QDir().mkpath(testsupport::settingsDir() + "/Velmora");
    QFile conf(testsupport::settingsDir() + "/Velmora/Sortavo 5.conf");
    if (conf.open(QIODevice::WriteOnly)) {
      conf.write("[General]\nLogLevel=dword:00000001\n");
      for (const QString& line : options.settings) conf.write(line.toUtf8() + "\n");
    }
    conf.close();
    for (const char* component : {"libvmdbconvert.so", "libTrovBtn.so"})
      QProcess::execute(bin.filePath("sortavo_regsvr"),
                        {QFileInfo(bin.filePath(component)).canonicalFilePath()});
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home_);
    for (const auto& [name, value] : options.environment) env.insert(name, value);
    process_.setProcessEnvironment(env);
    process_.start(folder_ + "/sortavo_main", {"-ecf", "-hidden"});
    QDeadlineTimer deadline(30000);
    while (!log().contains("ECF: Initialized: listening...") && !deadline.hasExpired())
      QThread::msleep(20);
  }
  ~Program() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  QString log() const { return QString::fromUtf8(readAll(folder_ + "/sortavo.log")); }
  QString home() const { return home_; }
  QProcess& process() { return process_; }

 private:
  QString folder_;
  QString home_;
  QProcess process_;
};

inline std::unique_ptr<ecfclient::EcfClient> connected() {
  auto client = std::make_unique<ecfclient::EcfClient>(15000);
  std::string error;
  if (!client->Connect(10000, &error)) ADD_FAILURE() << "no grant: " << error;
  return client;
}

// The reply to `text`, or "(none)" when none came within `ms`.
inline std::string ask(ecfclient::EcfClient& client, std::string_view text, int ms = 60000) {
  std::string error;
  const std::optional<std::string> reply = client.Command(text, ms, &error);
  return reply ? *reply : std::string("(none)");
}

struct Exchange {
  std::string text;
  std::string reply;
};

inline void expectReplies(ecfclient::EcfClient& client, const std::vector<Exchange>& exchanges) {
  for (const Exchange& e : exchanges) {
    SCOPED_TRACE(e.text);
    EXPECT_EQ(ask(client, e.text), e.reply);
  }
}

// The number of a "<NUM>" reply; nothing for any other reply.
inline std::optional<long> number(const std::string& reply) {
  if (reply.rfind("<NUM>", 0) != 0) return std::nullopt;
  try {
    return std::stol(reply.substr(5));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace ecftest
