// The server object with a client in the same thread: messages go straight
// to the window procedures, so these cases check the server's own rules.

#include "commandlib/client/ecf_client.h"
#include "commandlib/ecf_protocol.h"
#include "commandlib/ecf_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ecfclient::EcfClient;
using trovecfc::CEcfServerDlg;

std::vector<std::int32_t> g_reasons;
std::int32_t recordReason(std::int32_t reason) {
  g_reasons.push_back(reason);
  return 0;
}

class Server : public ::testing::Test {
 protected:
  explicit Server(trovecfc::EcfServerSettings settings = {}) : server(settings) {
    g_reasons.clear();
    server.SetCallback(&recordReason);
  }
  void SetUp() override { ASSERT_TRUE(server.CreateServerWindow()); }

  // A client that connected and was granted.
  void connect(EcfClient& client) {
    std::string error;
    ASSERT_TRUE(client.RequestConnect(&error)) << error;
    EXPECT_EQ(server.GrantRequest(true), 1);
    EXPECT_TRUE(client.granted());
  }
  std::vector<std::int32_t> dequeueAll() {
    std::vector<std::int32_t> ids;
    while (!server.queue().IsEmpty()) {
      server.queue().DequeueCommand();
      ids.push_back(server.queue().CommandId());
    }
    return ids;
  }

  CEcfServerDlg server;
};

TEST_F(Server, RepliesArriveWithBytesSignExtended) {
  EcfClient client;
  connect(client);
  for (const std::string text : {"<BOOL>1", "<STR>", "<STR>h\xC3\xA9\xFF", "<NUM>-1"}) {
    client.ClearReceived();
    EXPECT_EQ(server.SendReply(text), 1);
    EXPECT_EQ(client.WaitReply(0, nullptr), text);
    ASSERT_EQ(client.received().size(), text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto expected = static_cast<winmsg::WPARAM>(
          static_cast<std::int64_t>(static_cast<signed char>(text[i])));
      EXPECT_EQ(client.received()[i + 1].wParam, expected) << i;
    }
  }
  // 0xFF travels as -1, 0xC3 as -61.
  EXPECT_EQ(trovecfc::ByteParam('\xFF'), static_cast<winmsg::WPARAM>(-1));
  EXPECT_EQ(trovecfc::ByteParam('\xC3'), static_cast<winmsg::WPARAM>(-61));
}

TEST_F(Server, TextWithHighBytesArrivesIntact) {
  EcfClient client;
  connect(client);
  ASSERT_TRUE(client.SendText("[4](\x80\xE9\xFF)", nullptr));
  server.queue().DequeueCommand();
  EXPECT_EQ(server.queue().CommandId(), 4);
  EXPECT_EQ(server.queue().GetCommandArgument(0), "\x80\xE9\xFF");
  EXPECT_EQ(g_reasons, (std::vector<std::int32_t>{trovecfc::ECF_CB_CONNECT,
                                                  trovecfc::ECF_CB_COMMAND}));
}

TEST_F(Server, ProtocolEdgeCases) {
  EcfClient client;
  connect(client);
  using namespace trovecfc;
  // An empty text is queued as an empty command.
  ASSERT_TRUE(client.SendText("", nullptr));
  // A text ended without a new start continues the previous one.
  ASSERT_TRUE(client.SendText("[7", nullptr));
  ASSERT_TRUE(client.SendOpcode(MSG_SENDING, ByteParam(']'), nullptr));
  ASSERT_TRUE(client.SendOpcode(MSG_END, 0, nullptr));
  // Unknown opcodes and a grant sent to the server change nothing.
  for (winmsg::LPARAM opcode : {0, 6, -1, 4}) {
    EXPECT_EQ(winmsg::SendMessage(server.handle(), WM_ECF, 'x', opcode), 0);
  }
  EXPECT_EQ(winmsg::SendMessage(server.handle(), WM_ECF + 1, 0, MSG_END), 0);
  EXPECT_EQ(dequeueAll(), (std::vector<std::int32_t>{0, 0, 7}));
  EXPECT_EQ(server.ListedCommands(), (std::vector<std::string>{"", "[7", "[7]"}));
}

// A second client takes over: replies go to it alone. Replies to a client
// that went away are lost but reported as sent; a grant to it is not.
TEST_F(Server, SecondClientAndVanishedClient) {
  EXPECT_EQ(server.SendReply("<BOOL>1"), 0);  // nobody connected yet
  EcfClient first, second;
  connect(first);
  connect(second);
  EXPECT_EQ(server.SendReply("<NUM>2"), 1);
  EXPECT_EQ(second.WaitReply(0, nullptr), "<NUM>2");
  EXPECT_EQ(first.WaitReply(0, nullptr), std::nullopt);

  EXPECT_TRUE(server.ClientExists());
  second.CloseWindow();
  EXPECT_FALSE(server.ClientExists());
  EXPECT_EQ(server.SendReply("<NUM>3"), 1);
  EXPECT_EQ(first.WaitReply(0, nullptr), std::nullopt);
  EXPECT_EQ(server.GrantRequest(true), 0);
  EXPECT_EQ(server.GrantRequest(false), 0);
}

// The server's own window is no client: replies sent to it would come back
// as commands, and their replies again, without end. The client before
// stays and gets the replies; nothing is queued.
TEST_F(Server, RefusesItsOwnWindowAsTheClient) {
  EcfClient client;
  connect(client);
  g_reasons.clear();
  ASSERT_TRUE(client.SendOpcode(trovecfc::MSG_CONNECT, server.handle(), nullptr));
  EXPECT_TRUE(g_reasons.empty());
  EXPECT_TRUE(server.IsOwnWindow(server.handle()));
  EXPECT_FALSE(server.IsOwnWindow(client.window()));
  EXPECT_EQ(server.SendReply("<NUM>1"), 1);
  EXPECT_EQ(client.WaitReply(0, nullptr), "<NUM>1");
  EXPECT_TRUE(server.queue().IsEmpty());
  EXPECT_TRUE(server.ListedCommands().empty());
}

class SmallServer : public Server {
 protected:
  SmallServer() : Server(trovecfc::EcfServerSettings{15000, 15, 16, 3, 8}) {}
};

// A client cannot make the server hold an endless text or list: a text past
// the limit is answered as an unknown command in its place, and the list
// keeps the latest entries, cut short.
TEST_F(SmallServer, OverlongTextAndListAreBounded) {
  EcfClient client;
  connect(client);
  const std::string longText = "[2](" + std::string(100000, 'x') + ")";
  for (const std::string text : {"[2](1)", longText.c_str(), "[2](3)", "[1]", "[3]"}) {
    ASSERT_TRUE(client.SendText(text, nullptr));
  }
  EXPECT_EQ(g_reasons.size(), 6u);  // connect and five texts
  EXPECT_EQ(dequeueAll(), (std::vector<std::int32_t>{2, 0, 2, 1, 3}));
  const auto listed = server.ListedCommands();
  EXPECT_EQ(listed, (std::vector<std::string>{"[1]", "[2](3)", "[3]"}));

  ASSERT_TRUE(client.SendText(longText, nullptr));
  const auto afterLong = server.ListedCommands();
  EXPECT_NE(std::find(afterLong.begin(), afterLong.end(), "[2](xxxx..."), afterLong.end());
}

}  // namespace
