// The command set as a whole: the counts and the reader's share, the
// unknown ids, each command's use of the archive and answer to another
// program's hold, and the 16-bit view of the channel's id.

#include "commandserver/ecf_command_table.h"
#include "commandserver/test_held_answers.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

namespace {

using ECF::CommandGroup;

TEST(EcfCommandTable, HoldsSixtyEightCommandsOfWhichTheReaderServesFortyThree) {
  int database = 0, global = 0, mainOnly = 0;
  std::set<std::pair<int, CommandGroup>> seen;
  for (const ECF::CommandSpec& spec : ECF::Commands()) {
    EXPECT_TRUE(seen.insert({spec.id, spec.group}).second) << spec.id;
    (spec.group == CommandGroup::Database ? database : global)++;
    if (spec.mainOnly) ++mainOnly;
    for (char kind : spec.args) EXPECT_NE(std::string_view("TSLFOR").find(kind), std::string_view::npos);
  }
  EXPECT_EQ(database, 50);
  EXPECT_EQ(global, 18);
  EXPECT_EQ(mainOnly, 25);
}

TEST(EcfCommandTable, FindsEachIdOnlyInItsGroup) {
  struct Case {
    int id;
    const char* word;
    CommandGroup group;
  };
  for (const Case& c : {Case{10, "OPENINBOX", CommandGroup::Database},
                        Case{906, "WAITFORRESONSE", CommandGroup::Global},
                        Case{70, "MERGE", CommandGroup::Global},
                        Case{77, "SIMPLESEARCH", CommandGroup::Database}}) {
    SCOPED_TRACE(c.id);
    const ECF::CommandSpec* spec = ECF::FindCommand(std::int16_t(c.id), c.group);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(ECF::TraceName(*spec), QStringLiteral("ECF_CMD_") + c.word);
    const CommandGroup other =
        c.group == CommandGroup::Database ? CommandGroup::Global : CommandGroup::Database;
    EXPECT_EQ(ECF::FindCommand(std::int16_t(c.id), other), nullptr);
  }
  for (int unknown : {0, -1, 37, 52, 58, 66, 73, 74, 78, 904, 907}) {
    EXPECT_EQ(ECF::FindCommand(std::int16_t(unknown), CommandGroup::Database), nullptr) << unknown;
    EXPECT_EQ(ECF::FindCommand(std::int16_t(unknown), CommandGroup::Global), nullptr) << unknown;
  }
}

// The reply the server sends for a row's answer to a hold (AnswerHeld).
const char* replyOf(ECF::HeldAnswer held) {
  switch (held) {
    case ECF::HeldAnswer::Err3:
      return "<ERR>3";
    case ECF::HeldAnswer::Err7:
      return "<ERR>7";
    case ECF::HeldAnswer::Err31:
      return "<ERR>31";
    case ECF::HeldAnswer::False:
      return "<BOOL>0";
    case ECF::HeldAnswer::MinusOne:
      return "<NUM>-1";
    case ECF::HeldAnswer::None:
    case ECF::HeldAnswer::Undecided:
      break;
  }
  return "";
}

// Each row's use of the archive and its answer to another program's hold
// are those its clients are told, both ways: a command told to work
// without the archive is marked as using none of it, one told to answer a
// hold uses it and answers so; a command told to write is marked writing,
// and only those.
TEST(EcfCommandTable, EachCommandUsesTheArchiveAndAnswersItsHoldAsItsClientsAreTold) {
  using ECF::ArchiveUse;
  EXPECT_EQ(std::size(ecftest::kTold), ECF::Commands().size());
  for (const ECF::CommandSpec& spec : ECF::Commands()) {
    SCOPED_TRACE(spec.id);
    const ecftest::Told* told = ecftest::told(spec.id);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(spec.archive == ArchiveUse::None, told->held == ecftest::kAsUsual);
    EXPECT_EQ(spec.archive == ArchiveUse::Writes, told->writes);
    EXPECT_EQ(ECF::WritesArchive(spec.id), told->writes);
    if (told->held != ecftest::kAsUsual) {
      EXPECT_STREQ(replyOf(spec.held), told->held);
    }
  }
}

TEST(EcfCommandTable, TheServerActsOnTheLowSixteenBitsSigned) {
  EXPECT_EQ(ECF::CommandId16(65546), 10);
  EXPECT_EQ(ECF::CommandId16(65535), -1);
  EXPECT_EQ(ECF::CommandId16(-1), -1);
  EXPECT_EQ(ECF::CommandId16(0x10384), 0x384);
  EXPECT_EQ(ECF::CommandId16(906), 906);
}

}  // namespace
