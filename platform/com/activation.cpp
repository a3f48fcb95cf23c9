/*
 * Creates objects from server libraries loaded on demand. A ProgID is resolved to a CLSID, the
 * CLSID to a library path, the path to a loaded server, and the server's class factory makes the
 * object. Loaded servers are kept in one process-wide map keyed by path and guarded by one mutex,
 * which loading and freeing both take.
 */
#include "platform/com/activation.h"

#include <dlfcn.h>

#include <QFileInfo>
#include <map>
#include <mutex>

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/registration.h"

namespace com {
namespace {

// In a stored entry getClassObject is set, while canUnloadNow may be null; such a library is never
// freed by CoFreeUnusedLibraries.
struct Server {
  void* handle = nullptr;
  DllGetClassObjectFn getClassObject = nullptr;
  DllCanUnloadNowFn canUnloadNow = nullptr;
};

std::mutex& serversLock() {
  static std::mutex m;
  return m;
}
std::map<QString, Server>& servers() {
  static std::map<QString, Server> s;
  return s;
}

HRESULT loadServer(const QString& path, Server& out) {
  // Held from lookup to insertion, so two threads cannot both load and store the same path.
  std::lock_guard lock(serversLock());
  auto found = servers().find(path);
  if (found != servers().end()) {
    out = found->second;
    return S_OK;
  }
  const QFileInfo info(path);
  // dlopen searches the system's library directories for a name without a slash, so only an
  // absolute path to an existing file goes on.
  if (path.isEmpty() || !info.isAbsolute() || !info.isFile()) return CO_E_DLLNOTFOUND;
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL keeps the
  // entry points, which have the same names in each server, from being visible to other libraries.
  void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return CO_E_ERRORINDLL;
  Server s;
  s.handle = handle;
  s.getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
  s.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
  if (!s.getClassObject) {
    ::dlclose(handle);
    return CO_E_ERRORINDLL;
  }
  servers()[path] = s;
  out = s;
  return S_OK;
}

}  // namespace

HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  // The result is nulled before any step that can fail, so an early error leaves no stale pointer
  // with the caller.
  if (!object) return E_POINTER;
  *object = nullptr;
  const QString path = InprocServerPath(clsid);
  if (path.isEmpty()) return REGDB_E_CLASSNOTREG;
  Server server;
  if (const HRESULT hr = loadServer(path, server); FAILED(hr)) return hr;
  return server.getClassObject(&clsid, &iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Releases the factory on each return path; the new object does not depend on this reference.
  ComPtr<IClassFactory> factory;
  if (const HRESULT hr = CoGetClassObject(clsid, IID_IClassFactory, factory.putVoid()); FAILED(hr))
    return hr;
  if (!factory) return E_UNEXPECTED;
  return factory->lpVtbl->CreateInstance(factory.get(), nullptr, &iid, object);
}

HRESULT CreateObject(const QString& progId, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(progId, &clsid))) return REGDB_E_CLASSNOTREG;
  return CoCreateInstance(clsid, iid, object);
}

void CoFreeUnusedLibraries() {
  std::lock_guard lock(serversLock());
  for (auto it = servers().begin(); it != servers().end();) {
    const Server& s = it->second;
    // `s` refers into the map entry, so the handle is closed before the entry is erased. erase
    // returns the next entry, hence no ++it in this branch.
    if (s.canUnloadNow && s.canUnloadNow() == S_OK) {
      ::dlclose(s.handle);
      it = servers().erase(it);
    } else {
      ++it;
    }
  }
}

bool IsLibraryLoaded(const QString& path) {
  // RTLD_NOLOAD loads nothing, but a successful call still adds a reference, which the dlclose
  // below gives back.
  void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  ::dlclose(handle);
  return true;
}

}  // namespace com
