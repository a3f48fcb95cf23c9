// The command set as a whole: the counts and the reader's share, the
// unknown ids, and the 16-bit view of the channel's id.

#include "commandserver/ecf_command_table.h"

#include <gtest/gtest.h>

#include <map>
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

// What a command answers once another program's hold stopped it, as its
// clients know it: <ERR>31 for an archive kept busy, unless the command
// tells its failures otherwise.
TEST(EcfCommandTable, EachCommandAnswersAnotherProgramsHoldAsItsClientsKnowIt) {
  using ECF::HeldAnswer;
  const std::map<int, HeldAnswer> told{
      {25, HeldAnswer::Err31}, {26, HeldAnswer::Err31},    {27, HeldAnswer::Err31},
      {28, HeldAnswer::Err31}, {29, HeldAnswer::Err31},    {11, HeldAnswer::Err31},
      {13, HeldAnswer::Err31}, {21, HeldAnswer::Err31},    {72, HeldAnswer::Err31},
      {24, HeldAnswer::Err31}, {65, HeldAnswer::Err31},    {30, HeldAnswer::Err31},
      {45, HeldAnswer::Err31}, {77, HeldAnswer::Err31},    {41, HeldAnswer::Err31},
      {64, HeldAnswer::False}, {62, HeldAnswer::Err3},     {63, HeldAnswer::Err3},
      {70, HeldAnswer::Err3},  {9, HeldAnswer::Err3},      {76, HeldAnswer::Err3},
      {71, HeldAnswer::Err7},  {43, HeldAnswer::MinusOne}, {19, HeldAnswer::None},
      {906, HeldAnswer::None}};
  for (const ECF::CommandSpec& spec : ECF::Commands()) {
    SCOPED_TRACE(spec.id);
    EXPECT_NE(spec.held, HeldAnswer::Undecided);
    // A command without a reply sends none for a hold either.
    EXPECT_EQ(spec.reply == ECF::ReplyKind::None, spec.held == HeldAnswer::None);
    if (const auto known = told.find(spec.id); known != told.end()) {
      EXPECT_EQ(spec.held, known->second);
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
