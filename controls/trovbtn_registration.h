#pragma once
// Self-registration of libTrovBtn.so in the registration store: each
// class's registry script, then the type library with its three interfaces.

#include <QString>
#include <vector>

#include "controls/trovbtn_module.h"
#include "platform/com/registration.h"

namespace controls {

// The steps of a class's script: its two ProgIDs and its class key
// (deleted with its subkeys, then written); `module` is the library's full
// path, stored as it is.
std::vector<com::ScriptStep> ClassRegistrationScript(const ClassEntry& entry,
                                                     const QString& module);
std::vector<com::ScriptStep> ClassUnregistrationScript(const ClassEntry& entry);

// The type library's keys and those of the interfaces it describes.
std::vector<com::ScriptStep> TypeLibRegistrationScript(const QString& module);
std::vector<com::ScriptStep> TypeLibUnregistrationScript();

// DllRegisterServer: every class in table order, stopping at the first
// failure (whose code it returns), then the type library.
com::HRESULT RegisterServer(const QString& module);
// DllUnregisterServer: every class, then the type library; failures are
// passed over and the answer is S_OK.
com::HRESULT UnregisterServer();

}  // namespace controls
