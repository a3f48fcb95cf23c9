/*
 * Checks GUID text, the registration store, activation errors and the registration tool's exit
 * codes. The store tests work on the file that RegistrationStorePath() names, through the same
 * public calls that servers and hosts use. That file is shared state: several tests end by
 * expecting an empty store, so each one that registers something must remove it again, or a later
 * test fails for no reason of its own.
 */
#include "platform/com/registration.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include "platform/com/activation.h"
#include "platform/com/guid.h"
#include "testsupport/test_environment.h"

namespace {

// The ids differ only in Data1, which makes them easy to tell apart in a key listing. The Data4
// bytes 1 to 8 show up in text as 0102-030405060708.
constexpr com::GUID kClass{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr com::GUID kOther{0x99999999, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr com::GUID kLib{0xAAAAAAAA, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr com::GUID kIface{0xBBBBBBBB, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr com::GUID kOldIface{0xCCCCCCCC, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

// Fills an entry set that takes both interface branches of RegisterClassEntries: kIface gets proxy
// and type library entries, while kOldIface merely forwards to kIface.
com::ClassRegistration sample(const com::CLSID& clsid, const QString& progId, const QString& path) {
  com::ClassRegistration r;
  r.clsid = clsid;
  r.progId = progId;
  r.description = progId;
  r.libraryPath = path;
  r.typeLibId = kLib;
  r.typeLibName = "testlib";
  r.typeLibVersion = "2.5";
  r.interfaces = {{kIface, "_Test", std::nullopt}, {kOldIface, "Test___v0", kIface}};
  return r;
}

// Covers both directions, with lower-case input accepted as well. The malformed samples fail for
// different reasons: wrong length, missing braces, a letter beyond F, and a dash one place too
// late. That last one still has the right 38 characters, so only the check of dash positions
// catches it.
TEST(Guid, TextFormRoundTripsAndRejectsMalformedText) {
  EXPECT_EQ(com::GuidToString(kClass), "{11111111-2222-3333-0102-030405060708}");
  const auto back = com::GuidFromString("{11111111-2222-3333-0102-030405060708}");
  ASSERT_TRUE(back);
  EXPECT_TRUE(*back == kClass);
  EXPECT_TRUE(com::GuidFromString("{0423eef3-ae21-42a4-a090-0ee87a681b3c}"));
  for (const char* bad :
       {"", "0423EEF3-AE21-42A4-A090-0EE87A681B3C", "{0423EEF3-AE21-42A4-A090-0EE87A681B3G}",
        "{0423EEF3-AE21-42A4-A0900-EE87A681B3C}", "{../../x}"})
    EXPECT_FALSE(com::GuidFromString(bad)) << bad;
}

// Registers a second, unrelated class first and takes the key list as a baseline. Whatever the
// class under test adds must be gone at the end, and the baseline must be back, which shows that
// removal neither leaves entries behind nor reaches into another class.
TEST(Registration, RegisteringTwiceLeavesOneSetAndUnregisteringRemovesExactlyThose) {
  auto foreign = sample(kOther, "Other.Class", "/opt/other.so");
  // Gives the other class its own type library and interface ids; with shared ones, unregistering
  // the class under test would take those entries away too.
  foreign.typeLibId = kOther;
  foreign.interfaces = {{kOther, "_Other", std::nullopt}};
  ASSERT_EQ(com::RegisterClassEntries(foreign), com::S_OK);
  const QStringList before = com::StoreKeys();

  auto r = sample(kClass, "Test.Class", "/opt/old.so");
  ASSERT_EQ(com::RegisterClassEntries(r), com::S_OK);
  r.libraryPath = "/opt/new.so";
  r.interfaces.pop_back();  // the second registration names fewer interfaces
  ASSERT_EQ(com::RegisterClassEntries(r), com::S_OK);

  const QString c = "CLSID/" + com::GuidToString(kClass);
  EXPECT_EQ(com::StoreValue(c + "/InprocServer32/Default"), "/opt/new.so");
  EXPECT_EQ(com::StoreValue(c + "/InprocServer32/ThreadingModel"), "Apartment");
  EXPECT_EQ(com::StoreValue(c + "/ProgID/Default"), "Test.Class");
  EXPECT_EQ(com::StoreValue("Test.Class/Clsid/Default"), com::GuidToString(kClass));
  EXPECT_EQ(com::StoreValue(c + "/TypeLib/Default"), com::GuidToString(kLib));
  EXPECT_EQ(com::StoreValue("TypeLib/" + com::GuidToString(kLib) + "/2.5/0/win32/Default"),
            "/opt/new.so");
  EXPECT_EQ(com::StoreValue("Interface/" + com::GuidToString(kIface) + "/Default"), "_Test");
  EXPECT_EQ(com::InprocServerPath(kClass), "/opt/new.so");
  com::CLSID found;
  EXPECT_EQ(com::CLSIDFromProgID("Test.Class", &found), com::S_OK);
  EXPECT_TRUE(found == kClass);
  EXPECT_EQ(com::CLSIDFromProgID("TEST.class", &found), com::S_OK);
  EXPECT_TRUE(found == kClass);
  // The older interface id of the first registration is the caller's to
  // remove: it is not among the entries of the second.
  EXPECT_FALSE(com::StoreValue("Interface/" + com::GuidToString(kOldIface) + "/Default").isNull());

  // Puts the older interface id back on the list, because removal goes by the ids it is given and
  // would otherwise leave that entry behind. Only the interface list of this sample is used, so
  // its ProgID and path can be empty.
  r.interfaces = sample(kClass, "", "").interfaces;
  ASSERT_EQ(com::UnregisterClassEntries(r), com::S_OK);
  // The foreign class untouched, ours gone.
  EXPECT_EQ(com::StoreKeys().join(' ').toStdString(), before.join(' ').toStdString());
  EXPECT_TRUE(com::InprocServerPath(kClass).isEmpty());
  EXPECT_EQ(com::CLSIDFromProgID("Test.Class", &found), com::CO_E_CLASSSTRING);
  ASSERT_EQ(com::UnregisterClassEntries(foreign), com::S_OK);
  EXPECT_TRUE(com::StoreKeys().isEmpty());
}

// Runs a first script to leave old content, then one that replaces it. The second deletes the
// class tree before writing: steps apply in order, so a delete placed last would take the new
// values with it. The apostrophe in the library path checks that such a character survives the
// trip through the INI file.
TEST(Registration, ScriptsWriteValuesKeepEmptyKeysAndDeleteTrees) {
  using Step = com::ScriptStep;
  const QString c = "CLSID/" + com::GuidToString(kClass);
  ASSERT_EQ(com::ApplyRegistryScript({{Step::Value, c + "/Stale", "", "old"},
                                      {Step::Value, "CLSID/" + com::GuidToString(kOther), "", "x"}}),
            com::S_OK);
  ASSERT_EQ(com::ApplyRegistryScript({{Step::DeleteTree, c, "", ""},
                                      {Step::Value, c, "", "Test Class"},
                                      {Step::Value, c + "/InprocServer32", "", "/opt/a's.so"},
                                      {Step::Value, c + "/InprocServer32", "ThreadingModel",
                                       "Apartment"},
                                      {Step::EmptyKey, c + "/Control", "", ""},
                                      {Step::Value, "Test.Class/CLSID", "", com::GuidToString(kClass)}}),
            com::S_OK);
  EXPECT_FALSE(com::StoreKeyExists(c + "/Stale"));
  EXPECT_TRUE(com::StoreKeyExists(c + "/Control"));
  // Never written by either script, so this shows that the marker makes one key visible and not
  // its neighbours.
  EXPECT_FALSE(com::StoreKeyExists(c + "/Insertable"));
  EXPECT_TRUE(com::StoreKeyExists("CLSID/" + com::GuidToString(kOther)));
  EXPECT_EQ(com::StoreValue(c + "/Default"), "Test Class");
  EXPECT_EQ(com::InprocServerPath(kClass), "/opt/a's.so");
  EXPECT_EQ(com::StoreValue(c + "/InprocServer32/ThreadingModel"), "Apartment");
  // A ProgID written by a script ("CLSID") is found like one written as "Clsid".
  com::CLSID found;
  EXPECT_EQ(com::CLSIDFromProgID("Test.Class", &found), com::S_OK);
  EXPECT_TRUE(found == kClass);
  // An empty key is refused before the store is opened, so the entries checked above are still
  // there for the cleanup below.
  EXPECT_EQ(com::ApplyRegistryScript({{Step::Value, "", "", "x"}}), com::E_INVALIDARG);

  ASSERT_EQ(com::ApplyRegistryScript({{Step::DeleteTree, c, "", ""},
                                      {Step::DeleteTree, "Test.Class", "", ""},
                                      {Step::DeleteTree, "CLSID/" + com::GuidToString(kOther), "", ""}}),
            com::S_OK);
  EXPECT_TRUE(com::StoreKeys().isEmpty());
}

// Each failure must give its own code and also clear the output pointer. That pointer starts out
// non-null, so finding it null proves that the call wrote to it.
TEST(Activation, UnregisteredMissingOrBadLibrariesGiveErrorCodes) {
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(com::CoCreateInstance(kClass, com::IID_IUnknown, &object), com::REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  // Creation by ProgID reports an unknown name as an unregistered class, not with the
  // CO_E_CLASSSTRING that CLSIDFromProgID returns.
  EXPECT_EQ(com::CreateObject("No.Such.Class", com::IID_IUnknown, &object),
            com::REGDB_E_CLASSNOTREG);
  EXPECT_EQ(com::CreateObject("", com::IID_IUnknown, &object), com::REGDB_E_CLASSNOTREG);
  EXPECT_EQ(com::CoCreateInstance(kClass, com::IID_IUnknown, nullptr), com::E_POINTER);

  const QString dir = testsupport::makeScratchDir("activation");
  const QString garbage = dir + "/garbage.so";
  QFile f(garbage);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a library");
  f.close();
  // A path that is missing, relative or a directory counts as not found; a file that exists but is
  // no library gives the separate error for a bad one.
  struct Case {
    QString path;
    com::HRESULT expected;
  } cases[] = {{dir + "/missing.so", com::CO_E_DLLNOTFOUND},
               {"relative.so", com::CO_E_DLLNOTFOUND},
               {dir, com::CO_E_DLLNOTFOUND},
               {garbage, com::CO_E_ERRORINDLL}};
  for (const Case& c : cases) {
    // Registering over the previous round replaces its library path, so no cleanup is needed
    // between rounds.
    ASSERT_EQ(com::RegisterClassEntries(sample(kClass, "Test.Class", c.path)), com::S_OK);
    EXPECT_EQ(com::CreateObject("Test.Class", com::IID_IUnknown, &object), c.expected)
        << c.path.toStdString();
    EXPECT_EQ(object, nullptr);
  }
  // Removal never reads the library path, so an empty one will do.
  com::UnregisterClassEntries(sample(kClass, "Test.Class", ""));
}

// Expects the tool next to the test binary and runs it as a separate process. No argument gives 2;
// a missing file and one that is no library both give 3, since neither can be loaded. The final
// check shows that a refused library leaves no entries.
TEST(RegisterTool, RefusesWhatIsNoServerLibrary) {
  const QString tool = QCoreApplication::applicationDirPath() + "/sortavo_regsvr";
  const QString dir = testsupport::makeScratchDir("regsvr");
  QFile f(dir + "/text.so");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("text");
  f.close();
  EXPECT_EQ(QProcess::execute(tool, {}), 2);
  EXPECT_EQ(QProcess::execute(tool, {dir + "/missing.so"}), 3);
  EXPECT_EQ(QProcess::execute(tool, {dir + "/text.so"}), 3);
  EXPECT_TRUE(com::StoreKeys().isEmpty());
}

}  // namespace
