// The channel between processes: the test host program loads the library by
// name and drives it as the program's command server does; clients are
// ecfclient or this test process.

#include "commandlib/client/ecf_client.h"
#include "commandlib/ecf_protocol.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

#include <QFile>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using ecfclient::EcfClient;
using trovecfc::MSG_START;
using testsupport::TestChild;

QProcessEnvironment environment(const QString& replyTimeoutMs = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!replyTimeoutMs.isEmpty()) env.insert("TROVECFC_REPLY_TIMEOUT_MS", replyTimeoutMs);
  return env;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Host {
  explicit Host(const QStringList& args, const QProcessEnvironment& env = environment())
      : child("ecf_test_host", args, env) {
    listening = child.waitLine("LISTEN ") == "1";
  }
  void say(const char* line) { child.process().write(line), child.process().waitForBytesWritten(); }
  int count(const QString& prefix) {
    int n = 0;
    for (const auto& line : child.lines()) n += line.startsWith(prefix);
    return n;
  }
  TestChild child;
  bool listening = false;
};

TEST(Channel, ClientProgramAndHostExchangeCommands) {
  Host host({});
  ASSERT_TRUE(host.listening);
  TestChild client("ecfclient", {"[1](1)", "[1](0)", "[2](-7)", "[3](65535)", "[4](h\xC3\xA9!)",
                                 "[5](3)", "[6]", "[7](a\\(b\\))(\\A\\)(x)", "[42]", "garbage",
                                 "[7](a) (b)"});
  ASSERT_TRUE(client.waitFinished(60000, false));
  EXPECT_EQ(client.process().exitCode(), 0) << client.process().readAllStandardError().toStdString();
  EXPECT_EQ(client.lines(), (QStringList{"<BOOL>1", "<BOOL>0", "<NUM>-7", "<NUM>-1",
                                         "<STR>h\xC3\xA9!", "<ERR>3", "<ERR>5",
                                         "<STR>3|a(b)|\\A\\|x", "<ERR>9", "<ERR>9", "<ERR>9"}));
}

// 300 texts sent before the host takes any: 255 are kept, and every text
// still gets one reply, in the order sent.
TEST(Channel, QueueLimitStillAnswersEveryText) {
  Host host({"--busy", "--tick", "1"});
  ASSERT_TRUE(host.listening);
  EcfClient client;
  std::string error;
  ASSERT_TRUE(client.Connect(30000, &error)) << error;
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(client.SendText("[2](" + std::to_string(i) + ")", &error)) << error;
  }
  host.say("idle\n");
  for (int i = 0; i < 300; ++i) {
    const auto reply = client.WaitReply(30000, &error);
    ASSERT_TRUE(reply) << i << ": " << error;
    EXPECT_EQ(*reply, i < 255 ? "<NUM>" + std::to_string(i) : "<ERR>9") << i;
  }
}

// A client that stops answering holds the host for one reply time-out, not
// one per message; it then misses that reply (no half text passes for a
// whole one) and gets the next ones once it answers again.
TEST(Channel, HungClientDoesNotHoldTheHost) {
  Host host({"--busy", "--tick", "1"}, environment("200"));
  ASSERT_TRUE(host.listening);
  EcfClient client;
  std::string error;
  ASSERT_TRUE(client.Connect(30000, &error)) << error;
  ASSERT_TRUE(client.SendText("[4](hello)", &error)) << error;
  client.ClearReceived();
  host.say("idle\n");
  // This process does not deliver its messages while it waits here.
  EXPECT_EQ(host.child.waitLine("REPLY ", 30000, false), "1");
  EXPECT_EQ(client.WaitReply(300, &error), std::nullopt);
  ASSERT_EQ(client.received().size(), 1u);
  EXPECT_EQ(client.received()[0].opcode, MSG_START);
  EXPECT_EQ(client.Command("[2](5)", 30000, &error), "<NUM>5") << error;
}

// The grant with time-outs gives up after its 15 ms on a client that does
// not answer, yet still reaches it later, and the trace says so; without
// time-outs the host waits for the client.
TEST(Channel, GrantWithAndWithoutTimeOuts) {
  for (bool allowTimeout : {true, false}) {
    SCOPED_TRACE(allowTimeout);
    const QString trace = testsupport::makeScratchDir("granttrace") + "/ecf.log";
    Host host(allowTimeout ? QStringList{"--log", trace}
                           : QStringList{"--log", trace, "--no-timeout"});
    ASSERT_TRUE(host.listening);
    EcfClient client;
    std::string error;
    ASSERT_TRUE(client.RequestConnect(&error)) << error;
    if (allowTimeout) {
      // This process does not read its messages until the host has given up.
      EXPECT_EQ(host.child.waitLine("GRANT ", 30000, false), "0");
      EXPECT_TRUE(client.WaitGrant(30000, &error)) << error;
      const QString text = QString::fromUtf8(readFile(trace));
      EXPECT_TRUE(text.contains("]: Grant not answered in time\r\n")) << text.toStdString();
      EXPECT_FALSE(text.contains("Grant not delivered")) << text.toStdString();
    } else {
      ASSERT_TRUE(host.child.waitLine("CALLBACK 0", 30000, false));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well past 15 ms
      EXPECT_TRUE(client.WaitGrant(30000, &error)) << error;
      EXPECT_EQ(host.child.waitLine("GRANT ", 30000, true), "1");
    }
    EXPECT_EQ(client.Command("[1](1)", 30000, &error), "<BOOL>1") << error;
  }
}

// A client that goes away mid-text leaves no command behind; a reply to it
// fails at once; the next client is served normally.
TEST(Channel, ClientThatVanishesLeavesNoTrace) {
  Host host({"--busy", "--tick", "1"});
  ASSERT_TRUE(host.listening);
  std::string error;
  {
    EcfClient gone;
    ASSERT_TRUE(gone.Connect(30000, &error)) << error;
    ASSERT_TRUE(gone.SendText("[4](x)", &error)) << error;
    ASSERT_TRUE(gone.SendOpcode(MSG_START, 0, &error)) << error;
    for (char byte : std::string("[4](gar")) {
      ASSERT_TRUE(gone.SendOpcode(trovecfc::MSG_SENDING, trovecfc::ByteParam(byte), &error));
    }
  }
  host.say("idle\n");
  EXPECT_EQ(host.child.waitLine("REPLY ", 30000, false), "1");

  EcfClient next;
  ASSERT_TRUE(next.Connect(30000, &error)) << error;
  EXPECT_EQ(next.Command("[4](ok)", 30000, &error), "<STR>ok") << error;
  EXPECT_EQ(host.child.waitLine("REPLY ", 30000, false), "1");
  EXPECT_EQ(host.count("COMMAND "), 2);
}

// Clients overlap: another program connects while a client's commands
// wait, and sends its text while a text of the first is still coming in;
// a third sends one and leaves. Each command is answered to the client
// that sent it, and the one that left loses only its own answer.
TEST(Channel, EachReplyGoesToTheClientThatSentTheCommand) {
  Host host({"--busy", "--tick", "1"});
  ASSERT_TRUE(host.listening);
  EcfClient first;
  std::string error;
  ASSERT_TRUE(first.Connect(30000, &error)) << error;
  ASSERT_TRUE(first.SendText("[4](first 1)", &error)) << error;
  ASSERT_TRUE(host.child.waitLine("CALLBACK 1"));
  ASSERT_TRUE(first.SendOpcode(MSG_START, 0, &error)) << error;
  for (char byte : std::string("[4](fir")) {
    ASSERT_TRUE(first.SendOpcode(trovecfc::MSG_SENDING, trovecfc::ByteParam(byte), &error));
  }

  const QStringList wait{"--grant-timeout", "60000"};
  TestChild second("ecfclient", wait + QStringList{"[4](second)", "[2](2)"});
  ASSERT_TRUE(host.child.waitLine("CALLBACK 1"));
  TestChild gone("ecfclient", wait + QStringList{"--no-reply", "[4](gone)"});
  ASSERT_TRUE(gone.waitFinished(60000));
  EXPECT_EQ(gone.process().exitCode(), 0);

  for (char byte : std::string("st 2)")) {
    ASSERT_TRUE(first.SendOpcode(trovecfc::MSG_SENDING, trovecfc::ByteParam(byte), &error));
  }
  ASSERT_TRUE(first.SendOpcode(trovecfc::MSG_END, 0, &error)) << error;
  ASSERT_TRUE(first.SendText("[4](first 3)", &error)) << error;
  host.say("idle\n");

  ASSERT_TRUE(second.waitFinished(60000));
  EXPECT_EQ(second.process().exitCode(), 0);
  EXPECT_EQ(second.lines(), (QStringList{"<STR>second", "<NUM>2"}));
  for (const char* expected : {"<STR>first 1", "<STR>first 2", "<STR>first 3"}) {
    EXPECT_EQ(first.WaitReply(60000, &error).value_or("(none)"), expected) << error;
  }
  EXPECT_EQ(first.WaitReply(0, &error), std::nullopt);
}

TEST(ClientProgram, UsageAndFailures) {
  struct Case {
    QStringList args;
    int exitCode;
    QString output;  // start of stdout, or a part of stderr
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: ecfclient"},
      {{"--bogus"}, 2, "unknown option --bogus"},
      {{"--timeout", "soon", "[1]"}, 2, "--timeout needs a number"},
      {{"[1](1)"}, 1, "no \"ECF Server\" window found"},
  };
  for (const Case& c : cases) {
    TestChild client("ecfclient", c.args);
    ASSERT_TRUE(client.waitFinished(30000, false));
    EXPECT_EQ(client.process().exitCode(), c.exitCode) << c.args.join(' ').toStdString();
    const QString out = client.lines().join('\n') +
                        QString::fromUtf8(client.process().readAllStandardError());
    EXPECT_TRUE(out.contains(c.output)) << out.toStdString();
  }
}

TEST(ClientProgram, ReadsCommandsFromStandardInput) {
  Host host({"--tick", "1"});
  ASSERT_TRUE(host.listening);
  // [8] sends no reply: the client must not wait for one.
  TestChild noWait("ecfclient", {"--no-reply", "[8]", "[8]"});
  ASSERT_TRUE(noWait.waitFinished(30000, false));
  EXPECT_EQ(noWait.process().exitCode(), 0);

  TestChild lines("ecfclient", {});
  lines.process().write("[2](1)\n\n[4](two words)\r\n");
  lines.process().closeWriteChannel();
  ASSERT_TRUE(lines.waitFinished(30000, false));
  EXPECT_EQ(lines.process().exitCode(), 0);
  EXPECT_EQ(lines.lines(), (QStringList{"<NUM>1", "<STR>two words"}));
}

}  // namespace
