#pragma once

namespace trov5wui {

// Keeps this library loaded until the process ends, whatever the callers'
// loads and frees do later. Cheap after the first call.
void PinLibrary() noexcept;

}  // namespace trov5wui
