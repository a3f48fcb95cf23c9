// libtrovtwn.so as the program binds it: loaded by name from the program
// folder, its functions looked up by name.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include "platform/scanner/default_source.h"
#include "platform/scanner/sane_session.h"
#include "platform/scanner/sane_test_config.h"
#include "platform/scanner/scan_device.h"

namespace {

// The pointers start null and stay null when the library does not load, and dlsym returns null for
// a name it cannot find, so complete() covers both failures.
struct Trovtwn {
  void* lib = nullptr;
  int (*Initialize)() = nullptr;
  int (*EnumSources)() = nullptr;
  int (*GetSourceId)(int) = nullptr;
  const char* (*GetSourceName)(int) = nullptr;
  int (*GetSelectedSourceId)() = nullptr;
  const char* (*GetSelectedSourceName)() = nullptr;
  int (*SelectSourceByName)(const char*) = nullptr;
  int (*UnInitialize)() = nullptr;

  Trovtwn() {
    // RTLD_NOW resolves the library's undefined symbols during the load, so one that cannot be
    // resolved fails here and not at the first call.
    lib = dlopen(path().toLocal8Bit().constData(), RTLD_NOW);
    if (!lib) return;
    bind(Initialize, "Initialize");
    bind(EnumSources, "EnumSources");
    bind(GetSourceId, "GetSourceId");
    bind(GetSourceName, "GetSourceName");
    bind(GetSelectedSourceId, "GetSelectedSourceId");
    bind(GetSelectedSourceName, "GetSelectedSourceName");
    bind(SelectSourceByName, "SelectSourceByName");
    bind(UnInitialize, "UnInitialize");
  }
  ~Trovtwn() {
    if (lib) dlclose(lib);
  }
  static QString path() { return QCoreApplication::applicationDirPath() + "/libtrovtwn.so"; }
  template <typename F>
  void bind(F& f, const char* name) {
    // F is deduced from the member, so the cast takes on whatever signature is declared above;
    // nothing compares it with the library's own, and the two must be kept in step by hand.
    f = reinterpret_cast<F>(dlsym(lib, name));
  }
  bool complete() const {
    return Initialize && EnumSources && GetSourceId && GetSourceName && GetSelectedSourceId &&
           GetSelectedSourceName && SelectSourceByName && UnInitialize;
  }
};

class TrovtwnTest : public testing::Test {
 protected:
  // The choice outlives a process in a file, so one left by an earlier run would break the tests
  // that start with no source selected. The fatal assertion keeps a test body from calling through
  // a null pointer.
  void SetUp() override {
    QFile::remove(scanner::defaultSourceFile());
    ASSERT_TRUE(t.complete()) << dlerror();
  }
  void TearDown() override { QFile::remove(scanner::defaultSourceFile()); }
  Trovtwn t;
};

TEST_F(TrovtwnTest, ExportsExactlyTheEightFunctions) {
  QProcess nm;
  nm.start("nm", {"-D", "--defined-only", Trovtwn::path()});
  ASSERT_TRUE(nm.waitForFinished());
  QStringList names;
  for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n')) {
    const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
    // A defined symbol prints as address, type and name, and T marks a global function in the text
    // section; other symbol types are not counted.
    if (parts.size() == 3 && parts[1] == "T") names << parts[2];
  }
  names.sort();
  EXPECT_EQ(names, (QStringList{"EnumSources", "GetSelectedSourceId", "GetSelectedSourceName",
                                "GetSourceId", "GetSourceName", "Initialize", "SelectSourceByName",
                                "UnInitialize"}));
}

TEST_F(TrovtwnTest, ListsSourcesAndKeepsTheChosenOne) {
  EXPECT_EQ(t.EnumSources(), 0) << "nothing before Initialize";
  ASSERT_EQ(t.Initialize(), 1);
  ASSERT_EQ(t.EnumSources(), 2);
  EXPECT_EQ(t.GetSelectedSourceId(), 0);
  EXPECT_STREQ(t.GetSelectedSourceName(), "");
  // Indexes start at 0 while ids start at 1: with two sources, index 1 is the last, and both 2 and
  // -1 give id 0, whose name is empty.
  const int id = t.GetSourceId(1);
  EXPECT_NE(id, t.GetSourceId(0));
  EXPECT_STREQ(t.GetSourceName(id), "Noname frontend-tester [test:1]");
  EXPECT_EQ(t.GetSourceId(2), 0);
  EXPECT_EQ(t.GetSourceId(-1), 0);
  EXPECT_STREQ(t.GetSourceName(0), "");
  EXPECT_STREQ(t.GetSourceName(99), "");

  EXPECT_NE(t.SelectSourceByName("Noname frontend-tester [test:1]"), 0);
  EXPECT_EQ(t.GetSelectedSourceId(), id);
  // Unknown sources are tried in both accepted forms, the listed name and the bare device name,
  // then empty and null; none may disturb the earlier choice.
  EXPECT_EQ(t.SelectSourceByName("Other scanner [nosuch:3]"), 0);
  EXPECT_EQ(t.SelectSourceByName("test:9"), 0);
  EXPECT_EQ(t.SelectSourceByName(""), 0);
  EXPECT_EQ(t.SelectSourceByName(nullptr), 0);
  EXPECT_EQ(t.GetSelectedSourceId(), id) << "a failed choice keeps the old one";
  EXPECT_EQ(t.UnInitialize(), 1);
  EXPECT_EQ(scanner::Session::openCount(), 0);

  // The choice is the scanner layer's, read without Initialize.
  EXPECT_STREQ(t.GetSelectedSourceName(), "Noname frontend-tester [test:1]");
  EXPECT_EQ(scanner::readDefaultSource().deviceName, "test:1");
  // A bare device name is enough to choose, yet the name read back is the full listed one.
  EXPECT_NE(t.SelectSourceByName("test:0"), 0);
  EXPECT_STREQ(t.GetSelectedSourceName(), "Noname frontend-tester [test:0]");
  EXPECT_EQ(scanner::Session::openCount(), 0);
}

// The test's own session and configured device are in use across the library's Initialize and
// UnInitialize; reading a page afterwards shows that the device survived.
TEST_F(TrovtwnTest, UnInitializeLeavesTheDeviceOfAnotherUserOpen) {
  scanner::Session session;
  scanner::ScanDevice device;
  ASSERT_TRUE(device.open("test:0").ok());
  scanner::ScanRequest request;
  request.resolution = 10;
  device.configure(request);
  ASSERT_EQ(t.Initialize(), 1);
  EXPECT_EQ(t.EnumSources(), 2);
  t.UnInitialize();
  scanner::ScanPage page;
  std::atomic<bool> cancel{false};
  EXPECT_TRUE(device.readPage(page, cancel).ok());
  EXPECT_GT(page.height, 0);
}

TEST_F(TrovtwnTest, ChosenSourceOutsideTheLocalListIsListedToo) {
  // No backend is listed, but SANE opens "test:0" by name, as it opens a
  // network scanner chosen earlier.
  const auto child = sanetest::runWithConfig("TrovtwnTest.DISABLED_ChosenOutsideList", {}, true);
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

// The DISABLED_ prefix keeps this out of an ordinary run; it is the body that the test above runs
// in a child process with its own SANE configuration.
TEST_F(TrovtwnTest, DISABLED_ChosenOutsideList) {
  sanetest::adoptParentConfig();
  EXPECT_NE(t.SelectSourceByName("test:0"), 0);
  ASSERT_EQ(t.Initialize(), 1);
  // No listed scanners plus the chosen one make 1; without a listing there is no vendor or model,
  // so its name is just the bracketed device name.
  ASSERT_EQ(t.EnumSources(), 1);
  EXPECT_STREQ(t.GetSourceName(t.GetSourceId(0)), "[test:0]");
  EXPECT_EQ(t.GetSelectedSourceId(), t.GetSourceId(0));
  t.UnInitialize();
}

}  // namespace
