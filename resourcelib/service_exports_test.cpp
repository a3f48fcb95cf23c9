// The service exports as a program meets them: their names in the dynamic
// symbol table, the component-server entry points, and the library pinning
// itself once any of them has been called.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSet>
#include <cstdlib>

#include "resourcelib/service_test_util.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace {

using servicetest::ServiceLibrary;

// Used twice: as the expected symbol names and as the list of child runs. A new service export
// needs an entry here and a branch in DISABLED_PinnedByOneCall, which fails on a name it does not
// know.
const QStringList kServiceExports = {"Compact",         "Repair",           "GetThreadState",
                                     "EnableLog",       "DisableLog",       "MailSend",
                                     "MailAttach",      "MailClearAttach",  "DllGetClassObject",
                                     "DllCanUnloadNow", "DllRegisterServer"};

QString libraryPath() { return LoadedLibrary::resolve("trov5wui.dll"); }

// RTLD_NOLOAD gives a handle only if the library is already in the process and never loads it. A
// handle obtained this way counts as one more reference, so it is closed again; otherwise the
// probe itself would keep the library loaded.
bool stillLoaded() {
  void* handle = ::dlopen(QFile::encodeName(libraryPath()).constData(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

TEST(ServiceExports, DynamicSymbolsAreTheExportsAlone) {
  QProcess nm;
  nm.start("nm", {"-D", "--defined-only", libraryPath()});
  ASSERT_TRUE(nm.waitForFinished());
  ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
  QSet<QString> names;
  for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n')) {
    const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
    // A defined symbol prints as address, type and name, for example "0000000000001139 T Compact".
    // Other lines are passed over.
    if (fields.size() == 3) names.insert(fields[2]);
  }
  QSet<QString> expected(kServiceExports.begin(), kServiceExports.end());
  expected += QSet<QString>{"ResLoadString", "ResLoadBitmap", "VerQueryValue"};
  // Comparing whole sets catches a missing export as well as an internal symbol that became
  // visible.
  EXPECT_EQ(names, expected) << QStringList(names.values()).join(' ').toStdString();
}

TEST(ServiceExports, ComponentEntryPointsOfferNoClass) {
  LoadedLibrary library("trov5wui.dll");
  auto getClassObject = library.function<decltype(&DllGetClassObject)>("DllGetClassObject");
  auto canUnloadNow = library.function<decltype(&DllCanUnloadNow)>("DllCanUnloadNow");
  auto registerServer = library.function<decltype(&DllRegisterServer)>("DllRegisterServer");
  ASSERT_TRUE(getClassObject && canUnloadNow && registerServer);
  const com::GUID anyClass{
      0x0423EEF3, 0xAE21, 0x42A4, {0xA0, 0x90, 0x0E, 0xE8, 0x7A, 0x68, 0x1B, 0x3C}};
  // Starts as a non-null value, its own address, so the null check below proves that the call
  // cleared it.
  void* object = &object;
  EXPECT_EQ(getClassObject(&anyClass, &anyClass, &object), com::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(getClassObject(nullptr, nullptr, nullptr), com::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(registerServer(), com::S_OK);
  EXPECT_EQ(canUnloadNow(), com::S_FALSE);
}

// Child: text fetches leave the library free to unload; a call of the
// export named in TROV5WUI_CALL, with null strings, keeps it loaded for good.
TEST(ServiceExports, DISABLED_PinnedByOneCall) {
  const QByteArray name = qgetenv("TROV5WUI_CALL");
  // Each round loads the library, fetches a text and lets go of the library at the end of the
  // scope.
  for (int round = 0; round < 2; ++round) {
    LoadedLibrary library("trov5wui.dll");
    auto loadString = library.function<Trov5wuiLoadStringFn>("ResLoadString");
    ASSERT_NE(loadString, nullptr);
    char16_t buffer[64];
    EXPECT_GT(loadString(174, buffer, 64), 0);
  }
  // Without this check the final one would prove nothing, as the library might have stayed loaded
  // for another reason.
  ASSERT_FALSE(stillLoaded()) << "text fetches alone must leave the library unloadable";
  {
    // lib lives in a block of its own, so its reference is gone before the final check and only
    // the pin can keep the library in memory.
    ServiceLibrary lib;
    ASSERT_TRUE(lib.complete());
    if (name == "Compact") {
      EXPECT_EQ(lib.compact(nullptr, nullptr, nullptr), 0);
      // Null paths reach the worker as empty strings. Waiting for the state to leave -1 lets the
      // job finish before lib goes away, and the job has to end with a value above 0.
      EXPECT_GT(lib.waitForState(), 0);
    } else if (name == "Repair") {
      EXPECT_EQ(lib.repair(nullptr, nullptr), 0);
      EXPECT_GT(lib.waitForState(), 0);
    } else if (name == "GetThreadState") {
      EXPECT_EQ(lib.threadState(), 0);  // a fresh load
    } else if (name == "EnableLog") {
      EXPECT_EQ(lib.enableLog(nullptr), 0);
    } else if (name == "DisableLog") {
      EXPECT_EQ(lib.disableLog(), 0);
    } else if (name == "MailSend") {
      EXPECT_EQ(lib.mailSend(nullptr, nullptr, nullptr, 1), 0);
    } else if (name == "MailAttach") {
      EXPECT_EQ(lib.mailAttach(nullptr), 0);
    } else if (name == "MailClearAttach") {
      EXPECT_EQ(lib.mailClearAttach(), 0);
    } else if (name == "DllGetClassObject") {
      // ServiceLibrary does not bind the component entry points, so they are looked up here by the
      // name under test.
      EXPECT_EQ(lib.library.function<decltype(&DllGetClassObject)>(name)(nullptr, nullptr, nullptr),
                com::CLASS_E_CLASSNOTAVAILABLE);
    } else if (name == "DllCanUnloadNow") {
      EXPECT_EQ(lib.library.function<decltype(&DllCanUnloadNow)>(name)(), com::S_FALSE);
    } else if (name == "DllRegisterServer") {
      EXPECT_EQ(lib.library.function<decltype(&DllRegisterServer)>(name)(), com::S_OK);
    } else {
      FAIL() << "unknown export " << name.constData();
    }
  }
  EXPECT_TRUE(stillLoaded());
}

TEST(ServiceExports, EachOnePinsTheLibrary) {
  // No mail program: a send with null strings must not start a real one.
  const QString noPrograms = testsupport::makeScratchDir("empty-path");
  // A pin lasts until the process ends, so after one pinning call every later export would seem to
  // pin as well. Each name therefore gets a fresh process.
  for (const QString& name : kServiceExports) {
    const auto result = testsupport::runChildTest("ServiceExports.DISABLED_PinnedByOneCall", 30000,
                                                  {"TROV5WUI_CALL=" + name, "PATH=" + noPrograms});
    EXPECT_TRUE(result.passed()) << name.toStdString() << "\n" << result.output.toStdString();
  }
}

}  // namespace
