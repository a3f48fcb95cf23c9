#pragma once
// Creating objects of registered classes. The class's library, as the
// registration store names it, is loaded once and kept loaded: it is freed
// only by CoFreeUnusedLibraries, and only when its DllCanUnloadNow answers
// S_OK, so a library stays while any of its objects lives.
//
// User-interface thread, as the classes are apartment-threaded.

#include <QString>

#include "platform/com/com_abi.h"

namespace com {

// The class factory of a registered class, queried for iid.
// REGDB_E_CLASSNOTREG: the class is not registered; CO_E_DLLNOTFOUND: its
// library file is missing; CO_E_ERRORINDLL: the file is no server library;
// otherwise what the library's DllGetClassObject answers.
HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** object);

// A new object of the class, queried for iid (no aggregation).
HRESULT CoCreateInstance(const CLSID& clsid, const IID& iid, void** object);

// The same by ProgID; an unknown ProgID is REGDB_E_CLASSNOTREG.
HRESULT CreateObject(const QString& progId, const IID& iid, void** object);

// Frees each loaded server library that answers S_OK to DllCanUnloadNow.
void CoFreeUnusedLibraries();

// Whether the library at path is loaded in this process.
bool IsLibraryLoaded(const QString& path);

}  // namespace com
