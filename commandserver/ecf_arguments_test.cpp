// Numeric, flag and on/off arguments as a client may send them.

#include "commandserver/ecf_arguments.h"

#include <gtest/gtest.h>

namespace {

TEST(EcfArguments, NumbersAreRoundedHalfToEvenAndMustFit) {
  struct Case {
    const char* text;
    int bits;
    std::int32_t value;
    ECF::EcfResult error;
  };
  // Many rows probe a border from both sides: 2.49 and 2.51 around the tie 2.5, or -32768 and
  // -32769 for 16 bits. The latter returns with 32 bits, where it fits.
  const Case cases[] = {
      {"42", 16, 42, 0},
      {"  -17\t", 16, -17, 0},
      {"+5", 32, 5, 0},
      {"2.5", 16, 2, 0},
      {"3.5", 16, 4, 0},
      {"-2.5", 16, -2, 0},
      {"2.51", 16, 3, 0},
      {"2.49", 16, 2, 0},
      {".5", 16, 0, 0},
      {"7.", 16, 7, 0},
      {"32767", 16, 32767, 0},
      {"-32768", 16, -32768, 0},
      {"32767.5", 16, 0, ECF::ECF_ERR_INVALIDARG},
      {"-32769", 16, 0, ECF::ECF_ERR_INVALIDARG},
      {"-32769", 32, -32769, 0},
      {"2147483647", 32, 2147483647, 0},
      {"-2147483648", 32, -2147483647 - 1, 0},
      {"2147483648", 32, 0, ECF::ECF_ERR_INVALIDARG},
      {"99999999999", 32, 0, ECF::ECF_ERR_INVALIDARG},
      {"99999999999999999999999999", 32, 0, ECF::ECF_ERR_INVALIDARG},
      {"abc", 16, 0, ECF::ECF_ERR_INVALIDARG},
      {"1e999", 32, 0, ECF::ECF_ERR_INVALIDARG},
      {"5x", 16, 0, ECF::ECF_ERR_INVALIDARG},
      {"1 2", 16, 0, ECF::ECF_ERR_INVALIDARG},
      {"-", 16, 0, ECF::ECF_ERR_INVALIDARG},
      {".", 16, 0, ECF::ECF_ERR_INVALIDARG},
      {"--1", 16, 0, ECF::ECF_ERR_INVALIDARG},
      {"", 16, 0, ECF::ECF_ERR_MISSINGARG},
      {"   ", 32, 0, ECF::ECF_ERR_MISSINGARG},
  };
  for (const Case& c : cases) {
    // Names the row's text in a failure, since the same checks serve the whole table.
    SCOPED_TRACE(c.text);
    const ECF::NumberArg n = ECF::ParseNumber(QString::fromLatin1(c.text), c.bits);
    EXPECT_EQ(n.error, c.error);
    // The value means nothing beside an error, so it is compared only when the row expects
    // success.
    if (c.error == 0) {
      EXPECT_EQ(n.value, c.value);
    }
  }
}

TEST(EcfArguments, FlagIsExactlyOne) {
  EXPECT_TRUE(ECF::ParseFlag("1"));
  // The text is neither trimmed nor read as a number, so " 1" and "01" are false, and so is "on",
  // which ParseOnOff accepts.
  for (const char* text : {"", "0", " 1", "1 ", "on", "true", "01", "2"})
    EXPECT_FALSE(ECF::ParseFlag(QString::fromLatin1(text))) << text;
}

TEST(EcfArguments, OnOffSetsClearsOrLeavesTheFlag) {
  struct Case {
    const char* text;
    bool from;
    bool to;
  };
  // The unknown text "yes" runs from both starting values, which tells a flag left alone from one
  // forced to either state.
  for (const Case& c : {Case{"1", false, true}, Case{"on", false, true}, Case{"ON", false, true},
                        Case{"oN", false, true}, Case{"0", true, false}, Case{"off", true, false},
                        Case{"OFF", true, false}, Case{"yes", false, false}, Case{"yes", true, true},
                        Case{"", true, true}, Case{"2", false, false}, Case{" on", false, false}}) {
    bool flag = c.from;
    EXPECT_EQ(ECF::ParseOnOff(flag, QString::fromLatin1(c.text)), 0);
    EXPECT_EQ(flag, c.to) << c.text << " from " << c.from;
  }
}

TEST(EcfArguments, StoreArgumentCutsOnlyWithAMaximum) {
  // Ten characters over the limit used below, so a cut at 50 shows, and the call without a limit
  // must bring all 60.
  const QString sixty(60, QChar(u'n'));
  QString target = QStringLiteral("old");
  EXPECT_EQ(ECF::StoreArgument(target, sixty, 50), 0);
  EXPECT_EQ(target, sixty.left(50));
  EXPECT_EQ(ECF::StoreArgument(target, sixty), 0);
  EXPECT_EQ(target, sixty);
  // An empty source replaces the old text instead of keeping it, and being shorter than the limit
  // is no error.
  EXPECT_EQ(ECF::StoreArgument(target, QString(), 50), 0);
  EXPECT_TRUE(target.isEmpty());
}

}  // namespace
