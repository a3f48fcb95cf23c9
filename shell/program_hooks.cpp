#include "shell/program_hooks.h"

#include "shell/main_startup.h"

namespace shell {

void InstallProgramHooks() {
  // The menus, layout, lists, viewer, dispatcher and database session add
  // their operations here as they join the program.
  (void)Hooks();
}

}  // namespace shell
