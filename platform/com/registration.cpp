/*
 * Keeps class, ProgID, type library and interface entries as slash-separated keys in one INI file,
 * through QSettings. The functions that change the store open it, edit it and end in finish(),
 * which flushes the file and turns the outcome into an HRESULT. Lookups open the file anew on each
 * call and cache nothing, so they see what other processes have written; without a file they
 * report nothing found. Removal and registration build their paths with the same key helpers and
 * must stay in step.
 */
#include "platform/com/registration.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "platform/com/guid.h"

namespace com {
namespace {

const QString kDefault = QStringLiteral("Default");

QString classKey(const CLSID& clsid) { return "CLSID/" + GuidToString(clsid); }
QString typeLibKey(const ClassRegistration& r) {
  return "TypeLib/" + GuidToString(r.typeLibId) + '/' + r.typeLibVersion;
}
QString interfaceKey(const IID& iid) { return "Interface/" + GuidToString(iid); }

// Works from the ids in `r` alone. QSettings::remove drops a key with everything below it, so one
// call clears a class or ProgID. An interface that `r` no longer lists keeps its entry, and the
// caller has to remove it.
void removeEntries(QSettings& store, const ClassRegistration& r) {
  store.remove(classKey(r.clsid));
  if (!r.progId.isEmpty()) store.remove(r.progId);
  // No type library entries are written without a version, so there are none to look for. Only
  // this version's subtree goes; other versions under the same library id stay.
  if (!r.typeLibVersion.isEmpty()) {
    store.remove(typeLibKey(r));
    const QString lib = "TypeLib/" + GuidToString(r.typeLibId);
    store.beginGroup(lib);
    const bool empty = store.allKeys().isEmpty();
    store.endGroup();
    if (empty) store.remove(lib);
  }
  for (const InterfaceEntry& i : r.interfaces) store.remove(interfaceKey(i.iid));
}

HRESULT finish(QSettings& store) {
  // Flushes now rather than when the store object is destroyed, because status() can report a
  // failed write only after it was tried.
  store.sync();
  return store.status() == QSettings::NoError ? S_OK : SELFREG_E_CLASS;
}

}  // namespace

QString RegistrationStorePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Velmora/Classes.conf");
}

HRESULT RegisterClassEntries(const ClassRegistration& r) {
  // The result is not looked at here: a store that cannot be written shows up in finish().
  QDir().mkpath(QFileInfo(RegistrationStorePath()).path());
  QSettings store(RegistrationStorePath(), QSettings::IniFormat);
  // Has to come before the writes, since it clears the very keys that are set below.
  removeEntries(store, r);
  const QString c = classKey(r.clsid);
  const QString lib = GuidToString(r.typeLibId);
  store.setValue(c + '/' + kDefault, r.description);
  store.setValue(c + "/InprocServer32/" + kDefault, r.libraryPath);
  store.setValue(c + "/InprocServer32/ThreadingModel", r.threadingModel);
  if (!r.progId.isEmpty()) {
    store.setValue(c + "/ProgID/" + kDefault, r.progId);
    store.setValue(r.progId + '/' + kDefault, r.description);
    store.setValue(r.progId + "/Clsid/" + kDefault, GuidToString(r.clsid));
  }
  if (!r.typeLibVersion.isEmpty()) {
    store.setValue(c + "/TypeLib/" + kDefault, lib);
    store.setValue(c + "/VERSION/" + kDefault, r.typeLibVersion);
    const QString t = typeLibKey(r);
    store.setValue(t + '/' + kDefault, r.typeLibName);
    store.setValue(t + "/0/win32/" + kDefault, r.libraryPath);
    store.setValue(t + "/FLAGS/" + kDefault, QStringLiteral("0"));
    store.setValue(t + "/HELPDIR/" + kDefault, QFileInfo(r.libraryPath).path());
  }
  for (const InterfaceEntry& i : r.interfaces) {
    const QString k = interfaceKey(i.iid);
    store.setValue(k + '/' + kDefault, i.name);
    // An older id gets just its name and the id that replaced it; the proxy and type library are
    // recorded under ids that do not forward.
    if (i.forwardTo) {
      store.setValue(k + "/Forward/" + kDefault, GuidToString(*i.forwardTo));
    } else {
      store.setValue(k + "/ProxyStubClsid32/" + kDefault, GuidToString(CLSID_PSOAInterface));
      store.setValue(k + "/TypeLib/" + kDefault, lib);
      store.setValue(k + "/TypeLib/Version", r.typeLibVersion);
    }
  }
  return finish(store);
}

HRESULT UnregisterClassEntries(const ClassRegistration& r) {
  // With no store file there is nothing to remove, which counts as success.
  if (!QFileInfo::exists(RegistrationStorePath())) return S_OK;
  QSettings store(RegistrationStorePath(), QSettings::IniFormat);
  removeEntries(store, r);
  return finish(store);
}

HRESULT ApplyRegistryScript(const std::vector<ScriptStep>& steps) {
  // All steps are checked before the first is applied, so a bad one leaves the store untouched.
  // The empty key matters most: QSettings::remove with an empty string would clear the whole
  // store.
  for (const ScriptStep& step : steps) {
    if (step.key.isEmpty() || step.key.startsWith('/') || step.key.endsWith('/'))
      return E_INVALIDARG;
  }
  QDir().mkpath(QFileInfo(RegistrationStorePath()).path());
  QSettings store(RegistrationStorePath(), QSettings::IniFormat);
  for (const ScriptStep& step : steps) {
    switch (step.kind) {
      case ScriptStep::Value:
        store.setValue(step.key + '/' + (step.name.isEmpty() ? kDefault : step.name), step.data);
        break;
      case ScriptStep::EmptyKey:
        // An INI file records values, not bare keys, so a key without a value needs this marker
        // for StoreKeyExists to find it.
        store.setValue(step.key + QStringLiteral("/.exists"), QString());
        break;
      case ScriptStep::DeleteTree:
        store.remove(step.key);
        break;
    }
  }
  return finish(store);
}

bool StoreKeyExists(const QString& key) {
  if (key.isEmpty() || !QFileInfo::exists(RegistrationStorePath())) return false;
  QSettings store(RegistrationStorePath(), QSettings::IniFormat);
  store.beginGroup(key);
  // allKeys() also lists values in deeper subkeys, so a key that holds nothing but subkeys counts
  // as existing. The path of a single value does not, as nothing lies below it.
  const bool exists = !store.allKeys().isEmpty();
  store.endGroup();
  return exists;
}

QString InprocServerPath(const CLSID& clsid) {
  return StoreValue(classKey(clsid) + "/InprocServer32/" + kDefault);
}

HRESULT CLSIDFromProgID(const QString& progId, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = GUID_NULL;
  // The ProgID becomes the first part of a key path, so a slash in it would lead to another branch
  // of the store.
  if (progId.isEmpty() || progId.contains('/') || progId.contains('\\')) return CO_E_CLASSSTRING;
  // ProgIDs are told apart without regard to case, as the registry does.
  QString key = progId;
  if (QFileInfo::exists(RegistrationStorePath())) {
    QSettings store(RegistrationStorePath(), QSettings::IniFormat);
    // ProgIDs are top-level groups, and key lookup needs the stored spelling: "TEST.class" finds
    // the group "Test.Class", whose name is then used for the reads below.
    for (const QString& group : store.childGroups()) {
      if (group.compare(progId, Qt::CaseInsensitive) == 0) key = group;
    }
  }
  // Registry scripts spell the subkey "CLSID", older entries "Clsid".
  auto id = GuidFromString(StoreValue(key + "/Clsid/" + kDefault));
  // A missing value reads as empty text, which GuidFromString turns down, so the second spelling
  // gets its turn.
  if (!id) id = GuidFromString(StoreValue(key + "/CLSID/" + kDefault));
  if (!id) return CO_E_CLASSSTRING;
  *clsid = *id;
  return S_OK;
}

QString StoreValue(const QString& key) {
  if (!QFileInfo::exists(RegistrationStorePath())) return QString();
  QSettings store(RegistrationStorePath(), QSettings::IniFormat);
  return store.value(key).toString();
}

QStringList StoreKeys() {
  if (!QFileInfo::exists(RegistrationStorePath())) return {};
  QSettings store(RegistrationStorePath(), QSettings::IniFormat);
  return store.allKeys();
}

}  // namespace com
