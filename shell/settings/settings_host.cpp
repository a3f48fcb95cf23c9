/*
 * Keeps the hooks and one guarded dialog pointer in function statics, creates the dialog on demand
 * and deletes it after its modal run.
 */
#include "shell/settings/settings_host.h"

#include <QPointer>
#include <memory>

namespace settings {

namespace {

SettingsHooks& hooks() {
  static SettingsHooks value;
  return value;
}

QPointer<dlgSettings>& loaded() {
  static QPointer<dlgSettings> dialog;
  return dialog;
}

}  // namespace

void SetSettingsHooks(SettingsHooks value) { hooks() = std::move(value); }

dlgSettings& LoadedSettings() {
  if (!loaded()) loaded() = new dlgSettings(hooks());
  return *loaded();
}

bool SettingsLoaded() { return !loaded().isNull(); }

void ShowSettings(QWidget* owner) {
  dlgSettings& dialog = LoadedSettings();
  // The flags are passed along because setParent without them would turn the dialog into an
  // embedded child widget.
  if (owner && dialog.parentWidget() != owner) dialog.setParent(owner, dialog.windowFlags());
  dialog.exec();
  UnloadSettings();
}

void UnloadSettings() {
  // Deleted at the end of the scope, when loaded() is already empty.
  std::unique_ptr<dlgSettings> dialog(loaded().data());
  loaded().clear();
}

}  // namespace settings
