/*
 * Checks the session count, device lookup by name and the stored default source against a
 * configuration with two devices, test:0 and test:1. The count is shared by the whole process, so
 * a test has to drop its sessions before the next one starts. The case without a backend needs
 * another configuration and runs in a child process.
 */
#include "platform/scanner/sane_session.h"

#include <gtest/gtest.h>

#include "platform/scanner/default_source.h"
#include "platform/scanner/sane_test_config.h"
#include "platform/scanner/scan_devices.h"

namespace scanner {
namespace {

TEST(SaneSession, CountedSessionsShareOneSaneAndDeviceSurvivesOtherUsersClose) {
  ASSERT_EQ(Session::openCount(), 0);
  auto first = std::make_unique<Session>();
  ASSERT_TRUE(first->ok());
  {
    Session second;
    EXPECT_EQ(Session::openCount(), 2);
    EXPECT_EQ(listDevices(true).size(), 2u);
  }
  // The other user closed its session: SANE is still open for the first.
  EXPECT_EQ(Session::openCount(), 1);
  EXPECT_EQ(listDevices(true).size(), 2u);
  first.reset();
  EXPECT_EQ(Session::openCount(), 0);
  // With no session open, versionText() opens one of its own and closes it again, so the count is
  // back at 0 afterwards.
  EXPECT_FALSE(Session::versionText().isEmpty());
  EXPECT_EQ(Session::openCount(), 0);
}

TEST(SaneSession, DevicesOfTheProjectConfigurationAndTheirNames) {
  Session session;
  const std::vector<Device> devices = listDevices(true);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "test:0");
  EXPECT_EQ(devices[0].displayName(), "Noname frontend-tester [test:0]");
  // The device name is the part in brackets; a bare name, as in the next check, comes back
  // unchanged.
  EXPECT_EQ(deviceNameOf(devices[1].displayName()), "test:1");
  EXPECT_EQ(deviceNameOf("test:1"), "test:1");

  Device found;
  EXPECT_TRUE(findDevice("Noname frontend-tester [test:1]", found));
  EXPECT_EQ(found.name, "test:1");
  EXPECT_TRUE(findDevice("test:0", found));
  EXPECT_FALSE(findDevice("Nobody's scanner [nosuch:0]", found));
  EXPECT_FALSE(findDevice("", found));
}

// A slash or a space is refused only before the first colon in these cases: "hp-ojpro:usb/1" and
// "airscan:e0:HP Laser" pass, "../../tmp/evil:0" and "a b:0" do not.
TEST(SaneSession, DeviceNamesThatCouldLoadForeignLibrariesAreRefused) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {{"test:0", true},         {"airscan:e0:HP Laser", true},
               {"hp-ojpro:usb/1", true}, {"../../tmp/evil:0", false},
               {"/tmp/x", false},        {"", false},
               {"a b:0", false}};
  for (const Case& c : cases) EXPECT_EQ(safeDeviceName(c.name), c.safe) << c.name;
  Session session;
  Device found;
  // The same path inside a display name's brackets must not be found either.
  EXPECT_FALSE(findDevice("[../../tmp/evil:0]", found));
}

TEST(SaneSession, NoBackendConfiguredListsNothing) {
  const auto child = sanetest::runWithConfig("SaneSession.DISABLED_NoDevices", {}, true);
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST(SaneSession, DISABLED_NoDevices) {
  sanetest::adoptParentConfig();
  Session session;
  // SANE starts even with no backend named, so the empty list below is not a failed start.
  ASSERT_TRUE(session.ok());
  EXPECT_TRUE(listDevices(true).empty());
}

TEST(SaneSession, DefaultSourceFileRoundTrip) {
  // Removed before and after, so neither an earlier run's choice nor this test's own is left to be
  // read.
  QFile::remove(defaultSourceFile());
  EXPECT_TRUE(readDefaultSource().deviceName.isEmpty());
  ASSERT_TRUE(writeDefaultSource({"test:1", "Noname frontend-tester [test:1]"}));
  EXPECT_EQ(readDefaultSource().deviceName, "test:1");
  EXPECT_EQ(readDefaultSource().displayName, "Noname frontend-tester [test:1]");
  // A line break inside a name cannot split the file's two lines.
  ASSERT_TRUE(writeDefaultSource({"test:0", "two\nlines [test:0]"}));
  EXPECT_EQ(readDefaultSource().displayName, "two lines [test:0]");
  QFile::remove(defaultSourceFile());
}

}  // namespace
}  // namespace scanner
