#pragma once
// The one settings dialog of the program. It is loaded on first use: shown
// by ShowSettings, or hidden when a database operation needs its controls
// (it then stays loaded and hidden until it is next shown and closed).
// User-interface thread only.

#include "shell/settings/dlg_settings.h"
#include "shell/settings/settings_hooks.h"

class QWidget;

namespace settings {

// The hooks every later load of the dialog gets; the integration sets them
// once at start-up.
void SetSettingsHooks(SettingsHooks hooks);

// The loaded dialog, loaded hidden (its whole load runs) when it is not.
dlgSettings& LoadedSettings();
bool SettingsLoaded();

// Shows the dialog modally over `owner` (the main window) and unloads it
// when it closes, so the next opening reads every value again.
void ShowSettings(QWidget* owner);

// Unloads the dialog when loaded; a hidden one saves nothing.
void UnloadSettings();

}  // namespace settings
