/*
 * Builds the lists of registry steps that describe the library's classes and type library, and
 * applies them to the registration store. RegisterServer runs one script per class and then the
 * type library's; UnregisterServer runs the matching removal scripts in the same order. The key
 * helpers at the top are shared by both directions, so a key is removed under the same name it was
 * written with. The class table and the type descriptions supply all that differs from one class
 * or interface to the next.
 */
#include "controls/trovbtn_registration.h"

#include <QFileInfo>

#include "controls/trovbtn.h"
#include "controls/type_library.h"
#include "platform/com/guid.h"

namespace controls {
namespace {

using namespace com;
using Step = ScriptStep;

// Only %1 is replaced, the closing .1 is literal: TrovLabel gives TrovBtn.TrovLabel.1, and the
// version-independent form below gives TrovBtn.TrovLabel.
QString progId(const ClassEntry& e) { return QStringLiteral("TrovBtn.%1.1").arg(e.name); }
QString independentProgId(const ClassEntry& e) { return QStringLiteral("TrovBtn.%1").arg(e.name); }
QString description(const ClassEntry& e) { return QStringLiteral("%1 Class").arg(e.name); }
QString classKey(const ClassEntry& e) { return "CLSID/" + GuidToString(e.clsid); }
QString typeLibKey() {
  return "TypeLib/" + GuidToString(LIBID_TROVBTNLib) + '/' + QLatin1String(kTypeLibVersion);
}

}  // namespace

std::vector<ScriptStep> ClassRegistrationScript(const ClassEntry& e, const QString& module) {
  const QString p = progId(e), v = independentProgId(e), d = description(e);
  const QString c = GuidToString(e.clsid), k = classKey(e);
  // Steps run in this order. DeleteTree has to come before every write below the class key: it
  // clears subkeys left by an earlier registration, and would take the new ones with it if it came
  // later.
  return {
      {Step::Value, p, "", d},
      {Step::Value, p + "/CLSID", "", c},
      {Step::Value, v, "", d},
      {Step::Value, v + "/CLSID", "", c},
      {Step::Value, v + "/CurVer", "", p},
      {Step::DeleteTree, k, "", ""},
      {Step::Value, k, "", d},
      {Step::Value, k + "/ProgID", "", p},
      {Step::Value, k + "/VersionIndependentProgID", "", v},
      {Step::EmptyKey, k + "/Programmable", "", ""},
      {Step::Value, k + "/InprocServer32", "", module},
      {Step::Value, k + "/InprocServer32", "ThreadingModel", "Apartment"},
      {Step::EmptyKey, k + "/Control", "", ""},
      {Step::EmptyKey, k + "/Insertable", "", ""},
      {Step::Value, k + "/ToolboxBitmap32", "", module + ", " + QString::number(e.toolboxBitmap)},
      {Step::Value, k + "/MiscStatus", "", "0"},
      {Step::Value, k + "/MiscStatus/1", "", "131473"},
      {Step::Value, k + "/TypeLib", "", GuidToString(LIBID_TROVBTNLib)},
      {Step::Value, k + "/Version", "", QLatin1String(kTypeLibVersion)},
  };
}

std::vector<ScriptStep> ClassUnregistrationScript(const ClassEntry& e) {
  return {{Step::DeleteTree, progId(e), "", ""},
          {Step::DeleteTree, independentProgId(e), "", ""},
          {Step::DeleteTree, classKey(e), "", ""}};
}

std::vector<ScriptStep> TypeLibRegistrationScript(const QString& module) {
  const QString t = typeLibKey();
  const QString lib = GuidToString(LIBID_TROVBTNLib);
  std::vector<ScriptStep> steps = {
      {Step::Value, t, "", QLatin1String(kTypeLibHelp)},
      {Step::Value, t + "/FLAGS", "", "0"},
      {Step::Value, t + "/HELPDIR", "", QFileInfo(module).path()},
      // The locale's subkey is its number in hex, as type libraries are registered.
      {Step::Value, t + '/' + QString::number(kTypeLibLocale, 16) + "/win32", "", module},
  };
  for (const TypeDescription& type : TypeDescriptions()) {
    // Coclasses are skipped because their keys belong to the class scripts; of the five
    // descriptions, three interfaces remain, with five values each.
    if (type.kind == TypeKind::CoClass) continue;
    const QString k = "Interface/" + GuidToString(type.id);
    // Dispatch-only interfaces go through the dispatch proxy, duals through
    // the automation one.
    const QString proxy =
        GuidToString(type.kind == TypeKind::DispInterface ? CLSID_PSDispatch : CLSID_PSOAInterface);
    steps.push_back({Step::Value, k, "", QLatin1String(type.name)});
    steps.push_back({Step::Value, k + "/ProxyStubClsid", "", proxy});
    steps.push_back({Step::Value, k + "/ProxyStubClsid32", "", proxy});
    steps.push_back({Step::Value, k + "/TypeLib", "", lib});
    steps.push_back({Step::Value, k + "/TypeLib", "Version", QLatin1String(kTypeLibVersion)});
  }
  return steps;
}

std::vector<ScriptStep> TypeLibUnregistrationScript() {
  std::vector<ScriptStep> steps = {{Step::DeleteTree, typeLibKey(), "", ""}};
  for (const TypeDescription& type : TypeDescriptions()) {
    // The same filter as in registration, so exactly the interface keys written there are removed.
    if (type.kind == TypeKind::CoClass) continue;
    steps.push_back({Step::DeleteTree, "Interface/" + GuidToString(type.id), "", ""});
  }
  return steps;
}

HRESULT RegisterServer(const QString& module) {
  // An empty path means the library could not locate its own file; this is refused before any key
  // is written.
  if (module.isEmpty()) return SELFREG_E_CLASS;
  for (const ClassEntry& e : ClassTable()) {
    if (const HRESULT hr = ApplyRegistryScript(ClassRegistrationScript(e, module)); FAILED(hr))
      return hr;
  }
  return ApplyRegistryScript(TypeLibRegistrationScript(module));
}

HRESULT UnregisterServer() {
  // Results are ignored so that trouble with one class does not keep the other's keys, or the type
  // library's, in the store. Removing what is already gone therefore still succeeds.
  for (const ClassEntry& e : ClassTable()) ApplyRegistryScript(ClassUnregistrationScript(e));
  // The library's own key goes with its last version, as the store keeps no
  // key without values.
  ApplyRegistryScript(TypeLibUnregistrationScript());
  return S_OK;
}

}  // namespace controls
