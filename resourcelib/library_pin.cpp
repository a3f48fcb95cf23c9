#include "resourcelib/library_pin.h"

#include <dlfcn.h>

#include <mutex>

namespace trov5wui {

void PinLibrary() noexcept {
  static std::once_flag once;
  try {
    std::call_once(once, [] {
      Dl_info self{};
      if (::dladdr(reinterpret_cast<void*>(&PinLibrary), &self) && self.dli_fname) {
        // One more reference that is never given back, on an object that
        // the loader now never unmaps.
        ::dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
      }
    });
  } catch (...) {
  }
}

}  // namespace trov5wui
