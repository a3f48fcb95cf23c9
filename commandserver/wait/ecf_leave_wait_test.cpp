// The answer to a waiting request reaches a real client through the real
// channel library, loaded by name as the program loads it.

#include "commandserver/wait/ecf_leave_wait.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "commandlib/trovecfc.h"
#include "foundations/test_colour_log.h"
#include "platform/com/variant.h"
#include "platform/files/library_loader.h"
#include "testsupport/pump_until.h"
#include "testsupport/test_child.h"

namespace {

using testsupport::pumpUntil;

// Reasons in the order the library reported them. The tests drive their steps from this list: the
// front shows the first connect, the back the latest event, and a count tells how many commands
// have come.
std::vector<std::int32_t> g_reasons;
std::int32_t notification(std::int32_t reason) {
  g_reasons.push_back(reason);
  return 0;
}

// The channel library loaded by name, as the program loads it, with the
// functions the host calls.
struct Channel {
  // Stays the first member: members are initialised in order of declaration, and each pointer
  // below is looked up in this library.
  LoadedLibrary library{QStringLiteral("trovecfc.dll")};
  trovecfc::PFN_ECFListen listen = library.function<trovecfc::PFN_ECFListen>("ECFListen");
  trovecfc::PFN_ECFGrantRequest grant =
      library.function<trovecfc::PFN_ECFGrantRequest>("ECFGrantRequest");
  trovecfc::PFN_ECFDequeue dequeue = library.function<trovecfc::PFN_ECFDequeue>("ECFDequeue");
  trovecfc::PFN_ECFReply reply = library.function<trovecfc::PFN_ECFReply>("ECFReply");
  trovecfc::PFN_ECFDisconnect disconnect =
      library.function<trovecfc::PFN_ECFDisconnect>("ECFDisconnect");
  bool loaded() const {
    return library.isLoaded() && listen && grant && dequeue && reply && disconnect;
  }
};

TEST(LeaveWaitState, AnswersTheWaitingClientWithANumber) {
  ColourLog log;
  Channel channel;
  ASSERT_TRUE(channel.loaded());
  ASSERT_EQ(channel.listen(&notification), 1);

  for (int answer : {1, 2, 3}) {
    SCOPED_TRACE(answer);
    // Reasons left from the previous round would end the waits below at once, before the new
    // client had connected.
    g_reasons.clear();
    testsupport::TestChild client("ecfclient", {"--timeout", "10000", "[60](wait)"});
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(pumpUntil([] { return !g_reasons.empty(); }));
    ASSERT_EQ(g_reasons.front(), trovecfc::ECF_CB_CONNECT);
    channel.grant(1);
    ASSERT_TRUE(pumpUntil([] { return g_reasons.back() == trovecfc::ECF_CB_COMMAND; }));
    channel.dequeue();
    // Noted anew in each round, because LeaveWaitState sets the noted client back to 0 when it
    // sends the answer.
    ECF::NoteWaitingClient();
    ECF::LeaveWaitState(answer);
    ASSERT_TRUE(client.waitFinished(10000));
    // The client prints the reply as it came, so answer 3 has to appear as the single line
    // "<NUM>3".
    EXPECT_EQ(client.lines(), QStringList{QStringLiteral("<NUM>%1").arg(answer)});
  }
  channel.disconnect();
  EXPECT_TRUE(log.has(QStringLiteral("ECF: Leaving waitstate"), LOG_NOTICE));
}

// Another program connects and is served while the question is pending:
// the answer still goes to the client that asked.
TEST(LeaveWaitState, AnswersTheClientThatAskedWhoeverCameSince) {
  ColourLog log;
  Channel channel;
  ASSERT_TRUE(channel.loaded());
  ASSERT_EQ(channel.listen(&notification), 1);
  g_reasons.clear();
  // Both clients' commands land in the same list, so they are told apart by number: the asking
  // client's makes the count 1, the other's makes it 2.
  const auto commands = [] {
    return std::count(g_reasons.begin(), g_reasons.end(), trovecfc::ECF_CB_COMMAND);
  };

  testsupport::TestChild asking("ecfclient", {"--timeout", "60000", "[906]"});
  ASSERT_TRUE(pumpUntil([&] { return !g_reasons.empty(); }));
  channel.grant(1);
  ASSERT_TRUE(pumpUntil([&] { return commands() == 1; }));
  channel.dequeue();
  ECF::NoteWaitingClient();

  testsupport::TestChild other("ecfclient", {"--timeout", "60000", "[60]"});
  // Looks at the last reason, since the front is still the connect of the asking client.
  ASSERT_TRUE(pumpUntil([&] { return g_reasons.back() == trovecfc::ECF_CB_CONNECT; }));
  channel.grant(1);
  ASSERT_TRUE(pumpUntil([&] { return commands() == 2; }));
  channel.dequeue();
  // This reply names no client, unlike the one LeaveWaitState sends. It serves the newcomer and
  // leaves the noted client as it was.
  channel.reply(trovecfc::ECF_REPLY_NUM, com::MakeI4(1));
  ASSERT_TRUE(other.waitFinished(60000));
  EXPECT_EQ(other.lines(), QStringList{QStringLiteral("<NUM>1")});

  // The answer 2 differs from the 1 already sent to the other client, so the printed lines show
  // which reply reached whom.
  ECF::LeaveWaitState(2);
  ASSERT_TRUE(asking.waitFinished(60000));
  EXPECT_EQ(asking.process().exitCode(), 0);
  EXPECT_EQ(asking.lines(), QStringList{QStringLiteral("<NUM>2")});
  channel.disconnect();
}

// Nothing listens and no client is noted here. The log line is written before the channel is
// looked at, so exactly one line is expected whether or not the library loads.
TEST(LeaveWaitState, WithoutAClientOnlyLogs) {
  ColourLog log;
  ECF::LeaveWaitState(1);
  EXPECT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.has(QStringLiteral("ECF: Leaving waitstate"), LOG_NOTICE));
}

}  // namespace
