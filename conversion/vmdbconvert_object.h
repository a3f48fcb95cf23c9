#pragma once
// The DBConversion object and its class factory, as the library's exports
// hand them out.

#include "conversion/vmdbconvert.h"

namespace vmdbconvert {

// DllGetClassObject: the class factory of DBConversion.
com::HRESULT GetClassObject(const com::CLSID* clsid, const com::IID* riid, void** object);

// Whether an object, a lock or a reference to the factory is alive.
bool InUse();

}  // namespace vmdbconvert
