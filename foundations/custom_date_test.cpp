/*
 * Checks the conversion of dates between stored text and displayed form: the pure pattern
 * functions first, then the display under several default locales. The built pattern outlives a
 * single test, so the table of shown dates rebuilds it for each locale, while first-use behaviour
 * is tried in a child process where nothing has built it yet. The fixture collects the log and
 * puts the default locale back after each of its tests.
 */
#include "foundations/custom_date.h"

#include <gtest/gtest.h>

#include "foundations/test_log.h"

#include <QFile>
#include <QLocale>

#include "foundations/log_writer.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace {

using namespace CustomDate;

TEST(DisplayPattern, FollowsTheShortDateFormat) {
  struct Case {
    const char* format;
    const char* pattern;
  };
  const Case cases[] = {
      {"dd.MM.yyyy", "dd.mm.yy"},
      {"M/d/yyyy", "mm/dd/yy"},
      {"d-M-yyyy", "dd-mm-yy"},
      {"yyyy-MM-dd", "yy-mm-dd"},
      {"d MMM yyyy", "dd mm yy"},
      {"yyyy. MM. dd.", "yy/mm/dd"},  // two-character separator
      {"d.MM.yy '\xD0\xB3'.", "dd.mm.yy"},
      {"dddd, MMMM d, yyyy", "dd/mm/yy"},
      {"MM/yyyy", ""},  // no day
      {"D/m/Y", ""},    // field letters are case-sensitive
      {"", ""},
  };
  for (const Case& c : cases) {
    // Decoded as UTF-8 because one format carries non-ASCII bytes after its last field; they must
    // leave the pattern unchanged.
    const QString format = QString::fromUtf8(c.format);
    EXPECT_EQ(DisplayPatternFor(format, DateSeparatorOf(format)), c.pattern) << c.format;
  }
}

class DisplayDates : public testing::Test {
 protected:
  // The default locale is process-wide, so a test that left its own in place would alter later
  // ones.
  void TearDown() override { QLocale::setDefault(QLocale::system()); }
  QString log() const { return log_.text(); }
  TestLog log_;
};

// Run as a process of its own: the pattern is the process's, built at its
// first use.
TEST_F(DisplayDates, DISABLED_BuiltOnceFromTheLocaleAtFirstUse) {
  QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
  // No InitDateFormat call comes before this, so the display itself must build the pattern, and
  // the log line below shows that it did.
  EXPECT_EQ(FormatDisplayDate("20240315"), "15-03-24");
  EXPECT_EQ(log(), "Using (modified) system short date 'dd-mm-yy' as date format\r\n");
  // A later change of the locale is not seen.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(FormatDisplayDate("20240315"), "15-03-24");
}

TEST_F(DisplayDates, BuiltOnceFromTheLocaleAtFirstUse) {
  // The name must match the disabled test's exactly, DISABLED_ included, or the child has no such
  // test to run.
  const testsupport::ChildResult child = testsupport::runChildTest(
      QStringLiteral("DisplayDates.DISABLED_BuiltOnceFromTheLocaleAtFirstUse"));
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST_F(DisplayDates, StoredTextsShownInThePattern) {
  struct Case {
    QLocale locale;
    const char* stored;
    const char* shown;
  };
  // The text 202403 ends before offset 6, so its day is empty and -03-24 results; yyyymmdd shows
  // that letters put in are not read again as markers.
  const Case cases[] = {
      {QLocale(QLocale::Dutch, QLocale::Netherlands), "20240315", "15-03-24"},
      {QLocale(QLocale::Dutch, QLocale::Netherlands), "", "--"},
      {QLocale(QLocale::Dutch, QLocale::Netherlands), "202403", "-03-24"},
      {QLocale(QLocale::Dutch, QLocale::Netherlands), "yyyymmdd", "dd-mm-yy"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "20240315", "03/15/24"},
      {QLocale(QLocale::German, QLocale::Germany), "19991231", "31.12.99"},
      {QLocale(QLocale::Hungarian, QLocale::Hungary), "20240315", "24/03/15"},
  };
  for (const Case& c : cases) {
    QLocale::setDefault(c.locale);
    InitDateFormat();
    EXPECT_EQ(FormatDisplayDate(c.stored), c.shown) << c.stored;
  }
}

TEST(StoredDates, ValidityTest) {
  struct Case {
    QString text;
    bool valid;
  };
  const Case cases[] = {
      {"20240315", true},  {"00010101", true},   {"20240231", true},  // day not checked per month
      {"20241301", false}, {"20240300", false},  {"00000315", false},  {"20240132", false},
      {"2024031", false},  {"202403155", false}, {"2024-03-1", false}, {"+2024031", false},
      {" 2024031", false}, {"", false},          {QString(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidYMD(c.text), c.valid) << c.text.toStdString();
}

TEST(StoredDates, Conversions) {
  EXPECT_EQ(DateToYMD(QDate(2024, 3, 5)), "20240305");
  // Years below 1000 are padded to four digits, which keeps the text at eight characters.
  EXPECT_EQ(DateToYMD(QDate(999, 12, 31)), "09991231");
  EXPECT_EQ(DateToYMD(QDate()), "");
  EXPECT_EQ(FormatYearMonth(QDate(2024, 3, 15)), "2024 03");
  EXPECT_EQ(FormatYearMonth(QDate(987, 11, 1)), "0987 11");
}

}  // namespace
