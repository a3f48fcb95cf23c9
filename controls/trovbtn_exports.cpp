// The exports of libTrovBtn.so. No exception leaves them.

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>

#include "controls/trovbtn.h"
#include "controls/trovbtn_module.h"
#include "controls/trovbtn_registration.h"

namespace {

// The library's own file, its links resolved: the path registered for it.
QString modulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&com::DllRegisterServer), &info) == 0 || !info.dli_fname)
    return QString();
  return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
}

}  // namespace

namespace com {
extern "C" {

HRESULT DllCanUnloadNow() { return controls::ModuleLockCount() == 0 ? S_OK : S_FALSE; }

HRESULT DllGetClassObject(const CLSID* clsid, const IID* riid, void** object) {
  try {
    return controls::GetClassObject(clsid, riid, object);
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT DllRegisterServer() {
  try {
    return controls::RegisterServer(modulePath());
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

HRESULT DllUnregisterServer() {
  try {
    return controls::UnregisterServer();
  } catch (...) {
    return S_OK;
  }
}

}  // extern "C"
}  // namespace com
