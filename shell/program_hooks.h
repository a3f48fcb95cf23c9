#pragma once
// Fills the start-up's hooks with the operations this build has, and sets
// the component lookup of the start-up's component check.

#include <QString>

namespace shell {

void InstallProgramHooks();

}  // namespace shell
