/*
 * Checks the naming rules with tables of inputs and expected results, among them the limits and
 * the odd values. Each table check prints its input on failure, so the broken case can be told
 * from the log.
 */
#include <gtest/gtest.h>

#include "output/mail_naming.h"

namespace {

using namespace output;

// "a/../b" gives "a#..#b": the dots are not leading there and stay. The explicit length 3 keeps
// the NUL inside "a\0b", and CR LF counts as two characters, hence two underscores.
TEST(MailNaming, DocumentNamesBecomeVisibleFileNamesInTheFolder) {
  const struct {
    QString name;
    const char* file;
  } cases[] = {
      {"Invoice", "Invoice"},   {"..", "__"},          {".", "_"},
      {"/", "#"},               {"", "_"},             {".x", "_x"},
      {"a/../b", "a#..#b"},     {"%s", "%s"},          {"-x", "-x"},
      {QString::fromUtf8("a\0b", 3), "a_b"}, {"two\r\nlines", "two__lines"}, {"a:b*c?", "a#b#c#"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MailFileName(c.name), QString::fromUtf8(c.file)) << c.name.toStdString();
  }
}

TEST(MailNaming, DepthChoosesExtensionAndFormatCode) {
  const struct {
    int bits;
    const char* extension;
    // 4, 32 and 0 bits have no case of their own and take the default.
    int code;
  } cases[] = {{1, ".tif", 29}, {4, ".tif", 87}, {8, ".jpg", 10},  {12, ".jpg", 10},
               {16, ".jpg", 10}, {24, ".jpg", 10}, {32, ".tif", 87}, {0, ".tif", 87}};
  for (const auto& c : cases) {
    const MailImageFormat f = MailFormatForBits(c.bits);
    EXPECT_EQ(f.extension, QString::fromLatin1(c.extension)) << c.bits;
    EXPECT_EQ(f.formatCode, c.code) << c.bits;
  }
}

// 150 is the last value without reduction. For 65535 the zeros after the point do not count
// towards the 15 digits.
TEST(MailNaming, ReductionFactorAndItsText) {
  const struct {
    int dpi;
    const char* text;
  } cases[] = {{0, "1"},   {100, "1"},   {150, "1"},
               {300, "0.5"}, {350, "0.428571428571429"}, {65535, "0.00228885328450446"},
               {-20, "1"}};
  for (const auto& c : cases) {
    EXPECT_EQ(DoubleText(MailReductionFactor(c.dpi)), QString::fromLatin1(c.text)) << c.dpi;
  }
}

TEST(MailNaming, BodyLineNamesTheFileWithoutItsFolder) {
  EXPECT_EQ(MailBodyLine("/tmp/m/A.jpg", false, "(selection)"), "A.jpg\r\n");
  EXPECT_EQ(MailBodyLine("/tmp/m/A.jpg", true, "(selection)"), "A.jpg(selection)\r\n");
  EXPECT_EQ(MailBodyLine("/tmp/m/D - 03.jpg", false, "(selection)"), "D - 03.jpg\r\n");
}

}  // namespace
