/*
 * Feeds text straight to the parser in the first two tests and goes through a real file in the
 * third. Comparing the complete log text also proves that comments and malformed lines are dropped
 * without a message.
 */
#include "capture/paper_format.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

#include "foundations/test_log.h"

namespace capture {
namespace {

QStringList names(const std::vector<PaperFormatEntry>& formats) {
  QStringList out;
  for (const auto& f : formats) out << f.Name;
  return out;
}

TEST(PaperFormat, TheFiveLineFileGivesA4A5A3Letter) {
  TestLog log;
  std::vector<PaperFormatEntry> formats = builtInPaperFormats();
  parsePaperFormats(
      "# my formats\r\n"
      "A3, 2970, 4200\r\n"
      "x,1,2\r\n"
      "Wide, 40000, 100\r\n"
      "Letter, 2159, 2794\r\n",
      formats);
  // "x,1,2" has only five characters and counts as a comment; "Wide" is over 32767 and is the one
  // line that logs.
  EXPECT_EQ(names(formats), (QStringList{"A4", "A5", "A3", "Letter"}));
  EXPECT_EQ(formats[0].Width, 2080);
  EXPECT_EQ(formats[0].Height, 2965);
  EXPECT_EQ(formats[1].Height, 1480);
  EXPECT_EQ(formats[2].Width, 2970);
  EXPECT_EQ(formats[3].Height, 2794);
  EXPECT_EQ(log.text(), "Custom paper format 'Wide': invalid width specified\r\n");
}

TEST(PaperFormat, LinesJudgedOneByOne) {
  TestLog log;
  std::vector<PaperFormatEntry> formats;
  parsePaperFormats(
      "  Card , 850 , 550  \n"  // blanks round every field
      "NoSecondComma, 100\n"    // ignored
      "Text, wide, 100\n"       // not numeric: ignored
      "Tall, 100, 99999\n"      // height out of range
      "Zero, 0, 100\n"          // no paper: refused
      "Flat, 100, -20\n"        // no paper: refused
      "Half, 2080.5, 2965.5\n"  // halves to the even number
      "#Comment, 1, 2\n"
      "Rest, 100, 200, 300\n",  // the height is the rest: not numeric
      formats);
  ASSERT_EQ(names(formats), (QStringList{"Card", "Half"}));
  EXPECT_EQ(formats[0].Width, 850);
  // 2080.5 goes down to 2080 and 2965.5 up to 2966, each to its even neighbour.
  EXPECT_EQ(formats[1].Width, 2080);
  EXPECT_EQ(formats[1].Height, 2966);
  EXPECT_EQ(log.text(),
            "Custom paper format 'Tall': invalid height specified\r\n"
            "Custom paper format 'Zero': invalid width specified\r\n"
            "Custom paper format 'Flat': invalid height specified\r\n");
}

TEST(PaperFormat, BinaryAndHugeFilesAndMissingFile) {
  TestLog log;
  const QString dir = testsupport::makeScratchDir("paper");
  std::vector<PaperFormatEntry> formats;
  loadPaperFormatFile(dir + "/PaperFormat", formats);
  EXPECT_TRUE(formats.empty());

  QByteArray binary(200'000, '\0');
  // The fixed seed gives the same bytes on every run.
  QRandomGenerator rng(7);
  for (char& c : binary) c = char(rng.bounded(256));
  // The leading line end closes the random line, so "Good" starts its own. Random bytes might form
  // entries by chance, so only the last one is checked.
  binary += "\nGood, 100, 200\n";
  QFile file(dir + "/PaperFormat");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(binary);
  file.close();
  loadPaperFormatFile(dir + "/PaperFormat", formats);
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats.back().Name, "Good");

  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // 200,000 lines of 19 bytes make 3.8 million bytes, over the size limit, and the part kept still
  // holds far more than 1000 entries, so both messages appear.
  for (int i = 0; i < 200'000; ++i) file.write("Format, 1000, 2000\n");
  file.close();
  // Loading appends, so the earlier entries must go before counting.
  formats.clear();
  loadPaperFormatFile(dir + "/PaperFormat", formats);
  EXPECT_EQ(formats.size(), 1000u);
  EXPECT_TRUE(log.text().contains("too large"));
  EXPECT_TRUE(log.text().contains("too many entries"));
}

}  // namespace
}  // namespace capture
