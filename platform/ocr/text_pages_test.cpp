/*
 * Checks the word score on small pairs worked out by hand, and the size and resolution of a drawn
 * page, without running a recogniser.
 */
#include "platform/ocr/text_pages.h"

#include <gtest/gtest.h>

TEST(TextPages, WordsCorrectIsTheLongestCommonSubsequence) {
  struct Case {
    const char* truth;
    const char* read;
    int matched;
    int total;
  };
  const Case cases[] = {
      {"The quick brown fox.", "the quick brown fox", 4, 4},
      {"a b c d", "a x c d b", 3, 4},
      {"a b c", "", 0, 3},
      {"Eén, twee", "eén twee drie", 2, 2},
      {"", "anything", 0, 0},
  };
  for (const Case& c : cases) {
    const textpages::WordScore s =
        textpages::wordsCorrect(QString::fromUtf8(c.truth), QString::fromUtf8(c.read));
    EXPECT_EQ(s.matched, c.matched) << c.truth << " / " << c.read;
    EXPECT_EQ(s.total, c.total);
  }
}

TEST(TextPages, RenderGivesAPageOfTheAskedSizeAndResolution) {
  const QImage page = textpages::render(QStringLiteral("Hello"), 300);
  // A4 at 300 dpi: 210 / 25.4 * 300 = 2480.3 and 297 / 25.4 * 300 = 3507.9, each rounded to the
  // nearest pixel.
  EXPECT_EQ(page.width(), 2480);
  EXPECT_EQ(page.height(), 3508);
  EXPECT_EQ(page.dotsPerMeterY(), 11811);
}
