#pragma once
// TrovLabel as a COM object.

#include "platform/com/com_abi.h"

namespace controls {

// The class factory's maker: a new label queried for iid.
com::HRESULT CreateLabelObject(const com::IID& iid, void** object);

}  // namespace controls
