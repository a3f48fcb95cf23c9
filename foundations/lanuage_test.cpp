#include "foundations/lanuage.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>

#include "foundations/test_log.h"

#include "foundations/log_writer.h"
#include "foundations/resource_texts.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/splash_progress.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace {

struct FormatCase {
  const char* templateText;
  QVariantList arguments;
  const char* expected;
};

TEST(FormatText, FillsPlaceholdersInOrder) {
  const FormatCase cases[] = {
      {"Progress: %s of %s", {3, 10}, "Progress: 3 of 10"},
      {"%n%nCode: %i", {5}, "\r\n\r\nCode: 5"},
      // An argument's own "%s" stays as it is; the next argument goes to the
      // template's next placeholder.
      {"%s", {"first %s", "second"}, "first %s"},
      {"%s|%s", {"a %s b", "c"}, "a %s b|c"},
      // Placeholders without arguments stay; "%i" then shows as "%s".
      {"%s and %s", {"one"}, "one and %s"},
      {"Code %i", {}, "Code %s"},
      // "%S" is taken as a placeholder too, "%N" is not a line break.
      {"%S/%N", {"x"}, "x/%N"},
      // "%n" and "%i" inside an argument stay as typed.
      {"[%s]", {"a%nb %i"}, "[a%nb %i]"},
      {"%s%n", {"%"}, "%\r\n"},
      {"x%", {"y"}, "x%"},
      // A placeholder split over an argument and the template is none.
      {"%s%s", {"%", "s"}, "%s"},
      // More arguments than placeholders: the rest change nothing.
      {"only %s", {1, 2, 3}, "only 1"},
      {"", {1}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Lanuage::FormatText(c.templateText, c.arguments), QString(c.expected))
        << c.templateText;
  }
}

class TextService : public testing::Test {
 protected:
  QString log() const { return log_.text(); }
  TestLog log_;
};

TEST_F(TextService, ReadsTheLibrarysText) {
  EXPECT_EQ(Lanuage::GetText(726, "Voortgang: %s van %s"), "Progress: %s of %s");
  EXPECT_EQ(Resource::LoadResString(174, "x"), "Sortavo 5");
  EXPECT_EQ(User::ResString(20000), "ERROR_FAILURE - Unknown error.");
  EXPECT_EQ(log(), "");
}

TEST_F(TextService, MissingNumberGivesTheDefaultAndARedLine) {
  EXPECT_EQ(Lanuage::GetText(175, "Standaard"), "Standaard");
  EXPECT_EQ(User::ResString(20020), "20020");
  EXPECT_EQ(log(),
            "Resources not found [175], default = Standaard\r\n"
            "Resources not found [20020], default = 20020\r\n");
}

TEST_F(TextService, EachTextAdvancesTheSplashWhileItIsUp) {
  int steps = 0;
  frmSplash::SetProgressHandler([&](int step) { steps += step; });
  Lanuage::GetText(174, "");
  g_bSplashActive = true;
  Lanuage::GetText(174, "");
  Lanuage::GetText(175, "");
  g_bSplashActive = false;
  frmSplash::SetProgressHandler({});
  EXPECT_EQ(steps, 2);
}

// Runs in a program folder without the resource library.
TEST(TextServiceChild, DISABLED_WithoutLibrary) {
  TestLog log;
  EXPECT_EQ(Lanuage::GetText(726, "Voortgang"), "Voortgang");
  EXPECT_EQ(User::ResString(20010), "20010");
  EXPECT_EQ(log.text(),
            "Failed to load library trov5wui.dll\r\nFailed to load library trov5wui.dll\r\n");
}

TEST(TextServiceChild, MissingLibraryGivesDefaults) {
  const auto result = testsupport::runChildTestInProgramFolder(
      "TextServiceChild.DISABLED_WithoutLibrary", testsupport::makeScratchDir("nolib"));
  EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

// Runs in a program folder whose resource library goes away after the first
// text: that text comes back as before, others fall back to their defaults.
TEST(TextServiceChild, DISABLED_KeepsTextsFound) {
  TestLog log;
  EXPECT_EQ(Lanuage::GetText(174, "x"), "Sortavo 5");
  ASSERT_TRUE(QFile::remove(QCoreApplication::applicationDirPath() + "/libtrov5wui.so"));
  EXPECT_EQ(Lanuage::GetText(174, "x"), "Sortavo 5");
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(Lanuage::GetText(726, "Voortgang"), "Voortgang");
  EXPECT_EQ(log.text(), "Failed to load library trov5wui.dll\r\n");
}

TEST(TextServiceChild, TextsFoundAreKeptForTheRun) {
  const QString lib = QCoreApplication::applicationDirPath() + "/libtrov5wui.so";
  const auto result = testsupport::runChildTestInProgramFolder(
      "TextServiceChild.DISABLED_KeepsTextsFound", testsupport::makeScratchDir("textcache"),
      {{lib, "libtrov5wui.so"}});
  EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

// Runs in a program folder whose resource library is replaced by another
// build after the first text: a text asked for afterwards comes from the new
// file, as a load per text would find it.
TEST(TextServiceChild, DISABLED_ReplacedLibrary) {
  TestLog log;
  EXPECT_EQ(Lanuage::GetText(174, "x"), "Sortavo 5");
  const QString folder = QCoreApplication::applicationDirPath();
  const QString replacement = folder + "/replacement.so";
  ASSERT_TRUE(QFile::exists(replacement));
  ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(),
                     QFile::encodeName(folder + "/libtrov5wui.so").constData()),
            0);
  EXPECT_EQ(Lanuage::GetText(1216, "x"), QString(1023, QChar('L')));
  EXPECT_EQ(log.text(), "");
}

TEST(TextServiceChild, AReplacedLibraryIsLoadedAgain) {
  const QString folder = QCoreApplication::applicationDirPath();
  const auto result = testsupport::runChildTestInProgramFolder(
      "TextServiceChild.DISABLED_ReplacedLibrary", testsupport::makeScratchDir("textreplace"),
      {{folder + "/libtrov5wui.so", "libtrov5wui.so"},
       {folder + "/testlibs/trov5wui-longtext/libtrov5wui.so", "replacement.so"}});
  EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

// Runs beside a test build of the library that holds one text of 1100
// characters under number 1216.
TEST(TextServiceChild, DISABLED_LongText) {
  const QString text = Resource::LoadResString(1216, "x");
  EXPECT_EQ(text.size(), 1023);
  EXPECT_EQ(text, QString(1023, QChar('L')));
}

TEST(TextServiceChild, LongTextIsCutTo1023Characters) {
  const QString lib = QCoreApplication::applicationDirPath() + "/testlibs/trov5wui-longtext/libtrov5wui.so";
  const auto result = testsupport::runChildTestInProgramFolder(
      "TextServiceChild.DISABLED_LongText", testsupport::makeScratchDir("longtext"),
      {{lib, "libtrov5wui.so"}});
  EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

}  // namespace
