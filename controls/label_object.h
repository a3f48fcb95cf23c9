#pragma once
// TrovLabel as a COM object: the dual interface ITrovLabel over the label's
// window, its two connection points (IPropertyNotifySink for the stock
// properties, _ITrovLabelEvents for OnMouseMove and OnClick) and its font.

#include "platform/com/com_abi.h"

namespace controls {

// The class factory's maker: a new label queried for iid.
com::HRESULT CreateLabelObject(const com::IID& iid, void** object);

}  // namespace controls
