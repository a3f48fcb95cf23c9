#pragma once
// The registration store: where in-process servers register their classes
// and where callers look them up. It stands for the classes root of the
// system registry and is an INI file in the user's settings folder
// ($XDG_CONFIG_HOME/Velmora/Classes.conf), laid out like that root:
//
//   CLSID/{class}/Default                   description
//   CLSID/{class}/InprocServer32/Default    full path of the library
//   CLSID/{class}/InprocServer32/ThreadingModel
//   CLSID/{class}/ProgID/Default            ProgID
//   CLSID/{class}/TypeLib/Default           type library id
//   CLSID/{class}/VERSION/Default           type library version
//   <ProgID>/Default, <ProgID>/Clsid/Default
//   TypeLib/{lib}/<version>/Default, .../0/win32/Default, FLAGS, HELPDIR
//   Interface/{iid}/Default, ProxyStubClsid32, TypeLib (+ Version), and for
//   an older id of an interface Interface/{old}/Forward/Default = {current}
//
// Every change is written to disk before the call returns, so another
// process sees it at once.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/com/com_types.h"

namespace com {

struct InterfaceEntry {
  IID iid;
  QString name;
  std::optional<IID> forwardTo;  // an older id of the interface named there
};

struct ClassRegistration {
  CLSID clsid;
  QString progId;
  QString description;
  QString libraryPath;
  QString threadingModel = QStringLiteral("Apartment");
  GUID typeLibId;
  QString typeLibName;
  QString typeLibVersion;  // "2.5"
  std::vector<InterfaceEntry> interfaces;
};

QString RegistrationStorePath();

// Writes the class's entries; those of an earlier registration are removed
// first, so registering twice leaves one set. SELFREG_E_CLASS when the store
// cannot be written.
HRESULT RegisterClassEntries(const ClassRegistration& entries);
// Removes exactly the entries RegisterClassEntries writes for the class,
// whoever wrote them; everything else in the store stays.
HRESULT UnregisterClassEntries(const ClassRegistration& entries);

// One step of a registry script, on key paths of the store's layout
// ("CLSID/{...}/InprocServer32"): write a string value (an empty `name` is
// the key's default value, kept as "Default"), make a key that holds no
// value (kept as the marker value ".exists", so the key is seen), or delete
// a key with everything below it.
struct ScriptStep {
  enum Kind { Value, EmptyKey, DeleteTree };
  Kind kind;
  QString key;
  QString name;
  QString data;
};

// Applies the steps in order and writes the store to disk. SELFREG_E_CLASS
// when the store cannot be written; a step naming no key is E_INVALIDARG.
HRESULT ApplyRegistryScript(const std::vector<ScriptStep>& steps);

// Whether a key exists: it holds a value, an empty-key marker or subkeys.
bool StoreKeyExists(const QString& key);

// The library registered for the class; empty when the class is unknown.
QString InprocServerPath(const CLSID& clsid);
// The class of a ProgID: CO_E_CLASSSTRING when it is unknown.
HRESULT CLSIDFromProgID(const QString& progId, CLSID* clsid);

// Raw reads for checks: a value by its key path ("CLSID/{...}/Default"),
// null when missing, and every key path in the store.
QString StoreValue(const QString& key);
QStringList StoreKeys();

}  // namespace com
