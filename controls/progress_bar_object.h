#pragma once
// TrovProgressBar as a COM object: the dual interface ITrovProgressBar over
// the bar's widget. Puts redraw, accepted or not; none marks the control
// changed or notifies anyone.

#include "platform/com/com_abi.h"

namespace controls {

// The class factory's maker: a new bar queried for iid.
com::HRESULT CreateProgressBarObject(const com::IID& iid, void** object);

}  // namespace controls
