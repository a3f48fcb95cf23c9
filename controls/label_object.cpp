#include "controls/label_object.h"

namespace controls {

// The label's object is not built yet: its class is registered with the
// library's, but asking for one answers E_NOTIMPL.
com::HRESULT CreateLabelObject(const com::IID&, void** object) {
  if (!object) return com::E_POINTER;
  *object = nullptr;
  return com::E_NOTIMPL;
}

}  // namespace controls
