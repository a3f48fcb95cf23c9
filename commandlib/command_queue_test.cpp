#include "commandlib/ecf_command_queue.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

using trovecfc::CEcfCommandQueue;

struct ParseCase {
  std::string text;
  int result;
  std::int32_t id;
  std::vector<std::string> args;
};

std::vector<std::string> arguments(const CEcfCommandQueue& queue) {
  std::vector<std::string> args;
  for (int i = 0; i < queue.ArgCount(); ++i) args.push_back(queue.GetCommandArgument(i));
  return args;
}

class ParseCommand : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommand, GivesIdAndArguments) {
  const ParseCase& c = GetParam();
  CEcfCommandQueue queue;
  EXPECT_EQ(queue.ParseCommand(c.text), c.result);
  EXPECT_EQ(queue.CommandId(), c.id);
  EXPECT_EQ(arguments(queue), c.args);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseCommand,
    ::testing::Values(
        // Id only, and what counts as an id.
        ParseCase{"", 0, 0, {}}, ParseCase{" \t\r\n\v\f", 0, 0, {}},
        ParseCase{"[5]", 0, 5, {}}, ParseCase{"[ 5 ]", 0, 5, {}}, ParseCase{"[5x]", 0, 5, {}},
        ParseCase{"[]", 0, 0, {}}, ParseCase{"[x]", 0, 0, {}}, ParseCase{"[-3]", 0, -3, {}},
        ParseCase{"[+7]", 0, 7, {}}, ParseCase{"[99999999999]", 0, INT32_MAX, {}},
        ParseCase{"[-99999999999]", 0, INT32_MIN, {}}, ParseCase{"  [5]\r\n", 0, 5, {}},
        // Malformed texts: id 0, no arguments.
        ParseCase{"5]", 10, 0, {}}, ParseCase{"[5", 10, 0, {}}, ParseCase{"]5]", 10, 0, {}},
        ParseCase{"[5]x", 10, 0, {}}, ParseCase{"[5]]", 10, 0, {}},
        ParseCase{"[5](a) (b)", 10, 0, {}}, ParseCase{"[5](a(b))", 10, 0, {}},
        ParseCase{"[5](a)b", 10, 0, {}}, ParseCase{"[5])", 10, 0, {}},
        // Arguments.
        ParseCase{"[5](a)(b)", 0, 5, {"a", "b"}}, ParseCase{"[5]()", 0, 5, {""}},
        ParseCase{"[5]  (a)  ", 0, 5, {"a"}}, ParseCase{"[5]( a )", 0, 5, {" a "}},
        ParseCase{"  [13](1207)(\\Inbox\\2004\\)(1)  ", 0, 13, {"1207", "\\Inbox\\2004\\", "1"}},
        // Escapes.
        ParseCase{"[5](a\\(b\\))", 0, 5, {"a(b)"}}, ParseCase{"[5](\\A\\B\\)", 0, 5, {"\\A\\B\\"}},
        ParseCase{"[5](\\A\\)(1)", 0, 5, {"\\A\\", "1"}}, ParseCase{"[5](\\\\()", 0, 5, {"\\("}},
        ParseCase{"[5](a\\)x)", 0, 5, {"a)x"}}, ParseCase{"[5](a\\b)", 0, 5, {"a\\b"}},
        // An argument left open is counted and reads as empty.
        ParseCase{"[5](abc", 0, 5, {""}}, ParseCase{"[5](a)(b", 0, 5, {"a", ""}},
        // Bytes, not characters.
        ParseCase{"[4](\xE9\xFF\x80)", 0, 4, {"\xE9\xFF\x80"}}));

TEST(CommandQueue, ArgumentOutOfRangeIsEmpty) {
  CEcfCommandQueue queue;
  queue.ParseCommand("[5](a)(b)");
  EXPECT_EQ(queue.GetCommandArgument(-1), "");
  EXPECT_EQ(queue.GetCommandArgument(2), "");
  EXPECT_EQ(queue.GetCommandArgument(1), "b");
}

TEST(CommandQueue, DequeueTakesOldestAndKeepsItUntilTheNext) {
  CEcfCommandQueue queue;
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_EQ(queue.DequeueCommand(), 0);
  EXPECT_EQ(queue.CommandId(), 0);
  EXPECT_EQ(queue.ArgCount(), 0);
  EXPECT_EQ(queue.GetCommandArgument(0), "");

  queue.EnqueueCommand("[1](x)");
  queue.EnqueueCommand("[2]");
  EXPECT_FALSE(queue.IsEmpty());
  queue.DequeueCommand();
  EXPECT_EQ(queue.CommandId(), 1);
  EXPECT_EQ(queue.GetCommandArgument(0), "x");
  EXPECT_EQ(queue.GetCommandArgument(0), "x");  // read as often as the host likes
  queue.DequeueCommand();
  EXPECT_EQ(queue.CommandId(), 2);
  EXPECT_TRUE(queue.IsEmpty());
}

// 255 texts fit; a text arriving at a full queue is not kept, but dequeues as
// id 0 in its place, so replies keep the order in which the client sent.
TEST(CommandQueue, FullQueueKeepsThePlaceOfADroppedText) {
  CEcfCommandQueue queue;
  for (int i = 1; i <= 255; ++i) ASSERT_EQ(queue.EnqueueCommand("[" + std::to_string(i) + "]"), 0);
  EXPECT_EQ(queue.EnqueueCommand("[999]"), 17);
  EXPECT_EQ(queue.PendingTexts(), 255);
  queue.DequeueCommand();
  EXPECT_EQ(queue.CommandId(), 1);
  EXPECT_EQ(queue.EnqueueCommand("[256]"), 0);
  EXPECT_EQ(queue.PendingTexts(), 255);

  std::vector<std::int32_t> ids;
  while (!queue.IsEmpty()) {
    queue.DequeueCommand();
    ids.push_back(queue.CommandId());
  }
  ASSERT_EQ(ids.size(), 256u);
  for (int i = 0; i < 254; ++i) ASSERT_EQ(ids[i], i + 2);
  EXPECT_EQ(ids[254], 0);  // the dropped [999]
  EXPECT_EQ(ids[255], 256);
}

// A text that could not be kept dequeues as id 0 in its place; every entry,
// kept or not, comes out with the client that sent it, so that its answer
// finds that client.
TEST(CommandQueue, RejectedTextDequeuesAsUnknownInItsPlaceWithItsClient) {
  CEcfCommandQueue queue;
  queue.EnqueueRejected(5);
  queue.EnqueueCommand("[1]", 6);
  queue.EnqueueRejected(6);
  queue.EnqueueRejected(5);
  queue.EnqueueCommand("[2]", 5);
  queue.EnqueueRejected(5);
  queue.EnqueueRejected(5);
  using Entry = std::pair<std::int32_t, std::uint64_t>;
  std::vector<Entry> entries;
  while (!queue.IsEmpty()) {
    queue.DequeueCommand();
    entries.emplace_back(queue.CommandId(), queue.CommandClient());
  }
  EXPECT_EQ(entries, (std::vector<Entry>{{0, 5}, {1, 6}, {0, 6}, {0, 5}, {2, 5}, {0, 5}, {0, 5}}));
  queue.DequeueCommand();  // nothing left: nobody's
  EXPECT_EQ(Entry(queue.CommandId(), queue.CommandClient()), Entry(0, 0));

  // A text dropped for a full queue keeps its client too.
  for (int i = 1; i <= 255; ++i) ASSERT_EQ(queue.EnqueueCommand("[1]", 1), 0);
  EXPECT_EQ(queue.EnqueueCommand("[2]", 2), 17);
  for (int i = 1; i <= 255; ++i) queue.DequeueCommand();
  queue.DequeueCommand();
  EXPECT_EQ(Entry(queue.CommandId(), queue.CommandClient()), Entry(0, 2));
  EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace
