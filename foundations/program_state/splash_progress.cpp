/*
 * Passes progress steps to one replaceable callback.
 */
#include "foundations/program_state/splash_progress.h"

#include "foundations/program_state/program_globals.h"

namespace frmSplash {
namespace {
// Built on first use, so it is ready even for calls made during static initialisation.
std::function<void(int)>& handler() {
  static std::function<void(int)> h;
  return h;
}
}  // namespace

void PbIncrease(int step) {
  if (!g_bSplashActive || !handler()) return;
  handler()(step);
}

void SetProgressHandler(std::function<void(int step)> h) { handler() = std::move(h); }

}  // namespace frmSplash
