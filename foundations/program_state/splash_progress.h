#pragma once
// The start-up window's progress bar as the lower layers see it. The start-up
// window registers its bar while it is up; text fetches during start-up
// advance it.

#include <functional>

namespace frmSplash {

// Advances the start-up progress bar by `step` and lets pending events run;
// does nothing unless g_bSplashActive is set and a bar is registered.
void PbIncrease(int step = 1);

// The start-up window installs its handler when it loads and clears it (with
// an empty function) when it goes away.
void SetProgressHandler(std::function<void(int step)> handler);

}  // namespace frmSplash
