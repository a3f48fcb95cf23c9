// libvmdbconvert.so as its callers reach it: registered by the registration
// tool, created through the registration store, called through its table.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <vector>

#include "conversion/conversion_fixture.h"
#include "conversion/vmdbconvert.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/registration.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/restored_file.h"
#include "testsupport/test_environment.h"

namespace {

using namespace com;
using namespace conversion::test;

// Tests expect the component, the registration tool and the C host to lie beside the test program,
// so one folder serves them all.
QString programDir() { return QCoreApplication::applicationDirPath(); }
// Symbolic links are resolved because the tests compare this string with the path the store holds.
// Qt returns an empty string when the file does not exist.
QString library() { return QFileInfo(programDir() + "/libvmdbconvert.so").canonicalFilePath(); }
QString scratch(const char* name) { return testsupport::makeScratchDir("com") + '/' + name; }

// QProcess::execute gives -2 when the tool cannot start and -1 when it crashes, so a check against
// 0 covers those cases as well as an exit code of failure.
int regsvr(const QStringList& args) {
  return QProcess::execute(programDir() + "/sortavo_regsvr", args);
}

// Owns one BSTR for as long as the scope lasts. The methods take BSTR pointers, so callers pass
// &text.b and the Text must outlive the call. It must not be copied, since both copies would free
// the same string.
struct Text {
  explicit Text(const QString& s)
      : b(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()),
                            static_cast<std::uint32_t>(s.size()))) {}
  ~Text() { SysFreeString(b); }
  BSTR b;
};

// gtest's ASSERT macros need a function returning void, so a failed creation is only recorded here
// and the pointer is returned as the call left it. Tests that depend on it assert it themselves.
ComPtr<_DBConversion> create() {
  ComPtr<_DBConversion> c;
  EXPECT_EQ(CoCreateInstance(CLSID_DBConversion, IID__DBConversion, c.putVoid()), S_OK);
  return c;
}

// The result starts at -99, outside the answers 0, 4 and 5, so a call that returned S_OK without
// writing its result would show.
short version(_DBConversion* c, const QString& path) {
  Text p(path), v4(v4Password()), v5(v5Password());
  std::int16_t result = -99;
  EXPECT_EQ(c->lpVtbl->GetDatabaseVersion(c, &p.b, &v4.b, &v5.b, &result), S_OK);
  return result;
}

// Registered into a store that held nothing; the store is as it was after.
class Component : public testing::Test {
 protected:
  // gtest builds the fixture, and with it store_, before SetUp runs, so registration meets the
  // absent store. A fatal failure here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(regsvr({library()}), 0); }
  testsupport::RestoredFile store_{RegistrationStorePath(),
                                   testsupport::RestoredFile::During::Absent};
};

// Follows one registration through its life: the entries written, a second registration, creation
// by name and by id, and removal. The order matters, because the objects can be made only between
// registering and unregistering.
TEST_F(Component, FreshlyRegisteredItIsMadeByProgIdAndClassId) {
  const QString c = "CLSID/" + GuidToString(CLSID_DBConversion);
  const QString lib = GuidToString(LIBID_vmdbconvert);
  EXPECT_EQ(StoreValue(c + "/InprocServer32/Default"), library());
  EXPECT_EQ(StoreValue(c + "/InprocServer32/ThreadingModel"), "Apartment");
  EXPECT_EQ(StoreValue(c + "/ProgID/Default"), "vmdbconvert.DBConversion");
  EXPECT_EQ(StoreValue("vmdbconvert.DBConversion/Clsid/Default"), GuidToString(CLSID_DBConversion));
  EXPECT_EQ(StoreValue(c + "/TypeLib/Default"), lib);
  EXPECT_EQ(StoreValue("TypeLib/" + lib + "/2.5/Default"), "vmdbconvert");
  EXPECT_EQ(StoreValue("Interface/" + GuidToString(IID__DBConversion) + "/Default"),
            "_DBConversion");
  // A superseded interface id keeps an entry of its own, whose Forward value names the current
  // interface. The event interface does the same below.
  EXPECT_EQ(StoreValue("Interface/" + GuidToString(IID_DBConversion___v1) + "/Forward/Default"),
            GuidToString(IID__DBConversion));
  EXPECT_EQ(StoreValue("Interface/" + GuidToString(DIID___DBConversion_old2) + "/Forward/Default"),
            GuidToString(DIID___DBConversion));
  EXPECT_EQ(InprocServerPath(CLSID_DBConversion), library());
  // The keys are kept to show that registering again neither adds nor drops one.
  const QStringList once = StoreKeys();
  ASSERT_EQ(regsvr({library()}), 0);
  EXPECT_EQ(StoreKeys(), once);

  const QString v4 = makeVersion4(scratch("v4.dat"), v4Password());
  const QString v5 = makeVersion5(scratch("v5.dat"), v5Password());
  {
    // Both pointers live in an inner scope so that the objects are released before the component
    // is unregistered.
    ComPtr<_DBConversion> byName;
    ASSERT_EQ(CreateObject("vmdbconvert.DBConversion", IID__DBConversion, byName.putVoid()), S_OK);
    EXPECT_EQ(version(byName.get(), v4), 4);
    ComPtr<_DBConversion> byId;
    // An older interface id is asked for, yet the pointer is used as _DBConversion. That works
    // because the object answers these ids with one and the same table.
    ASSERT_EQ(CoCreateInstance(CLSID_DBConversion, IID_DBConversion___v2, byId.putVoid()), S_OK);
    Text path(v5), pwd(v5Password());
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an unwritten result cannot pass for
    // an answer.
    VARIANT_BOOL done = 7;
    EXPECT_EQ(byId->lpVtbl->AddMemoSupport(byId.get(), &path.b, &pwd.b, &done), S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
  }

  ASSERT_EQ(regsvr({"-u", library()}), 0);
  // The store began with nothing in it, so unregistering has to leave no key at all, not just
  // remove the class.
  EXPECT_TRUE(StoreKeys().isEmpty());
  void* object = nullptr;
  EXPECT_EQ(CreateObject("vmdbconvert.DBConversion", IID__DBConversion, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_DBConversion, IID__DBConversion, &object), REGDB_E_CLASSNOTREG);
  EXPECT_TRUE(InprocServerPath(CLSID_DBConversion).isEmpty());
}

// Checks the binary contract a caller relies on when it has only the table: identity, slot
// positions, null handling, the factory and the library's exports.
TEST_F(Component, TableAnswersAsComLaysItOut) {
  ComPtr<_DBConversion> c = create();
  ASSERT_TRUE(c);
  // Each id must yield the very pointer asked, as one table serves the current interface, the
  // earlier ones and the two base interfaces.
  for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID__DBConversion, &IID_DBConversion___v0,
                         &IID_DBConversion___v1, &IID_DBConversion___v2, &IID_DBConversion___v3}) {
    void* same = nullptr;
    EXPECT_EQ(c->lpVtbl->QueryInterface(c.get(), iid, &same), S_OK)
        << GuidToString(*iid).toStdString();
    EXPECT_EQ(same, c.get());
    // Gives back the reference that the successful query added; without it c would never reach
    // zero.
    if (same) c->lpVtbl->Release(c.get());
  }
  // Starts non-null to prove that a refused query clears the out pointer. The ids refused are the
  // outgoing event interface, which sinks implement and not the object, the class id, and the
  // factory's interface.
  void* other = reinterpret_cast<void*>(1);
  for (const IID* iid : {&DIID___DBConversion, &CLSID_DBConversion, &IID_IClassFactory}) {
    EXPECT_EQ(c->lpVtbl->QueryInterface(c.get(), iid, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
  }
  EXPECT_EQ(c->lpVtbl->QueryInterface(c.get(), &IID_IUnknown, nullptr), E_POINTER);

  // IDispatch's four slots sit between IUnknown's and the methods.
  UINT count = 5;
  // The count starts at 5 so that the 0 must have been written, even though the call itself
  // reports E_NOTIMPL.
  EXPECT_EQ(c->lpVtbl->GetTypeInfoCount(c.get(), &count), E_NOTIMPL);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(c->lpVtbl->GetIDsOfNames(c.get(), &GUID_NULL, nullptr, 0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(c->lpVtbl->Invoke(c.get(), DISPID_GetDatabaseVersion, &GUID_NULL, 0, DISPATCH_METHOD,
                              nullptr, nullptr, nullptr, nullptr),
            E_NOTIMPL);
  // Three IUnknown slots and four of IDispatch take 0 to 6, so the first method sits at 7 and the
  // last of the seven at 13. Moving a method would make existing callers reach the wrong one.
  static_assert(offsetof(_DBConversionVtbl, ConvertScanbaseV5ToV4) == 7 * sizeof(void*));
  static_assert(offsetof(_DBConversionVtbl, AddMemoSupport) == 13 * sizeof(void*));

  // Null results and null argument pointers are refused; null texts are empty.
  _DBConversion* p = c.get();
  // A null BSTR behind a valid pointer counts as empty text, while a null pointer in its place is
  // refused with E_POINTER. The calls below keep the two apart.
  BSTR none = nullptr;
  std::int16_t n = -99;
  VARIANT_BOOL b = 7;
  EXPECT_EQ(p->lpVtbl->GetDatabaseVersion(p, &none, &none, &none, nullptr), E_POINTER);
  EXPECT_EQ(p->lpVtbl->GetTvDatabaseVersion(p, &none, &none, nullptr), E_POINTER);
  EXPECT_EQ(p->lpVtbl->SetSubDatabasePassword(p, &none, &none, &none, nullptr), E_POINTER);
  EXPECT_EQ(p->lpVtbl->ConvertScanbaseV4ToV5(p, &none, &none, &none, nullptr), E_POINTER);
  EXPECT_EQ(p->lpVtbl->ConvertScanbaseV5ToV4(p, &none, &none, &none, nullptr), E_POINTER);
  EXPECT_EQ(p->lpVtbl->ConvertTVScanbase(p, &none, &none, nullptr), E_POINTER);
  EXPECT_EQ(p->lpVtbl->AddMemoSupport(p, &none, &none, nullptr), E_POINTER);
  EXPECT_EQ(p->lpVtbl->GetDatabaseVersion(p, nullptr, &none, &none, &n), E_POINTER);
  // An empty path opens with neither password, which gives version 0. A failed operation still
  // returns S_OK and tells of its failure through the result, as the next two calls show too.
  EXPECT_EQ(p->lpVtbl->GetDatabaseVersion(p, &none, &none, &none, &n), S_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(p->lpVtbl->ConvertScanbaseV4ToV5(p, &none, &none, &none, &b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
  EXPECT_EQ(p->lpVtbl->SetSubDatabasePassword(p, &none, &none, &none, &n), S_OK);
  EXPECT_NE(n, 0);

  // The class factory and the exports.
  void* handle = ::dlopen(QFile::encodeName(library()).constData(), RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD gives a handle only for a library already in the process. The live object c keeps
  // it there, and dlclose at the end gives back the count this dlopen added.
  ASSERT_NE(handle, nullptr);
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
  auto query = reinterpret_cast<const char* (*)(const char*)>(::dlsym(handle, "VerQueryValue"));
  ASSERT_TRUE(getClassObject && query);
  void* factory = reinterpret_cast<void*>(1);
  // An interface id in place of the class id is refused and the out pointer cleared, whatever it
  // held before.
  EXPECT_EQ(getClassObject(&IID__DBConversion, &IID_IClassFactory, &factory),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(getClassObject(&CLSID_DBConversion, &IID_IClassFactory, nullptr), E_POINTER);
  ComPtr<IClassFactory> f;
  ASSERT_EQ(getClassObject(&CLSID_DBConversion, &IID_IClassFactory, f.putVoid()), S_OK);
  void* aggregated = nullptr;
  // Any non-null outer object asks for aggregation, so c merely stands in for one.
  EXPECT_EQ(f->lpVtbl->CreateInstance(f.get(), reinterpret_cast<IUnknown*>(c.get()), &IID_IUnknown,
                                      &aggregated),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(f->lpVtbl->CreateInstance(f.get(), nullptr, &CLSID_DBConversion, &aggregated),
            E_NOINTERFACE);

  const std::pair<const char*, const char*> block[] = {
      {"\\VarFileInfo\\Translation", "040904B0"},
      {"\\StringFileInfo\\040904B0\\FileVersion", "1, 0, 0, 4"},
      {"\\StringFileInfo\\040904B0\\ProductVersion", "1, 0, 0, 4"},
      {"\\StringFileInfo\\040904B0\\ProductName", "vmdbconvert"},
      {"\\StringFileInfo\\040904B0\\InternalName", "vmdbconvert"},
      {"\\StringFileInfo\\040904B0\\OriginalFilename", "vmdbconvert.dll"},
      {"\\StringFileInfo\\040904B0\\OLESelfRegister", ""}};
  for (const auto& [name, value] : block) {
    ASSERT_NE(query(name), nullptr) << name;
    EXPECT_STREQ(query(name), value);
  }
  // A name the block does not hold gives null, and so does a null name.
  EXPECT_EQ(query("\\StringFileInfo\\040904B0\\CompanyName"), nullptr);
  EXPECT_EQ(query(nullptr), nullptr);
  ::dlclose(handle);
}

// A sink for ProgressChanged: answers the event interface (or, when asked,
// only IDispatch) and records each value; it may write a new one.
struct Sink {
  // Has to stay the first member: the Sink is cast to IUnknown and IDispatch, and callers read the
  // table pointer from the start of the object.
  const IDispatchVtbl* lpVtbl;
  // The 1 is the test's own reference. Reaching zero deletes nothing, as sinks live on the stack,
  // so the count serves only to be checked.
  ULONG refs = 1;
  bool onlyDispatch = false;
  bool answersNothing = false;
  std::vector<short> seen;
  // With writeAt at -1 no progress value matches, so by default a sink only records.
  short writeAt = -1, writeValue = 0;

  Sink();
  IUnknown* unknown() { return reinterpret_cast<IUnknown*>(this); }
};

// With onlyDispatch set, the event interface is refused but IDispatch is still answered, so the
// connection point has to fall back to it. Only a successful answer adds a reference.
HRESULT sinkQuery(IDispatch* self, const IID* riid, void** object) {
  auto* s = reinterpret_cast<Sink*>(self);
  *object = nullptr;
  const bool events = *riid == DIID___DBConversion && !s->onlyDispatch;
  if (s->answersNothing || !(events || *riid == IID_IDispatch || *riid == IID_IUnknown))
    return E_NOINTERFACE;
  ++s->refs;
  *object = s;
  return S_OK;
}

// The entries must keep the slot order of IDispatchVtbl: three of IUnknown, then GetTypeInfoCount,
// GetTypeInfo, GetIDsOfNames and Invoke.
const IDispatchVtbl kSinkTable = {
    sinkQuery,
    [](IDispatch* self) { return ++reinterpret_cast<Sink*>(self)->refs; },
    [](IDispatch* self) { return --reinterpret_cast<Sink*>(self)->refs; },
    [](IDispatch*, UINT*) { return E_NOTIMPL; },
    [](IDispatch*, UINT, LCID, void**) { return E_NOTIMPL; },
    [](IDispatch*, const IID*, OLECHAR**, UINT, LCID, DISPID*) { return E_NOTIMPL; },
    [](IDispatch* self, DISPID member, const IID*, LCID, WORD, DISPPARAMS* params, VARIANT*,
       EXCEPINFO*, UINT*) -> HRESULT {
      auto* s = reinterpret_cast<Sink*>(self);
      if (member != DISPID_ProgressChanged || !params || params->cArgs != 1) return E_INVALIDARG;
      VARIANT& arg = params->rgvarg[0];
      // The value must come by reference, as that is what lets a handler change the sender's own
      // variable.
      if (arg.vt != (VT_I2 | VT_BYREF)) return E_INVALIDARG;
      // Recorded before any write, so seen holds what was sent and not what this sink put in its
      // place.
      s->seen.push_back(*arg.piVal);
      if (*arg.piVal == s->writeAt) *arg.piVal = s->writeValue;
      return S_OK;
    },
};
// Defined after the table, whose functions in turn need the complete Sink type.
Sink::Sink() : lpVtbl(&kSinkTable) {}

// Makes a new version-4 file for each call, as a conversion leaves its file in the other layout.
// Its three rows give the progress steps 33, 67 and 100.
bool convert(_DBConversion* c) {
  std::vector<Row> rows(3, Row{false, "n", "w", {}, {}, {}});
  Text path(makeVersion4(scratch("events.dat"), v4Password(), rows));
  Text v4(v4Password()), v5(v5Password());
  VARIANT_BOOL done = 0;
  EXPECT_EQ(c->lpVtbl->ConvertScanbaseV4ToV5(c, &path.b, &v4.b, &v5.b, &done), S_OK);
  return done == VARIANT_TRUE;
}

// For each event id, current or earlier, attaches two sinks, converts, detaches them and converts
// again. The object c is shared by all rounds, so each round must leave it without sinks.
TEST_F(Component, EventSinksAttachByEveryEventIdAndDetach) {
  ComPtr<_DBConversion> c = create();
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(c->lpVtbl->QueryInterface(c.get(), &IID_IConnectionPointContainer, container.putVoid()),
            S_OK);
  // Only event interfaces have a connection point; the object's own incoming interface has none.
  ComPtr<IConnectionPoint> wrong;
  EXPECT_EQ(
      container->lpVtbl->FindConnectionPoint(container.get(), &IID__DBConversion, wrong.put()),
      CONNECT_E_NOCONNECTION);

  for (const IID* iid : {&DIID___DBConversion, &DIID___DBConversion_old1, &DIID___DBConversion_old2,
                         &DIID___DBConversion_old3}) {
    SCOPED_TRACE(GuidToString(*iid).toStdString());
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->lpVtbl->FindConnectionPoint(container.get(), iid, point.put()), S_OK);
    IID told{};
    EXPECT_EQ(point->lpVtbl->GetConnectionInterface(point.get(), &told), S_OK);
    // Whichever earlier id was used to find it, the point names the current event interface.
    EXPECT_TRUE(told == DIID___DBConversion);

    Sink sink, dispatchOnly;
    dispatchOnly.onlyDispatch = true;
    dispatchOnly.writeAt = 33;  // a handler writing the value
    dispatchOnly.writeValue = 90;
    DWORD first = 0, second = 0;
    ASSERT_EQ(point->lpVtbl->Advise(point.get(), sink.unknown(), &first), S_OK);
    ASSERT_EQ(point->lpVtbl->Advise(point.get(), dispatchOnly.unknown(), &second), S_OK);
    EXPECT_NE(first, second);
    EXPECT_TRUE(convert(c.get()));
    // At 33 the first sink records the value, then the second records it and writes 90. The step
    // at 67 would fall back below 90 and is not sent, and 100 reaches both.
    EXPECT_EQ(sink.seen, (std::vector<short>{33, 100}));  // 67 is below the 90 written
    EXPECT_EQ(dispatchOnly.seen, (std::vector<short>{33, 100}));

    // Both sinks must be detached before the round ends, since c outlives them and would go on
    // calling stack objects that are gone.
    EXPECT_EQ(point->lpVtbl->Unadvise(point.get(), first), S_OK);
    EXPECT_EQ(point->lpVtbl->Unadvise(point.get(), second), S_OK);
    // A cookie is good for one Unadvise; using it again is refused.
    EXPECT_EQ(point->lpVtbl->Unadvise(point.get(), second), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(sink.refs, 1u);  // every reference the point took is given back
    EXPECT_TRUE(convert(c.get()));
    // Still the two values of the first conversion: a detached sink hears nothing of the second.
    EXPECT_EQ(sink.seen.size(), 2u);

    // A sink that answers no interface cannot be attached, and the cookie is set to 0 instead of
    // keeping its 9.
    Sink deaf;
    deaf.answersNothing = true;
    DWORD cookie = 9;
    EXPECT_EQ(point->lpVtbl->Advise(point.get(), deaf.unknown(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
  }
}

// Three things in turn hold the library in the process: an object, a factory, and a server lock
// that outlives its factory. When the last is gone, CoFreeUnusedLibraries may unload it.
TEST_F(Component, LibraryStaysLoadedWhileObjectsOrLocksLive) {
  // Asks the library itself through a temporary handle, closed again so that the probe does not
  // keep it loaded. A library that is not loaded at all counts as free to go.
  auto canUnload = [] {
    void* h = ::dlopen(QFile::encodeName(library()).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return S_OK;
    const HRESULT hr = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(h, "DllCanUnloadNow"))();
    ::dlclose(h);
    return hr;
  };
  const QString v5 = makeVersion5(scratch("v5.dat"), v5Password());
  {
    ComPtr<_DBConversion> c = create();
    EXPECT_EQ(canUnload(), S_FALSE);
    CoFreeUnusedLibraries();
    EXPECT_TRUE(IsLibraryLoaded(library()));
    EXPECT_EQ(version(c.get(), v5), 5);
  }
  EXPECT_EQ(canUnload(), S_OK);
  {
    ComPtr<IClassFactory> f;
    ASSERT_EQ(CoGetClassObject(CLSID_DBConversion, IID_IClassFactory, f.putVoid()), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    // The lock is taken and the factory released at the end of the scope, so from there on the
    // lock alone keeps the library.
    EXPECT_EQ(f->lpVtbl->LockServer(f.get(), 1), S_OK);
  }
  EXPECT_EQ(canUnload(), S_FALSE);
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLibraryLoaded(library()));
  {
    // The lock count belongs to the library and not to one factory, so another factory can take
    // off the lock.
    ComPtr<IClassFactory> f;
    ASSERT_EQ(CoGetClassObject(CLSID_DBConversion, IID_IClassFactory, f.putVoid()), S_OK);
    EXPECT_EQ(f->lpVtbl->LockServer(f.get(), 0), S_OK);
  }
  EXPECT_EQ(canUnload(), S_OK);
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsLibraryLoaded(library()));
  // Made again from the store after it was freed.
  ComPtr<_DBConversion> again = create();
  ASSERT_TRUE(again);
  EXPECT_EQ(version(again.get(), v5), 5);
}

// The database has no table, so adding its fields fails. Each failure appears in a box titled with
// the component's name, yet the conversion as a whole still reports success.
TEST_F(Component, FieldFailuresAreShownInTheHostsBoxes) {
  ComPtr<_DBConversion> c = create();
  Text path(makeEmptyDatabase(scratch("bare.dat"), tvPassword())), pwd(tvPassword());
  // Must be in place before the call, as the boxes come up while the conversion runs.
  testsupport::MessageBoxAnswerer answerer({QMessageBox::Ok});
  VARIANT_BOOL done = 0;
  EXPECT_EQ(c->lpVtbl->ConvertTVScanbase(c.get(), &path.b, &pwd.b, &done), S_OK);
  EXPECT_EQ(done, VARIANT_TRUE);
  ASSERT_EQ(answerer.boxes().size(), 4);
  for (const auto& box : answerer.boxes()) EXPECT_EQ(box.title, "vmdbconvert");
}

// A C program without any application object: no box, no event loop, and
// the class works through its table.
TEST(ComponentInC, HostWithoutApplicationObjectCallsThroughTheTable) {
  // Runs each call in a separate C process, since the test program has an application object of
  // its own. In the output, -1 is VARIANT_TRUE and hr stays 0 even where the operation fails.
  const QString bare = makeEmptyDatabase(scratch("bare.dat"), tvPassword());
  const QString v4 =
      makeVersion4(scratch("v4.dat"), v4Password(), {Row{false, "abc", "x", "", "z", {}}});
  const QString sub = makeEmptyDatabase(scratch("Scan_1.pdb"), v4Password());
  // The order matters, because cases build on the files left by earlier ones. After v4tov5 the
  // same file answers version 5, and layout 2 under the new password. The first rekey succeeds
  // with 0; the second offers the old password again and gets 3031.
  struct Case {
    QStringList args;
    QString output;
  } cases[] = {
      {{"tvconvert", bare, tvPassword()}, "hr=00000000 result=-1"},
      {{"v4tov5", v4, v4Password(), v5Password()}, "hr=00000000 result=-1"},
      {{"version", v4, v4Password(), v5Password()}, "hr=00000000 result=5"},
      {{"tvversion", v4, v5Password()}, "hr=00000000 result=2"},
      {{"memo", v4, v5Password()}, "hr=00000000 result=-1"},
      {{"rekey", sub, v4Password(), v5Password()}, "hr=00000000 result=0"},
      {{"rekey", sub, v4Password(), v5Password()}, "hr=00000000 result=3031"},
      {{"v5tov4", scratch("missing.dat"), v4Password(), v5Password()}, "hr=00000000 result=0"},
  };
  for (const Case& k : cases) {
    QProcess host;
    host.start(programDir() + "/vmdb_c_host", QStringList{library()} + k.args);
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(host.readAllStandardOutput()).trimmed(), k.output)
        << k.args.join(' ').toStdString();
  }
  // Notes, Word6 and Word8 were joined with line breaks, and the empty Word7 left no blank line
  // between x and z.
  EXPECT_EQ(readRows(v4, v5Password())[0].notes.toString(), "abc\r\nx\r\nz");
}

// make run registers the component from the program folder it starts in.
TEST(RunScript, RegistersTheConversionComponentBeforeStarting) {
  // The Component fixture is not used here, because it would register the component before the
  // script could.
  const testsupport::RestoredFile store(RegistrationStorePath(),
                                        testsupport::RestoredFile::During::Absent);
  const QString build = testsupport::makeScratchDir("build");
  const QString bin = build + "/bin";
  ASSERT_TRUE(QDir().mkpath(bin));
  QDir program(programDir());
  // The copied program folder holds just what registration needs: the platform libraries, the
  // component and the tool.
  QStringList files = program.entryList({"libplatform_*.so*"}, QDir::Files);
  files << "libvmdbconvert.so"
        << "sortavo_regsvr";
  for (const QString& f : files)
    ASSERT_TRUE(QFile::copy(program.filePath(f), bin + '/' + f)) << f.toStdString();
  // The script has to be able to run the copied tool, so the owner's execute permission is set
  // explicitly.
  QFile::setPermissions(bin + "/sortavo_regsvr",
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Shows that the entry found after the script was written by it and not left from before.
  EXPECT_TRUE(InprocServerPath(CLSID_DBConversion).isEmpty());
  EXPECT_EQ(QProcess::execute("bash", {SORTAVO_SOURCE_DIR "/scripts/run-main.sh", build}), 0);
  EXPECT_EQ(InprocServerPath(CLSID_DBConversion),
            QFileInfo(bin + "/libvmdbconvert.so").canonicalFilePath());
  ComPtr<_DBConversion> c = create();
  EXPECT_TRUE(c);
}

}  // namespace
