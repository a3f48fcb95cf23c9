// The scanner bits, the page-count text and the word list's text form.

#include "shell/settings/settings_rules.h"

#include <gtest/gtest.h>

namespace {

using settings::cacheCountFromText;

// Each row is checked in both directions: flags to boxes, then the same boxes back to flags.
TEST(TwainBits, BoxesFollowTheBitsWithTheDriverBitInverted) {
  struct Case {
    std::int32_t flags;
    std::array<bool, 5> boxes;
    std::int32_t savedBack;
  };
  // With 0 the driver bit is clear, so box 1 is checked and adds nothing when saved. In the row
  // with 4 only that bit lies within the five boxes; -1 has every bit set, so the five add up to
  // 31.
  const Case cases[] = {
      {0, {false, true, false, false, false}, 0},
      {16, {false, true, false, false, true}, 16},
      {26, {false, false, false, true, true}, 26},
      {31, {true, false, true, true, true}, 31},
      // Bits beyond the five boxes are not kept.
      {0x7FFFFFE0 | 4, {false, true, true, false, false}, 4},
      {-1, {true, false, true, true, true}, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings::twainBoxesFromFlags(c.flags), c.boxes) << c.flags;
    EXPECT_EQ(settings::twainFlagsFromBoxes(c.boxes), c.savedBack) << c.flags;
  }
}

// Covers all four combinations; just one leaves the box free.
TEST(TwainBits, DeviceBoxIsFreeOnlyWithAlternativeDriverAndFullInitialisation) {
  EXPECT_TRUE(settings::deviceBoxFree(true, false));
  EXPECT_FALSE(settings::deviceBoxFree(true, true));
  EXPECT_FALSE(settings::deviceBoxFree(false, false));
  EXPECT_FALSE(settings::deviceBoxFree(false, true));
}

TEST(CacheCount, NumericTextsRoundHalfToEvenAndOthersGiveTwenty) {
  struct Case {
    const char* text;
    bool numeric;
    std::int32_t value;
  };
  // "1.5" and "2.5" both give 2, and "0.5" gives 0, which plain rounding up of halves would not.
  // "0" is a valid count of 0 here. The long row of nines passes the pattern but exceeds the int32
  // limit, so it falls back to 20 like the malformed texts.
  const Case cases[] = {
      {"5", true, 5},
      {"1.5", true, 2},
      {"2.5", true, 2},
      {"0.5", true, 0},
      {"1.2", true, 1},
      {"3.", true, 3},
      {".5", true, 0},
      {"999", true, 999},
      {"0", true, 0},
      {"", false, 20},
      {".", false, 20},
      {"1.2.3", false, 20},
      {"-5", false, 20},
      {"abc", false, 20},
      {"1e3", false, 20},
      {" 7", false, 20},
      {"99999999999999", false, 20},
  };
  for (const Case& c : cases) {
    const auto count = cacheCountFromText(QString::fromLatin1(c.text));
    EXPECT_EQ(count.numeric, c.numeric) << c.text;
    EXPECT_EQ(count.value, c.value) << c.text;
  }
  // Unlike a typed "0", a stored 0 shows the default.
  EXPECT_EQ(settings::cacheTextFromStored(0), "20");
  EXPECT_EQ(settings::cacheTextFromStored(-7), "20");
  EXPECT_EQ(settings::cacheTextFromStored(35), "35");
  EXPECT_EQ(settings::cacheTextFromStored(250000), "999");
}

TEST(CacheCount, OnlyDigitsPointAndBackspacePass) {
  for (QChar c : QStringLiteral("0123456789.")) EXPECT_TRUE(settings::cacheKeyAccepted(c));
  EXPECT_TRUE(settings::cacheKeyAccepted(QChar(8)));
  // The comma is refused because the point is the decimal sign in every locale, and "e" because
  // exponents are not numeric here.
  for (QChar c : QStringLiteral("a-+ ,e\r\t")) EXPECT_FALSE(settings::cacheKeyAccepted(c));
}

TEST(WordText, SplitsAtEveryLineBreakCutsAndSkipsBlankLines) {
  const QString sixty(60, QLatin1Char('x'));
  // Mixes CR LF and LF, an empty line, a line of blanks, a leading blank and a line over the
  // limit.
  const QString text = "beta\r\nalpha\n\n   \n leading\r\n" + sixty + "\nlast";
  EXPECT_EQ(settings::wordsFromText(text),
            (QStringList{"beta", "alpha", " leading", sixty.left(50), "last"}));
  // Duplicates stay, and the closing break adds no word.
  EXPECT_EQ(settings::wordsFromText("same\nsame\n"), (QStringList{"same", "same"}));
  // Splitting an empty text yields one empty piece, which is skipped as blank.
  EXPECT_TRUE(settings::wordsFromText("").isEmpty());
  // A character of two UTF-16 units is never cut in half.
  const QString astral = QString(49, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x93\x84");
  // The unit at index 49 is the first half of the pair, so the cut moves from 50 to 49 and the
  // whole character goes.
  EXPECT_EQ(settings::wordsFromText(astral + "b"), QStringList{QString(49, QLatin1Char('a'))});
  // An empty word is written as an empty line; only the way back drops it.
  EXPECT_EQ(settings::textFromWords({"a", "", "b"}), "a\n\nb\n");
}

}  // namespace
