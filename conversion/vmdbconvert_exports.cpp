// The exports of libvmdbconvert.so. No exception leaves them.

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "conversion/vmdbconvert.h"
#include "conversion/vmdbconvert_object.h"
#include "platform/com/registration.h"

namespace {

using namespace com;

// Asks the dynamic loader which file holds DllRegisterServer, an address inside this library, and
// resolves symlinks to an absolute path. canonicalFilePath is empty for a file that does not
// exist, so an empty result covers that case as well as a failed dladdr.
QString libraryPath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 || !info.dli_fname)
    return QString();
  return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
}

// Registering and unregistering build their entries here, so both describe the same ids and differ
// only in the path. An older id names the current interface it is answered as. Keep the list in
// step with isMain and isEvents, which decide what the object really accepts.
ClassRegistration entries(const QString& path) {
  ClassRegistration r;
  r.clsid = CLSID_DBConversion;
  r.progId = QStringLiteral("vmdbconvert.DBConversion");
  r.description = r.progId;
  r.libraryPath = path;
  r.typeLibId = LIBID_vmdbconvert;
  r.typeLibName = QStringLiteral("vmdbconvert");
  r.typeLibVersion = QStringLiteral("2.5");
  r.interfaces = {
      {IID__DBConversion, QStringLiteral("_DBConversion"), std::nullopt},
      {DIID___DBConversion, QStringLiteral("__DBConversion"), std::nullopt},
      {IID_DBConversion___v0, QStringLiteral("DBConversion___v0"), IID__DBConversion},
      {IID_DBConversion___v1, QStringLiteral("DBConversion___v1"), IID__DBConversion},
      {IID_DBConversion___v2, QStringLiteral("DBConversion___v2"), IID__DBConversion},
      {IID_DBConversion___v3, QStringLiteral("DBConversion___v3"), IID__DBConversion},
      {DIID___DBConversion_old1, QStringLiteral("__DBConversion"), DIID___DBConversion},
      {DIID___DBConversion_old2, QStringLiteral("__DBConversion"), DIID___DBConversion},
      {DIID___DBConversion_old3, QStringLiteral("__DBConversion"), DIID___DBConversion},
  };
  return r;
}

struct VersionEntry {
  const char* path;
  const char* value;
};
#define SFI "\\StringFileInfo\\040904B0\\"
constexpr VersionEntry kVersionBlock[] = {
    {"\\VarFileInfo\\Translation", "040904B0"},
    {SFI "FileVersion", "1, 0, 0, 4"},
    {SFI "ProductVersion", "1, 0, 0, 4"},
    {SFI "ProductName", "vmdbconvert"},
    {SFI "InternalName", "vmdbconvert"},
    {SFI "OriginalFilename", "vmdbconvert.dll"},
    {SFI "OLESelfRegister", ""},
};
#undef SFI

}  // namespace

namespace com {
extern "C" {

HRESULT DllGetClassObject(const CLSID* clsid, const IID* riid, void** object) {
  return vmdbconvert::GetClassObject(clsid, riid, object);
}

HRESULT DllCanUnloadNow() { return vmdbconvert::InUse() ? S_FALSE : S_OK; }

HRESULT DllRegisterServer() {
  // QString and the interface list allocate and may throw, and an exception must not cross into a
  // C caller.
  try {
    const QString path = libraryPath();
    // Without a path the class would be registered with no library to load, so this fails before
    // anything is written.
    if (path.isEmpty()) return SELFREG_E_CLASS;
    return RegisterClassEntries(entries(path));
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

HRESULT DllUnregisterServer() {
  try {
    return UnregisterClassEntries(entries(QString()));
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

const char* VerQueryValue(const char* subBlock) {
  if (!subBlock) return nullptr;
  for (const VersionEntry& e : kVersionBlock) {
    // The match is exact, including case and the leading backslash. The pointer returned is to
    // static text: the caller must not free it or use it after the library is unloaded.
    if (std::strcmp(e.path, subBlock) == 0) return e.value;
  }
  return nullptr;
}

}  // extern "C"
}  // namespace com
