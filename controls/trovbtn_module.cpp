/*
 * Hands out the class factories of the library's two controls and keeps the one lock count that
 * decides whether the library may be unloaded. GetClassObject finds the static factory for a class
 * id, and that factory's CreateInstance calls the maker in the class table. Factory references and
 * LockServer have no counts of their own: they all move g_locks, so each raise needs its matching
 * release.
 */
#include "controls/trovbtn_module.h"

#include <QApplication>
#include <QThread>
#include <atomic>

#include "controls/label_object.h"
#include "controls/progress_bar_object.h"
#include "controls/trovbtn.h"
#include "platform/com/guid.h"

namespace controls {
namespace {

using namespace com;

std::atomic<long> g_locks{0};

const ClassEntry kClasses[] = {
    {"TrovLabel", CLSID_TrovLabel, &CreateLabelObject, 101},
    {"TrovProgressBar", CLSID_TrovProgressBar, &CreateProgressBarObject, 103},
};

// A class factory: static, made once with the library; the module's own
// reference is not counted, every other one holds a lock.
struct Factory {
  // Must stay the first member: factoryOf casts the interface pointer straight back to the Factory
  // around it.
  IClassFactory face;
  const ClassEntry* entry;
};

Factory* factoryOf(IClassFactory* self) { return reinterpret_cast<Factory*>(self); }

HRESULT factoryQuery(IClassFactory* self, const IID* riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!riid) return E_POINTER;
  if (!(*riid == IID_IUnknown || *riid == IID_IClassFactory)) return E_NOINTERFACE;
  self->lpVtbl->AddRef(self);
  *object = self;
  return S_OK;
}

const IClassFactoryVtbl kFactoryTable = {
    factoryQuery,
    [](IClassFactory*) -> ULONG {
      LockModule();
      // The count returned covers the whole module plus the module's own reference, so it is not
      // this factory's alone: with one lock held it is 2.
      return static_cast<ULONG>(ModuleLockCount() + 1);
    },
    [](IClassFactory*) -> ULONG {
      UnlockModule();
      return static_cast<ULONG>(ModuleLockCount() + 1);
    },
    [](IClassFactory* self, IUnknown* outer, const IID* riid, void** object) -> HRESULT {
      if (!object) return E_POINTER;
      *object = nullptr;
      if (!riid) return E_POINTER;
      if (outer) return CLASS_E_NOAGGREGATION;
      if (!OnUserInterfaceThread()) return E_UNEXPECTED;
      // The caller reaches this through a plain function table and expects a code, so a maker's
      // exception is turned into one here.
      try {
        return factoryOf(self)->entry->make(*riid, object);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      } catch (...) {
        return E_FAIL;
      }
    },
    [](IClassFactory*, int lock) -> HRESULT {
      if (lock) {
        LockModule();
      } else {
        UnlockModule();
      }
      return S_OK;
    },
};

Factory g_factories[] = {{{&kFactoryTable}, &kClasses[0]}, {{&kFactoryTable}, &kClasses[1]}};

}  // namespace

void LockModule() { ++g_locks; }
void UnlockModule() { --g_locks; }
long ModuleLockCount() { return g_locks.load(); }

std::span<const ClassEntry> ClassTable() { return kClasses; }

HRESULT GetClassObject(const CLSID* clsid, const IID* riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!clsid || !riid) return E_POINTER;
  for (Factory& f : g_factories) {
    if (f.entry->clsid == *clsid) return factoryQuery(&f.face, riid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

bool OnUserInterfaceThread() {
  // The cast gives null for a plain QCoreApplication, so a host without widgets support gets
  // false.
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

}  // namespace controls
