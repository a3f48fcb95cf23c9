// The DBConversion object behind the interface tables of vmdbconvert.h.

#include "conversion/vmdbconvert_object.h"

#include <atomic>
#include <map>
#include <new>
#include <vector>

#include "conversion/db_conversion.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"

namespace vmdbconvert {
namespace {

using namespace com;

// Living objects, counted by Object's constructor and destructor, and the locks taken through the
// factory. InUse reads both.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

struct Object;

// An interface of the object: its table first, as COM lays it out, then the
// way back to the object.
template <typename Vtbl>
struct Face {
  const Vtbl* lpVtbl;
  Object* owner;
};

// One COM object with three interface pointers. Each pointer handed out is the address of a Face
// inside this struct, and all three share the one reference count, so holding only the connection
// point keeps the whole object alive. The faces store the object's address, so it must stay where
// it was created.
struct Object {
  Face<_DBConversionVtbl> main;
  Face<IConnectionPointContainerVtbl> container;
  Face<IConnectionPointVtbl> point;
  // Starts at 1 for the creator; CreateInstance gives that reference back.
  std::atomic<ULONG> refs{1};
  conversion::DBConversion impl;
  // Each entry owns one reference to its sink, given back when the sink is detached or the object
  // is destroyed.
  std::map<DWORD, IDispatch*> sinks;
  DWORD nextCookie = 1;

  Object();
  ~Object() {
    for (auto& [cookie, sink] : sinks) sink->lpVtbl->Release(sink);
    --g_objects;
  }
  void raise(short& percentage);
};

// Every Face has this layout, whatever its table.
struct AnyFace {
  const void* lpVtbl;
  Object* owner;
};
template <typename T>
Object* ownerOf(T* self) {
  // Works only on a pointer to a Face. The caller's interface pointer is the address of the Face's
  // table pointer, and the owner is the next field, so one cast serves all three interfaces.
  // Moving or adding a field in Face without doing the same in AnyFace would return a wrong
  // object.
  return reinterpret_cast<AnyFace*>(self)->owner;
}

// IUnknown belongs here, so the main and container faces both answer it with the same pointer, as
// COM's identity rule asks.
bool isMain(const IID& iid) {
  for (const IID* known :
       {&IID_IUnknown, &IID_IDispatch, &IID__DBConversion, &IID_DBConversion___v0,
        &IID_DBConversion___v1, &IID_DBConversion___v2, &IID_DBConversion___v3}) {
    if (iid == *known) return true;
  }
  return false;
}

bool isEvents(const IID& iid) {
  for (const IID* known : {&DIID___DBConversion, &DIID___DBConversion_old1,
                           &DIID___DBConversion_old2, &DIID___DBConversion_old3}) {
    if (iid == *known) return true;
  }
  return false;
}

ULONG addRef(Object* o) { return ++o->refs; }
ULONG release(Object* o) {
  // The count is kept in a local because the object, and refs with it, is gone after the delete.
  const ULONG left = --o->refs;
  if (left == 0) delete o;
  return left;
}

// Serves the main and container faces. The result is cleared before the id is looked at, so a
// failed query leaves null behind, and a successful one carries a reference the caller must
// release. The connection point is not reachable here, only through FindConnectionPoint.
HRESULT queryInterface(Object* o, const IID* riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!riid) return E_POINTER;
  if (isMain(*riid)) {
    *object = &o->main;
  } else if (*riid == IID_IConnectionPointContainer) {
    *object = &o->container;
  } else {
    return E_NOINTERFACE;
  }
  addRef(o);
  return S_OK;
}

// ---- the methods

QString text(BSTR* value) {
  const std::u16string_view t = BstrText(*value);
  // This constructor copies the units, so the conversion code works on its own text and the
  // caller's BSTR stays unchanged.
  return QString(reinterpret_cast<const QChar*>(t.data()), static_cast<qsizetype>(t.size()));
}

// Common frame of the seven methods: pointers are checked first, then the body runs, and
// exceptions become HRESULTs. The texts are converted inside the body, so running out of memory
// there is caught too. When the body throws, the assignment does not happen and *result keeps its
// earlier value.
template <typename Result, typename Body>
HRESULT call(Result* result, std::initializer_list<BSTR*> args, Body&& body) noexcept {
  if (!result) return E_POINTER;
  for (BSTR* a : args) {
    if (!a) return E_POINTER;
  }
  try {
    *result = body();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

VARIANT_BOOL boolean(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

HRESULT ConvertScanbaseV5ToV4(_DBConversion* self, BSTR* db, BSTR* v4, BSTR* v5, VARIANT_BOOL* r) {
  return call(r, {db, v4, v5}, [&] {
    return boolean(ownerOf(self)->impl.ConvertScanbaseV5ToV4(text(db), text(v4), text(v5)));
  });
}
HRESULT ConvertScanbaseV4ToV5(_DBConversion* self, BSTR* db, BSTR* v4, BSTR* v5, VARIANT_BOOL* r) {
  return call(r, {db, v4, v5}, [&] {
    return boolean(ownerOf(self)->impl.ConvertScanbaseV4ToV5(text(db), text(v4), text(v5)));
  });
}
HRESULT SetSubDatabasePassword(_DBConversion* self, BSTR* db, BSTR* oldPwd, BSTR* newPwd,
                               std::int16_t* r) {
  return call(r, {db, oldPwd, newPwd}, [&] {
    return ownerOf(self)->impl.SetSubDatabasePassword(text(db), text(oldPwd), text(newPwd));
  });
}
HRESULT GetDatabaseVersion(_DBConversion* self, BSTR* db, BSTR* v4, BSTR* v5, std::int16_t* r) {
  return call(r, {db, v4, v5},
              [&] { return ownerOf(self)->impl.GetDatabaseVersion(text(db), text(v4), text(v5)); });
}
HRESULT ConvertTVScanbase(_DBConversion* self, BSTR* db, BSTR* pwd, VARIANT_BOOL* r) {
  return call(r, {db, pwd},
              [&] { return boolean(ownerOf(self)->impl.ConvertTVScanbase(text(db), text(pwd))); });
}
HRESULT GetTvDatabaseVersion(_DBConversion* self, BSTR* db, BSTR* pwd, std::int16_t* r) {
  return call(r, {db, pwd},
              [&] { return ownerOf(self)->impl.GetTvDatabaseVersion(text(db), text(pwd)); });
}
HRESULT AddMemoSupport(_DBConversion* self, BSTR* db, BSTR* pwd, VARIANT_BOOL* r) {
  return call(r, {db, pwd},
              [&] { return boolean(ownerOf(self)->impl.AddMemoSupport(text(db), text(pwd))); });
}

// Nothing binds late to this class.
HRESULT GetTypeInfoCount(_DBConversion*, UINT* count) {
  if (count) *count = 0;
  return E_NOTIMPL;
}
HRESULT GetTypeInfo(_DBConversion*, UINT, LCID, void** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT GetIDsOfNames(_DBConversion*, const IID*, OLECHAR**, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}
HRESULT Invoke(_DBConversion*, DISPID, const IID*, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
               UINT*) {
  return E_NOTIMPL;
}

// Filled by position, so the order must match _DBConversionVtbl, which C callers use slot by slot.
// Several methods share a signature, such as ConvertScanbaseV5ToV4 and ConvertScanbaseV4ToV5;
// swapping two of those would still compile and would call the wrong conversion.
const _DBConversionVtbl kMainTable = {
    [](_DBConversion* s, const IID* riid, void** o) { return queryInterface(ownerOf(s), riid, o); },
    [](_DBConversion* s) { return addRef(ownerOf(s)); },
    [](_DBConversion* s) { return release(ownerOf(s)); },
    GetTypeInfoCount,
    GetTypeInfo,
    GetIDsOfNames,
    Invoke,
    ConvertScanbaseV5ToV4,
    ConvertScanbaseV4ToV5,
    SetSubDatabasePassword,
    GetDatabaseVersion,
    ConvertTVScanbase,
    GetTvDatabaseVersion,
    AddMemoSupport,
};

// ---- events

const IConnectionPointContainerVtbl kContainerTable = {
    [](IConnectionPointContainer* s, const IID* riid, void** o) {
      return queryInterface(ownerOf(s), riid, o);
    },
    [](IConnectionPointContainer* s) { return addRef(ownerOf(s)); },
    [](IConnectionPointContainer* s) { return release(ownerOf(s)); },
    [](IConnectionPointContainer*, void** points) -> HRESULT {
      if (points) *points = nullptr;
      return E_NOTIMPL;
    },
    [](IConnectionPointContainer* s, const IID* riid, IConnectionPoint** point) -> HRESULT {
      if (!point) return E_POINTER;
      *point = nullptr;
      if (!riid) return E_POINTER;
      // The current event id and the older ones all lead to the same connection point.
      if (!isEvents(*riid)) return CONNECT_E_NOCONNECTION;
      Object* o = ownerOf(s);
      // The point has no count of its own: its Release lowers the object's count, so the reference
      // is added there.
      addRef(o);
      *point = reinterpret_cast<IConnectionPoint*>(&o->point);
      return S_OK;
    },
};

const IConnectionPointVtbl kPointTable = {
    [](IConnectionPoint* s, const IID* riid, void** o) -> HRESULT {
      if (!o) return E_POINTER;
      *o = nullptr;
      if (!riid) return E_POINTER;
      // The point answers only for itself. The way back to the object's other interfaces is
      // GetConnectionPointContainer.
      if (!(*riid == IID_IUnknown || *riid == IID_IConnectionPoint)) return E_NOINTERFACE;
      addRef(ownerOf(s));
      *o = s;
      return S_OK;
    },
    [](IConnectionPoint* s) { return addRef(ownerOf(s)); },
    [](IConnectionPoint* s) { return release(ownerOf(s)); },
    [](IConnectionPoint*, IID* iid) -> HRESULT {
      if (!iid) return E_POINTER;
      *iid = DIID___DBConversion;
      return S_OK;
    },
    [](IConnectionPoint* s, IConnectionPointContainer** c) -> HRESULT {
      if (!c) return E_POINTER;
      Object* o = ownerOf(s);
      addRef(o);
      *c = reinterpret_cast<IConnectionPointContainer*>(&o->container);
      return S_OK;
    },
    [](IConnectionPoint* s, IUnknown* sink, DWORD* cookie) -> HRESULT {
      if (!cookie) return E_POINTER;
      *cookie = 0;
      if (!sink) return E_POINTER;
      void* found = nullptr;
      // The event interface is tried first, then plain IDispatch. Either way the pointer is used
      // as an IDispatch, since events arrive through Invoke. The reference QueryInterface returns
      // is the one the map keeps, so no AddRef follows.
      if (FAILED(sink->lpVtbl->QueryInterface(sink, &DIID___DBConversion, &found)) || !found) {
        found = nullptr;
        if (FAILED(sink->lpVtbl->QueryInterface(sink, &IID_IDispatch, &found)) || !found)
          return CONNECT_E_CANNOTCONNECT;
      }
      Object* o = ownerOf(s);
      try {
        // Inserting may throw. The sink's reference is then released, and nextCookie has not moved
        // yet, so the next attempt uses the same number.
        o->sinks[o->nextCookie] = static_cast<IDispatch*>(found);
      } catch (...) {
        static_cast<IDispatch*>(found)->lpVtbl->Release(static_cast<IDispatch*>(found));
        return E_OUTOFMEMORY;
      }
      *cookie = o->nextCookie++;
      return S_OK;
    },
    [](IConnectionPoint* s, DWORD cookie) -> HRESULT {
      Object* o = ownerOf(s);
      const auto it = o->sinks.find(cookie);
      if (it == o->sinks.end()) return CONNECT_E_NOCONNECTION;
      IDispatch* sink = it->second;
      // The entry goes before the Release, because releasing may run the sink's own code, which
      // could call back into this object and must not find the old entry.
      o->sinks.erase(it);
      sink->lpVtbl->Release(sink);
      return S_OK;
    },
    [](IConnectionPoint*, void** connections) -> HRESULT {
      if (connections) *connections = nullptr;
      return E_NOTIMPL;
    },
};

Object::Object()
    : main{&kMainTable, this}, container{&kContainerTable, this}, point{&kPointTable, this} {
  ++g_objects;
  // The observer captures this without taking a reference; a counted one would form a cycle and
  // the object would never be freed.
  impl.setProgressObserver([this](short& n) { raise(n); });
}

// Calls the sinks in cookie order with one shared number. If the conversion reports 40 and the
// first handler sets 45, the second handler sees 45, and the conversion gets back whatever the
// last one left.
void Object::raise(short& percentage) {
  // A handler may detach sinks, its own included, while the event runs.
  std::vector<IDispatch*> targets;
  for (auto& [cookie, sink] : sinks) {
    // The extra reference keeps a sink alive if an earlier handler detaches it; it still receives
    // this event.
    sink->lpVtbl->AddRef(sink);
    targets.push_back(sink);
  }
  for (IDispatch* sink : targets) {
    VARIANT arg{};
    arg.vt = VT_I2 | VT_BYREF;
    arg.piVal = &percentage;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    // The returned HRESULT is ignored, so a failing sink does not stop the others from being
    // called.
    sink->lpVtbl->Invoke(sink, DISPID_ProgressChanged, &GUID_NULL, 0, DISPATCH_METHOD, &params,
                         nullptr, nullptr, nullptr);
    sink->lpVtbl->Release(sink);
  }
}

// ---- the class factory: one per library, its references counted as locks

std::atomic<long> g_factoryRefs{0};

HRESULT factoryQuery(IClassFactory* self, const IID* riid, void** object);
// The factory is a static object, so its Release only lowers the counter and deletes nothing, even
// at 0.
const IClassFactoryVtbl kFactoryTable = {
    factoryQuery,
    [](IClassFactory*) -> ULONG { return static_cast<ULONG>(++g_factoryRefs); },
    [](IClassFactory*) -> ULONG { return static_cast<ULONG>(--g_factoryRefs); },
    [](IClassFactory*, IUnknown* outer, const IID* riid, void** object) -> HRESULT {
      if (!object) return E_POINTER;
      *object = nullptr;
      if (outer) return CLASS_E_NOAGGREGATION;
      if (!riid) return E_POINTER;
      Object* o = new (std::nothrow) Object;
      if (!o) return E_OUTOFMEMORY;
      // A new object has count 1. A successful query makes it 2 and the release below leaves 1,
      // owned by the caller. After a failed query the release takes it from 1 to 0 and deletes the
      // object.
      const HRESULT hr = queryInterface(o, riid, object);
      release(o);  // the creation's own reference
      return hr;
    },
    [](IClassFactory*, int lock) -> HRESULT {
      // Locks add up: after two locking calls it takes two unlocking ones before InUse stops
      // counting them.
      if (lock) {
        ++g_locks;
      } else {
        --g_locks;
      }
      return S_OK;
    },
};
IClassFactory g_factory{&kFactoryTable};

HRESULT factoryQuery(IClassFactory* self, const IID* riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!riid) return E_POINTER;
  if (!(*riid == IID_IUnknown || *riid == IID_IClassFactory)) return E_NOINTERFACE;
  self->lpVtbl->AddRef(self);
  *object = self;
  return S_OK;
}

}  // namespace

// The reference added by factoryQuery belongs to the caller and keeps InUse true until it is
// released.
HRESULT GetClassObject(const CLSID* clsid, const IID* riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!clsid || !riid) return E_POINTER;
  if (!(*clsid == CLSID_DBConversion)) return CLASS_E_CLASSNOTAVAILABLE;
  return factoryQuery(&g_factory, riid, object);
}

// The tables and method code live in this library, so it must stay loaded while a caller can still
// reach them. After CreateInstance and the factory's Release, for example, g_factoryRefs is back
// at 0 but g_objects is 1, and the library still counts as used.
bool InUse() { return g_objects > 0 || g_locks > 0 || g_factoryRefs > 0; }

}  // namespace vmdbconvert
