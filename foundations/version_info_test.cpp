/*
 * Tests the version rules on plain tables, and the whole check on a real library in the program
 * folder. A folder with another library, or none, needs a process of its own, so those cases are
 * DISABLED_ tests that a parent test starts by name through runChildTestInProgramFolder. The
 * parent looks only at whether its child passed; the expectations on boxes and log stand in the
 * child.
 */
#include "foundations/version_info.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include "foundations/test_log.h"

#include "foundations/log_writer.h"
#include "foundations/registry.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/child_test.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using Resource::CompareVersion;

TEST(VersionInfo, CompareVersionTakesTheFirstFieldThatDiffers) {
  struct Case {
    std::int16_t a[4], b[4];
    int expected;
  };
  // The last row has a negative field: -1 counts as older than 0, so the fields are compared as
  // signed numbers.
  const Case cases[] = {
      {{4, 4, 0, 1}, {4, 4, 0, 1}, 3}, {{4, 3, 9, 9}, {4, 4, 0, 0}, 2},
      {{5, 0, 0, 0}, {4, 9, 9, 9}, 1}, {{4, 4, 0, 0}, {4, 4, 0, 1}, 2},
      {{-1, 0, 0, 0}, {0, 0, 0, 0}, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVersion(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]),
              c.expected);
  }
}

TEST(VersionInfo, ResourceLibraryNeedsAtLeast44x1) {
  struct Case {
    std::int16_t field[4];
    bool accepted;
  };
  const Case cases[] = {{{4, 4, 0, 1}, true},  {{4, 4, 7, 1}, true},  {{4, 5, 0, 0}, true},
                        {{5, 0, 0, 0}, true},  {{5, 0, 0, 4}, true},  {{4, 4, 9, 0}, false},
                        {{4, 3, 9, 9}, false}, {{4, 4, 7, 0}, false}, {{0, 0, 0, 0}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Resource::VersionAcceptable(c.field, 4, 4, 1), c.accepted)
        << c.field[0] << "." << c.field[1] << "." << c.field[2] << "." << c.field[3];
  }
}

TEST(VersionInfo, FieldsFromVersionText) {
  struct Case {
    const char* text;
    std::int16_t expected[4];
  };
  const Case cases[] = {
      {"5,0,0,4", {5, 0, 0, 4}},   {"3.1", {3, 1, 0, 0}},      {"", {0, 0, 0, 0}},
      {"1,2,3,4,5", {1, 2, 3, 4}}, {"12..7", {12, 0, 7, 0}},   {"99999", {32767, 0, 0, 0}},
      {"v2", {0, 2, 0, 0}},
  };
  for (const auto& c : cases) {
    // Filled with 9 so that a field left unwritten shows up as a wrong value: "3.1" must still set
    // the last two to 0.
    std::int16_t f[4] = {9, 9, 9, 9};
    Resource::VersionFields(c.text, f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f[i], c.expected[i]) << c.text << " field " << i;
  }
}

class VersionCheck : public testing::Test {
 protected:
  QString log() const { return log_.text(); }
  TestLog log_;
};

TEST_F(VersionCheck, CurrentLibraryIsAcceptedAndLogged) {
  testsupport::MessageBoxAnswerer answerer;
  Resource::VersionInfo info;
  // This call and the check below both read the library, yet the log must hold only the check's
  // line: a successful read logs nothing.
  Resource::ReadVersionInfo("trov5wui.dll", info);
  EXPECT_EQ(info.text, "5,0,0,4");
  EXPECT_EQ(info.language, "English (United States)");
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, Registry::kSettingsKey, "Language"), "040904B0");

  EXPECT_TRUE(Resource::CheckResourceLibraryVersion());
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_EQ(log(), "Language library found, version 5,0,0,4 [English (United States)]\r\n");
}

// Child: the program folder holds an older build of the library.
TEST(VersionCheckChild, DISABLED_OlderLibrary) {
  testsupport::MessageBoxAnswerer answerer;
  EXPECT_FALSE(Resource::CheckResourceLibraryVersion());
  // ASSERT ends the test when no box came, before boxes()[0] is read.
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].title, "Version mismatch..");
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_EQ(answerer.boxes()[0].text,
            "Version mismatch in file trov5wui.dll. Please update this file. \r\n"
            "Version required: 4.4.0.1\r\nInstalled version: 4.3.9.9");
}

TEST(VersionCheckChild, OlderLibraryIsRefused) {
  const QString old =
      QCoreApplication::applicationDirPath() + "/testlibs/trov5wui-4.3/libtrov5wui.so";
  // The first argument names the child by suite and test, so renaming the child means changing it
  // here too. The older build is given to the child's folder under the name libtrov5wui.so.
  const auto result = testsupport::runChildTestInProgramFolder(
      "VersionCheckChild.DISABLED_OlderLibrary", testsupport::makeScratchDir("old"),
      {{old, "libtrov5wui.so"}});
  EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

// Child: no library at all. It is reported as missing and accepted.
TEST(VersionCheckChild, DISABLED_MissingLibrary) {
  TestLog log;
  testsupport::MessageBoxAnswerer answerer;
  // The failed read leaves the version text empty, which brings up the box and still returns true:
  // one missing library gives one log line and one box.
  EXPECT_TRUE(Resource::CheckResourceLibraryVersion());
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].title, "Error..");
  EXPECT_EQ(answerer.boxes()[0].text,
            "A file is missing: trov5wui.dll\r\n\r\nPlease reinstall Sortavo.");
  EXPECT_EQ(log.text(), "Could not get language version info.\r\n");
}

TEST(VersionCheckChild, MissingLibraryIsReportedAndAccepted) {
  const auto result = testsupport::runChildTestInProgramFolder(
      "VersionCheckChild.DISABLED_MissingLibrary", testsupport::makeScratchDir("missing"));
  EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

}  // namespace
