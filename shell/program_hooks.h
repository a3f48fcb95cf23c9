#pragma once
// Fills the start-up's hooks with the operations this build has.

namespace shell {
void InstallProgramHooks();
}
