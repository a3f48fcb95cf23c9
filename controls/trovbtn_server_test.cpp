// libTrovBtn.so as its hosts reach it: its exports, its registration in the
// store, its objects through their interface tables.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <functional>
#include <thread>

#include "controls/trovbtn.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/memory_stream.h"
#include "platform/com/registration.h"
#include "platform/com/variant.h"
#include "testsupport/restored_file.h"
#include "testsupport/test_environment.h"

namespace {

using namespace com;

QString programDir() { return QCoreApplication::applicationDirPath(); }
// Resolved in the same way as the path the library registers for itself, so the two can be
// compared as text.
QString library() { return QFileInfo(programDir() + "/libTrovBtn.so").canonicalFilePath(); }
// Runs the registration tool as a separate process and returns its exit code. QProcess gives a
// negative number when the tool cannot start or crashes, so the tests for 0 and 1 catch that too.
int regsvr(const QStringList& args) {
  return QProcess::execute(programDir() + "/sortavo_regsvr", args);
}

// The library's exports, from the file itself.
struct Exports {
  // Must be declared before the two function pointers: members are initialised in order, and both
  // look their symbol up through this handle.
  void* handle = ::dlopen(QFile::encodeName(library()).constData(), RTLD_NOW | RTLD_LOCAL);
  DllGetClassObjectFn getClassObject =
      reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
  DllCanUnloadNowFn canUnloadNow =
      reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
  // A test declares its Exports first. Locals are destroyed in reverse, so its interface pointers
  // are released while the library's code is still loaded.
  ~Exports() {
    if (handle) ::dlclose(handle);
  }
};

// Each pointer returned holds one module lock until it is reset.
ComPtr<IClassFactory> factory(Exports& e, const CLSID& clsid) {
  ComPtr<IClassFactory> f;
  EXPECT_EQ(e.getClassObject(&clsid, &IID_IClassFactory, f.putVoid()), S_OK);
  return f;
}

template <typename I>
ComPtr<I> makeBar(Exports& e, const IID& iid) {
  // This factory reference ends with the function, so afterwards only the bar itself keeps the
  // library locked.
  ComPtr<IClassFactory> f = factory(e, CLSID_TrovProgressBar);
  ComPtr<I> bar;
  EXPECT_EQ(f->lpVtbl->CreateInstance(f.get(), nullptr, &iid, bar.putVoid()), S_OK);
  return bar;
}

// The saved stream is little-endian on any machine: 0x300 becomes the bytes 00 03 00 00.
QByteArray u32(std::uint32_t v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray u16(std::uint16_t v) {
  QByteArray b(2, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
// The start-up window's saved bar: 6667 x 132, Min 0, Value 100, Max 100,
// Color 192, StepWidth 2, StepSpacing 2.
QByteArray splashStream() {
  // Version, width and height take 12 bytes; then come six properties in the order of their
  // dispatch ids 1 to 6, each a 2-byte type and a 4-byte value. That makes 12 + 6 * 6 = 48 bytes.
  return u32(0x300) + u32(6667) + u32(132) + u16(VT_I4) + u32(0) + u16(VT_I4) + u32(100) +
         u16(VT_I4) + u32(100) + u16(VT_UI4) + u32(192) + u16(VT_I4) + u32(2) + u16(VT_I4) + u32(2);
}

// Takes over the arguments: they are cleared after the call, which frees any string in them, so a
// caller must not use a VARIANT again once it has passed it in.
HRESULT invoke(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args,
               std::vector<DISPID> named, VARIANT* result = nullptr, UINT* argErr = nullptr) {
  DISPPARAMS p{args.empty() ? nullptr : args.data(), named.empty() ? nullptr : named.data(),
               UINT(args.size()), UINT(named.size())};
  const HRESULT hr = d->lpVtbl->Invoke(d, id, &GUID_NULL, 0, flags, &p, result, nullptr, argErr);
  for (VARIANT& v : args) VariantClear(&v);
  return hr;
}
HRESULT put(IDispatch* d, DISPID id, VARIANT v) {
  // A property put names its one argument DISPID_PROPERTYPUT; the cases further down show that it
  // is refused without that name.
  return invoke(d, id, DISPATCH_PROPERTYPUT, {v}, {DISPID_PROPERTYPUT});
}
// Widened to 64 bits so that a colour with its top bit set, such as 0x8000000F, compares as a
// positive number while a long keeps its sign.
std::int64_t get(IDispatch* d, DISPID id, VARTYPE* vt = nullptr) {
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(invoke(d, id, DISPATCH_PROPERTYGET, {}, {}, &r), S_OK);
  if (vt) *vt = r.vt;
  return r.vt == VT_UI4 ? std::int64_t(r.ulVal) : std::int64_t(r.lVal);
}

TEST(TrovBtnExports, ClassObjectsAndTheLockCount) {
  Exports e;
  ASSERT_TRUE(e.handle) << ::dlerror();
  ASSERT_TRUE(e.getClassObject && e.canUnloadNow);
  EXPECT_EQ(e.canUnloadNow(), S_OK);

  EXPECT_EQ(e.getClassObject(&CLSID_TrovProgressBar, &IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(e.canUnloadNow(), S_OK);  // nothing was made
  // Starts as a non-null value, so the check for null below proves that a failed call clears the
  // pointer.
  void* none = reinterpret_cast<void*>(1);
  // A type library's id is a valid GUID but names no class, so the answer is
  // CLASS_E_CLASSNOTAVAILABLE.
  EXPECT_EQ(e.getClassObject(&LIBID_TROVBTNLib, &IID_IClassFactory, &none),
            static_cast<HRESULT>(0x80040111u));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(e.getClassObject(&CLSID_TrovProgressBar, &IID_IDispatch, &none), E_NOINTERFACE);

  // One factory per class, cached: handed out twice it is the same object,
  // and each reference beyond the module's own holds the library.
  ComPtr<IClassFactory> a = factory(e, CLSID_TrovProgressBar);
  // The second reference brings the lock count to 2. Resetting b leaves 1, so the library is still
  // in use; resetting a brings it back to 0.
  ComPtr<IClassFactory> b = factory(e, CLSID_TrovProgressBar);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(e.canUnloadNow(), S_FALSE);
  b.reset();
  EXPECT_EQ(e.canUnloadNow(), S_FALSE);
  IClassFactory* f = a.get();
  a.reset();
  EXPECT_EQ(e.canUnloadNow(), S_OK);

  // LockServer and live objects count too.
  f = nullptr;
  ComPtr<IClassFactory> c = factory(e, CLSID_TrovProgressBar);
  // The count is now at least 2: the factory reference c and this explicit lock, which outlives c
  // and must be undone by a LockServer(0) later.
  EXPECT_EQ(c->lpVtbl->LockServer(c.get(), 1), S_OK);
  ComPtr<IUnknown> bar;
  EXPECT_EQ(c->lpVtbl->CreateInstance(c.get(), nullptr, &IID_IUnknown, bar.putVoid()), S_OK);
  // Aggregation is refused.
  ComPtr<IUnknown> inner;
  EXPECT_EQ(c->lpVtbl->CreateInstance(c.get(), bar.get(), &IID_IUnknown, inner.putVoid()),
            CLASS_E_NOAGGREGATION);
  EXPECT_FALSE(inner);
  EXPECT_EQ(c->lpVtbl->CreateInstance(c.get(), nullptr, &IID_IUnknown, nullptr), E_POINTER);
  // Controls are widgets: made on the user-interface thread only.
  HRESULT elsewhere = S_OK;
  // Joined at once, so elsewhere is written before it is read and c is never used by two threads
  // at a time.
  std::thread([&] {
    void* object = nullptr;
    elsewhere = c->lpVtbl->CreateInstance(c.get(), nullptr, &IID_IUnknown, &object);
  }).join();
  EXPECT_EQ(elsewhere, E_UNEXPECTED);
  c.reset();
  EXPECT_EQ(e.canUnloadNow(), S_FALSE);  // the lock and the bar
  bar.reset();
  EXPECT_EQ(e.canUnloadNow(), S_FALSE);  // the lock
  // The explicit lock belongs to the module, not to the factory pointer that took it, so a newly
  // fetched factory can release it. The count goes from 2 to 1 here and to 0 when d is reset.
  ComPtr<IClassFactory> d = factory(e, CLSID_TrovProgressBar);
  EXPECT_EQ(d->lpVtbl->LockServer(d.get(), 0), S_OK);
  d.reset();
  EXPECT_EQ(e.canUnloadNow(), S_OK);
  (void)f;
}

TEST(TrovBtnObjects, AnswerTheirInterfacesAndNoOthers) {
  Exports e;
  ComPtr<IUnknown> bar = makeBar<IUnknown>(e, IID_IUnknown);
  ASSERT_TRUE(bar);
  // The interfaces a progress bar must answer, followed by ones it must refuse: the label's own
  // interface, connection points (the bar has no events), and interfaces that belong to other
  // objects.
  struct Case {
    const IID* iid;
    HRESULT expected;
  } cases[] = {{&IID_IDispatch, S_OK},
               {&IID_ITrovProgressBar, S_OK},
               {&IID_IPersistStreamInit, S_OK},
               {&IID_IPersist, S_OK},
               {&IID_ISpecifyPropertyPages, S_OK},
               {&IID_IProvideClassInfo2, S_OK},
               {&IID_ITrovWidget, S_OK},
               {&IID_ITrovLabel, E_NOINTERFACE},
               {&IID_IConnectionPointContainer, E_NOINTERFACE},
               {&IID_IStream, E_NOINTERFACE},
               {&IID_IClassFactory, E_NOINTERFACE}};
  for (const Case& c : cases) {
    ComPtr<IUnknown> face;
    EXPECT_EQ(bar->lpVtbl->QueryInterface(bar.get(), c.iid, face.putVoid()), c.expected)
        << GuidToString(*c.iid).toStdString();
    // A refusal must leave the pointer null as well as return the error.
    EXPECT_EQ(static_cast<bool>(face), c.expected == S_OK);
  }
  EXPECT_EQ(bar->lpVtbl->QueryInterface(bar.get(), &IID_IDispatch, nullptr), E_POINTER);

  ComPtr<ISpecifyPropertyPages> pages;
  bar->lpVtbl->QueryInterface(bar.get(), &IID_ISpecifyPropertyPages, pages.putVoid());
  // The count starts at 7 so that the 0 expected below must have been written by GetPages.
  CAUUID list{7, nullptr};
  EXPECT_EQ(pages->lpVtbl->GetPages(pages.get(), &list), S_OK);
  EXPECT_EQ(list.cElems, 0u);  // the bar names no property page
  ComPtr<IProvideClassInfo2> info;
  bar->lpVtbl->QueryInterface(bar.get(), &IID_IProvideClassInfo2, info.putVoid());
  // Starts as a real class id for the same reason: GUID_NULL has to come from the call.
  GUID source = CLSID_TrovLabel;
  EXPECT_EQ(info->lpVtbl->GetGUID(info.get(), GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_TRUE(source == GUID_NULL);  // no events
  // Kind 2 is not the default source kind, which is 1; the next call uses the valid kind with a
  // null target, so each error has a single cause.
  EXPECT_EQ(info->lpVtbl->GetGUID(info.get(), 2, &source), E_INVALIDARG);
  EXPECT_EQ(info->lpVtbl->GetGUID(info.get(), 1, nullptr), E_POINTER);
  ComPtr<IPersistStreamInit> persist;
  bar->lpVtbl->QueryInterface(bar.get(), &IID_IPersistStreamInit, persist.putVoid());
  CLSID clsid{};
  EXPECT_EQ(persist->lpVtbl->GetClassID(persist.get(), &clsid), S_OK);
  EXPECT_TRUE(clsid == CLSID_TrovProgressBar);
}

// The put rules through the dual table and late bound: every put answers
// S_OK, dropped or not, and never marks the bar changed.
TEST(TrovBtnObjects, BarPutsThroughTheTableAndThroughInvoke) {
  Exports e;
  ComPtr<ITrovProgressBar> bar = makeBar<ITrovProgressBar>(e, IID_ITrovProgressBar);
  ASSERT_TRUE(bar);
  auto* t = bar->lpVtbl;
  std::int32_t v = 0;
  // Differs from the expected default colour 0, so a getter that writes nothing would be noticed.
  std::uint32_t c = 1;
  EXPECT_EQ(t->get_Value(bar.get(), &v), S_OK);
  EXPECT_EQ(v, 100);
  EXPECT_EQ(t->get_StepWidth(bar.get(), &v), S_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(t->get_Color(bar.get(), &c), S_OK);
  EXPECT_EQ(c, 0u);
  EXPECT_EQ(t->get_Min(bar.get(), nullptr), E_POINTER);
  // Value goes down to 0 and Max up to 180, the range the rest of the test relies on. 181 is then
  // above Max: the put answers S_OK but Value stays 0.
  EXPECT_EQ(t->put_Value(bar.get(), 0), S_OK);
  EXPECT_EQ(t->put_Max(bar.get(), 180), S_OK);
  EXPECT_EQ(t->put_Value(bar.get(), 181), S_OK);  // dropped
  EXPECT_EQ(t->get_Value(bar.get(), &v), S_OK);
  EXPECT_EQ(v, 0);

  // A dual interface's table begins with the entries of IDispatch, so the same pointer serves for
  // late-bound calls.
  auto* d = reinterpret_cast<IDispatch*>(bar.get());
  // The cases run in order on one bar, so each expected value builds on those before it. Value
  // goes 90, 91, 92, then 0 from False, and 500 is dropped because Max is 180. For the colour,
  // -2147483648 + 15 has the bits 0x8000000F, which is read back unsigned.
  struct Case {
    const char* what;
    DISPID id;
    VARIANT value;
    HRESULT hr;
    std::int64_t after;
  } cases[] = {
      {"value long", 2, MakeI4(90), S_OK, 90},
      {"value short", 2, MakeI2(91), S_OK, 91},
      {"value text", 2, MakeBstr(" 92 "), S_OK, 92},
      {"value Boolean", 2, MakeBool(false), S_OK, 0},
      {"value above max dropped", 2, MakeI4(500), S_OK, 0},
      {"value not a number", 2, MakeBstr("x"), DISP_E_TYPEMISMATCH, 0},
      {"max too big for a long", 3, MakeBstr("3000000000"), DISP_E_OVERFLOW, 180},
      {"colour as a long", 4, MakeI4(-2147483647 - 1 + 15), S_OK, 0x8000000F},
      {"colour as unsigned", 4, MakeUI4(192), S_OK, 192},
      {"step width zero dropped", 5, MakeI4(0), S_OK, 1},
      {"step spacing", 6, MakeI2(3), S_OK, 3},
  };
  for (Case& k : cases) {
    // The put clears its copy of the value, so a case's text is freed here and each case can be
    // used only once.
    EXPECT_EQ(put(d, k.id, k.value), k.hr) << k.what;
    EXPECT_EQ(get(d, k.id), k.after) << k.what;
  }
  VARTYPE vt = 0;
  get(d, 4, &vt);
  // The colour comes back as an unsigned long whichever type was put, and Max as a signed one.
  EXPECT_EQ(vt, VT_UI4);
  get(d, 3, &vt);
  EXPECT_EQ(vt, VT_I4);

  // Calls that are wrong in shape: an error code, nothing changed.
  UINT argErr = 99;
  // An id that names no member is reported as such for a get and for a put alike.
  EXPECT_EQ(invoke(d, 77, DISPATCH_PROPERTYGET, {}, {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(invoke(d, 77, DISPATCH_PROPERTYPUT, {MakeI4(1)}, {DISPID_PROPERTYPUT}),
            DISP_E_MEMBERNOTFOUND);
  // One argument but no name for it, then a name that is not DISPID_PROPERTYPUT: both count as a
  // missing new value.
  EXPECT_EQ(invoke(d, 2, DISPATCH_PROPERTYPUT, {MakeI4(1)}, {}), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(invoke(d, 2, DISPATCH_PROPERTYPUT, {MakeI4(1)}, {5}), DISP_E_PARAMNOTFOUND);
  // The number of arguments is checked as well: a put takes exactly one, and a get of this
  // property none.
  EXPECT_EQ(invoke(d, 2, DISPATCH_PROPERTYPUT, {MakeI4(1), MakeI4(2)}, {DISPID_PROPERTYPUT}),
            DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(invoke(d, 2, DISPATCH_PROPERTYPUT, {}, {}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(invoke(d, 2, DISPATCH_PROPERTYGET, {MakeI4(1)}, {}), DISP_E_BADPARAMCOUNT);
  // The bar's properties have get and put entries only, so a put by reference finds no member.
  EXPECT_EQ(invoke(d, 2, DISPATCH_PROPERTYPUTREF, {MakeI4(1)}, {DISPID_PROPERTYPUT}),
            DISP_E_MEMBERNOTFOUND);
  // An object without a value to read cannot become a long. argErr started at 99, so the 0 must be
  // the index of the offending argument.
  VARIANT object;
  VariantInit(&object);
  object.vt = VT_DISPATCH;
  object.pdispVal = nullptr;
  EXPECT_EQ(invoke(d, 2, DISPATCH_PROPERTYPUT, {object}, {DISPID_PROPERTYPUT}, nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
  EXPECT_EQ(d->lpVtbl->Invoke(d, 2, &GUID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr,
                              nullptr),
            E_INVALIDARG);
  // Claims one argument but points to none; the call must be refused before the array is read.
  DISPPARAMS broken{nullptr, nullptr, 1, 0};
  EXPECT_EQ(d->lpVtbl->Invoke(d, 2, &GUID_NULL, 0, DISPATCH_PROPERTYPUT, &broken, nullptr, nullptr,
                              nullptr),
            E_INVALIDARG);
  // Value is still the 0 left by the cases above, so none of the malformed calls got through.
  EXPECT_EQ(get(d, 2), 0);

  // Names, without regard to case.
  std::u16string name = u"stepwidth";
  // GetIDsOfNames takes writable character pointers, hence the std::u16string buffers instead of
  // literals.
  OLECHAR* names[] = {name.data()};
  DISPID id = 0;
  EXPECT_EQ(d->lpVtbl->GetIDsOfNames(d, &GUID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 5);
  std::u16string unknown = u"Caption";
  names[0] = unknown.data();
  EXPECT_EQ(d->lpVtbl->GetIDsOfNames(d, &GUID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  // -1 is DISPID_UNKNOWN; it replaces the 5 left from the lookup before.
  EXPECT_EQ(id, -1);

  ComPtr<IPersistStreamInit> persist;
  d->lpVtbl->QueryInterface(d, &IID_IPersistStreamInit, persist.putVoid());
  EXPECT_EQ(persist->lpVtbl->IsDirty(persist.get()), S_FALSE);
}

// Each call wraps the bytes in a new stream, so loading starts at the first byte.
HRESULT loadStream(IPersistStreamInit* p, const QByteArray& bytes) {
  ComPtr<IStream> s(CreateMemoryStream(bytes));
  return p->lpVtbl->Load(p, s.get());
}
QByteArray saveStream(IPersistStreamInit* p) {
  ComPtr<IStream> s(CreateMemoryStream());
  EXPECT_EQ(p->lpVtbl->Save(p, s.get(), 1), S_OK);
  return MemoryStreamBytes(s.get());
}

TEST(TrovBtnObjects, StreamsRoundTripByteForByteAndRefuseWhatIsBroken) {
  Exports e;
  ComPtr<IPersistStreamInit> bar = makeBar<IPersistStreamInit>(e, IID_IPersistStreamInit);
  ComPtr<IDispatch> d;
  bar->lpVtbl->QueryInterface(bar.get(), &IID_IDispatch, d.putVoid());

  // A new bar saves its defaults and a two-inch extent.
  const QByteArray fresh = u32(0x300) + u32(5080) + u32(5080) + u16(VT_I4) + u32(0) + u16(VT_I4) +
                           u32(100) + u16(VT_I4) + u32(100) + u16(VT_UI4) + u32(0) + u16(VT_I4) +
                           u32(1) + u16(VT_I4) + u32(2);
  // Compared as hex text so that a failure prints readable bytes. The extent 5080 is 2 * 2540
  // hundredths of a millimetre.
  EXPECT_EQ(saveStream(bar.get()).toHex().toStdString(), fresh.toHex().toStdString());

  ASSERT_EQ(loadStream(bar.get(), splashStream()), S_OK);
  // Dispatch ids 1 to 6 in stream order: Min, Value, Max, Color, StepWidth, StepSpacing.
  EXPECT_EQ(get(d.get(), 1), 0);
  EXPECT_EQ(get(d.get(), 2), 100);
  EXPECT_EQ(get(d.get(), 3), 100);
  EXPECT_EQ(get(d.get(), 4), 192);
  EXPECT_EQ(get(d.get(), 5), 2);
  EXPECT_EQ(get(d.get(), 6), 2);
  // The extent 6667 x 132 is not among the six properties read above, so saving again is what
  // shows that it was kept.
  EXPECT_EQ(saveStream(bar.get()).toHex().toStdString(), splashStream().toHex().toStdString());
  EXPECT_EQ(bar->lpVtbl->IsDirty(bar.get()), S_FALSE);

  // A newer version is refused before anything is taken.
  ComPtr<IPersistStreamInit> other = makeBar<IPersistStreamInit>(e, IID_IPersistStreamInit);
  QByteArray newer = splashStream();
  // The lowest byte comes first, so changing byte 0 raises the version by one.
  newer[0] = 0x01;  // 0x301
  EXPECT_EQ(loadStream(other.get(), newer), E_FAIL);
  // Equal to a new bar's stream in full, so not even the extent was taken from the refused one.
  EXPECT_EQ(saveStream(other.get()).toHex().toStdString(), fresh.toHex().toStdString());

  // Cut at every byte: E_FAIL, and what was put before the cut stays.
  const QByteArray full = u32(0x300) + u32(1) + u32(2) + u16(VT_I4) + u32(5) + u16(VT_I4) +
                          u32(50) + u16(VT_I4) + u32(60) + u16(VT_UI4) + u32(7) + u16(VT_I4) +
                          u32(3) + u16(VT_I4) + u32(4);
  for (int cut = 0; cut < full.size(); ++cut) {
    // A new bar for each cut, so that nothing loaded by a longer or shorter stream carries over
    // into the check of Min.
    ComPtr<IPersistStreamInit> p = makeBar<IPersistStreamInit>(e, IID_IPersistStreamInit);
    ComPtr<IDispatch> pd;
    p->lpVtbl->QueryInterface(p.get(), &IID_IDispatch, pd.putVoid());
    EXPECT_EQ(loadStream(p.get(), full.left(cut)), E_FAIL) << cut;
    // Min 5 (bytes 12..17) is taken as soon as it is whole.
    EXPECT_EQ(get(pd.get(), 1), cut >= 18 ? 5 : 0) << cut;
  }
  ComPtr<IPersistStreamInit> whole = makeBar<IPersistStreamInit>(e, IID_IPersistStreamInit);
  EXPECT_EQ(loadStream(whole.get(), full), S_OK);
  // Every value in this stream differs from the bar's default, so the equal bytes cannot come from
  // defaults.
  EXPECT_EQ(saveStream(whole.get()).toHex().toStdString(), full.toHex().toStdString());

  // An unknown value type, a string where a long belongs.
  ComPtr<IPersistStreamInit> odd = makeBar<IPersistStreamInit>(e, IID_IPersistStreamInit);
  EXPECT_EQ(loadStream(odd.get(), u32(0x300) + u32(1) + u32(2) + u16(0x77) + u32(5)), E_FAIL);
  // The string is well formed, four bytes holding x and its terminator in UTF-16, so it is refused
  // for its type and not its length. The explicit size keeps the embedded zeros.
  EXPECT_EQ(loadStream(odd.get(), u32(0x300) + u32(1) + u32(2) + u16(VT_BSTR) + u32(4) +
                                      QByteArray("x\0\0\0", 4)),
            E_FAIL);
  EXPECT_EQ(odd->lpVtbl->Load(odd.get(), nullptr), E_POINTER);
}

// Registered into a store that held nothing; the store is as it was after.
class Registered : public testing::Test {
 protected:
  // store_ is constructed before SetUp runs and destroyed after the test body, so this
  // registration only ever touches the temporary store.
  void SetUp() override { ASSERT_EQ(regsvr({library()}), 0); }
  testsupport::RestoredFile store_{RegistrationStorePath(),
                                   testsupport::RestoredFile::During::Absent};
};

QString classKey(const CLSID& c) { return "CLSID/" + GuidToString(c); }

TEST_F(Registered, TheKeyTableTwiceGivesOneSetAndUnregisteringKeepsTheRoot) {
  // Two seeds: a class of someone else's, which must survive everything below, and a stale subkey
  // under the bar's class, which registering again must remove.
  ASSERT_EQ(
      ApplyRegistryScript(
          {{ScriptStep::Value, "CLSID/{00000000-0000-0000-0000-000000000001}", "", "another class"},
           {ScriptStep::Value, classKey(CLSID_TrovProgressBar) + "/Stale", "", "left over"}}),
      S_OK);
  ASSERT_EQ(regsvr({library()}), 0);  // the second time
  const QString m = library();
  // Names, ids and bitmap numbers are spelled out here instead of being read from the library's
  // table, so an accidental change there fails the test.
  struct Class {
    const char* name;
    CLSID clsid;
    int bitmap;
  } classes[] = {{"TrovLabel", CLSID_TrovLabel, 101},
                 {"TrovProgressBar", CLSID_TrovProgressBar, 103}};
  for (const Class& c : classes) {
    const QString p = QStringLiteral("TrovBtn.%1.1").arg(c.name);
    const QString v = QStringLiteral("TrovBtn.%1").arg(c.name);
    const QString d = QStringLiteral("%1 Class").arg(c.name);
    const QString k = classKey(c.clsid);
    // A key's unnamed value is read from the store under the name Default; ThreadingModel is a
    // named value and uses its own.
    const std::pair<QString, QString> values[] = {
        {p + "/Default", d},
        {p + "/CLSID/Default", GuidToString(c.clsid)},
        {v + "/Default", d},
        {v + "/CLSID/Default", GuidToString(c.clsid)},
        {v + "/CurVer/Default", p},
        {k + "/Default", d},
        {k + "/ProgID/Default", p},
        {k + "/VersionIndependentProgID/Default", v},
        {k + "/InprocServer32/Default", m},
        {k + "/InprocServer32/ThreadingModel", "Apartment"},
        {k + "/ToolboxBitmap32/Default", m + ", " + QString::number(c.bitmap)},
        {k + "/MiscStatus/Default", "0"},
        {k + "/MiscStatus/1/Default", "131473"},
        {k + "/TypeLib/Default", "{1FCB14E1-8D84-11D5-82AE-0000C55DAEF8}"},
        {k + "/Version/Default", "1.0"},
    };
    for (const auto& [key, value] : values) EXPECT_EQ(StoreValue(key), value) << key.toStdString();
    // These keys hold no value, so only their existence can be checked.
    for (const char* empty : {"/Programmable", "/Control", "/Insertable"})
      EXPECT_TRUE(StoreKeyExists(k + empty)) << empty;
    // The ProgID without a version must lead to the same class as the versioned one.
    CLSID found{};
    EXPECT_EQ(CLSIDFromProgID(v, &found), S_OK);
    EXPECT_TRUE(found == c.clsid);
  }
  EXPECT_FALSE(StoreKeyExists(classKey(CLSID_TrovProgressBar) + "/Stale"));
  const QString t = "TypeLib/{1FCB14E1-8D84-11D5-82AE-0000C55DAEF8}/1.0";
  EXPECT_EQ(StoreValue(t + "/Default"), "TrovBtn 1.0 Type Library");
  EXPECT_EQ(StoreValue(t + "/409/win32/Default"), m);
  EXPECT_EQ(StoreValue(t + "/HELPDIR/Default"), QFileInfo(m).path());
  EXPECT_EQ(StoreValue("Interface/" + GuidToString(IID_ITrovProgressBar) + "/Default"),
            "ITrovProgressBar");
  EXPECT_EQ(StoreValue("Interface/" + GuidToString(IID_ITrovLabel) + "/TypeLib/Version"), "1.0");
  // The events interface is dispatch-only, so its proxy is the dispatch one and not the automation
  // one the duals use.
  EXPECT_EQ(
      StoreValue("Interface/" + GuidToString(DIID__ITrovLabelEvents) + "/ProxyStubClsid32/Default"),
      GuidToString(CLSID_PSDispatch));

  ASSERT_EQ(regsvr({"-u", library()}), 0);
  ASSERT_EQ(regsvr({"-u", library()}), 0);  // nothing left to remove: still S_OK
  const QStringList left = StoreKeys();
  // Only the seeded foreign class is left: unregistering removes the library's own trees and not
  // the CLSID root they shared.
  EXPECT_EQ(left, QStringList{"CLSID/{00000000-0000-0000-0000-000000000001}/Default"});
}

TEST(TrovBtnRegistration, StopsAtTheFirstFailure) {
  const testsupport::RestoredFile store(RegistrationStorePath(),
                                        testsupport::RestoredFile::During::Absent);
  // A store that cannot be written: a folder where its file belongs.
  ASSERT_TRUE(QDir().mkpath(RegistrationStorePath()));
  // The first class script already fails to write, and the tool reports that as exit code 1.
  EXPECT_EQ(regsvr({library()}), 1);
  QDir(RegistrationStorePath()).removeRecursively();
  EXPECT_TRUE(StoreKeys().isEmpty());
}

TEST(TrovBtnRegistration, AFolderWithAQuoteRegistersAndCreates) {
  // The apostrophe checks that the path goes into the store as it is, without quoting or escaping,
  // and still serves to load the library.
  const QString folder = testsupport::makeScratchDir("reg") + "/Bob's";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString copy = folder + "/libTrovBtn.so";
  ASSERT_TRUE(QFile::copy(library(), copy));
  ASSERT_EQ(regsvr({copy}), 0);
  EXPECT_EQ(InprocServerPath(CLSID_TrovProgressBar), QFileInfo(copy).canonicalFilePath());
  EXPECT_EQ(StoreValue(classKey(CLSID_TrovLabel) + "/ToolboxBitmap32/Default"),
            QFileInfo(copy).canonicalFilePath() + ", 101");
  ComPtr<IDispatch> bar;
  // Goes the whole way through the store: ProgID to class id, class id to the copy's path, then
  // the copy's factory.
  ASSERT_EQ(CreateObject("TrovBtn.TrovProgressBar", IID_IDispatch, bar.putVoid()), S_OK);
  EXPECT_EQ(get(bar.get(), 2), 100);
  // The bar has to go first: while it lives it holds a module lock, the library answers S_FALSE to
  // DllCanUnloadNow, and it would stay loaded.
  bar.reset();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsLibraryLoaded(QFileInfo(copy).canonicalFilePath()));
  ASSERT_EQ(regsvr({"-u", copy}), 0);
}

}  // namespace
