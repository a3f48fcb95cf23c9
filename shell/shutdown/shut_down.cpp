#include "shell/shutdown/shut_down.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <exception>

#include "foundations/log_writer.h"
#include "foundations/registry.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "platform/dao/lock_wait.h"

namespace shell {

namespace {

int g_nExpectedCloseMode = vbFormCode;

void step(const std::function<void()>& hook) {
  if (!hook) return;
  try {
    hook();
  } catch (const std::exception&) {
    // Every step is passed over when it fails: the shut-down goes on.
  }
}

}  // namespace

void ExpectCloseMode(int mode) { g_nExpectedCloseMode = mode; }

int UnloadModeOf(const QCloseEvent& event) {
  const int announced = g_nExpectedCloseMode;
  g_nExpectedCloseMode = vbFormCode;
  return event.spontaneous() ? vbFormControlMenu : announced;
}

bool QueryUnload(int unloadMode, const CloseState& state, const QueryUnloadHooks& hooks) {
  if (unloadMode != vbFormControlMenu || !state.ecfMode) return false;
  if (!state.allowUserClose) return true;
  if (state.waitState) {
    if (hooks.LeaveWaitState) hooks.LeaveWaitState(3);
    if (hooks.SetWaitState) hooks.SetWaitState(false);
    return true;
  }
  return false;
}

MainShutDown::MainShutDown(ShutDownHooks hooks) : hooks_(std::move(hooks)) {}

bool MainShutDown::HandleCloseEvent(const QCloseEvent& event) {
  return HandleClose(UnloadModeOf(event));
}

bool MainShutDown::HandleClose(int unloadMode) {
  CloseState state;
  state.ecfMode = g_bEcfMode;
  state.allowUserClose = hooks_.AllowUserClose && hooks_.AllowUserClose();
  state.waitState = hooks_.WaitState && hooks_.WaitState();
  if (QueryUnload(unloadMode, state, hooks_.Wait)) return false;
  return !Form_Unload();
}

bool MainShutDown::Form_Unload() {
  // Nor while a statement waits for another program's lock: the archive
  // cannot be closed under it.
  if (g_bOccupied || dao::lockWaitActive()) return true;
  // The geometry, the last export folder and the like: one write of the
  // settings file.
  Registry::WriteBatch settingsWrites;
  step(hooks_.Unsubclass);
  step(hooks_.ReleaseScrollbars);
  step(hooks_.SaveGeometry);
  QCoreApplication::processEvents();
  Form_Deinitialise();
  return false;
}

void MainShutDown::Form_Deinitialise() {
  Registry::WriteBatch settingsWrites;
  step(hooks_.ReleaseMemo);
  if (g_bOccupied) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  step(hooks_.DeInitViewer);
  step(hooks_.DBClose);
  step(hooks_.DBClosePicbase);
  if (g_bEcfMode) step(hooks_.ECFDisconnect);
  step(hooks_.ClearTree);
  step(hooks_.UnloadOcr);
  Registry::SetString(HKEY_CURRENT_USER, Registry::kSettingsKey, "LastExportLocation",
                      g_sLastExportLocation);
  User::WriteLog("Remove temporary files", true, LOG_INFO);
  User::WriteLog("Close application", true, LOG_INFO);
  step(hooks_.ClearUndo);
  // Every window goes without a close event, so none can ask a question; a
  // dialog in its own modal loop leaves it as cancelled.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isHidden()) window->hide();
  }
  QApplication::restoreOverrideCursor();
  Registry::Flush();  // the program may end in the next step
  if (hooks_.EndProgram) {
    step(hooks_.EndProgram);
  } else {
    QCoreApplication::quit();
  }
}

}  // namespace shell
