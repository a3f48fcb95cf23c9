#include "foundations/program_state/occupied.h"

#include <QWidget>

bool g_bOccupied = false;

namespace shell {
namespace {

// Marks a child this module disabled, so that enabling gives back only what
// it took and leaves children disabled for their own reasons.
const char* const kTakenProperty = "sortavoBusyDisabled";
const char* const kDisabledProperty = "sortavoMainDisabled";

}  // namespace

void SetMainWindowEnabled(QWidget* mainWindow, bool enabled) {
  if (mainWindow == nullptr) return;
  mainWindow->setProperty(kDisabledProperty, !enabled);
  for (QObject* object : mainWindow->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child == nullptr || child->isWindow()) continue;
    if (!enabled) {
      if (child->isEnabledTo(mainWindow) && !child->property(kTakenProperty).toBool()) {
        child->setProperty(kTakenProperty, true);
        child->setEnabled(false);
      }
    } else if (child->property(kTakenProperty).toBool()) {
      child->setProperty(kTakenProperty, QVariant());
      child->setEnabled(true);
    }
  }
}

bool IsMainWindowEnabled(const QWidget* mainWindow) {
  return mainWindow != nullptr && mainWindow->isEnabled() &&
         !mainWindow->property(kDisabledProperty).toBool();
}

void SetBusyPointer(QWidget* mainWindow, bool busy) {
  if (mainWindow == nullptr) return;
  if (busy) {
    mainWindow->setCursor(Qt::BusyCursor);
  } else {
    mainWindow->unsetCursor();
  }
}

void SetOccupied(QWidget* mainWindow, bool occupied, bool setFocus) {
  if (mainWindow != nullptr) {
    if (setFocus) {
      if (occupied) {
        mainWindow->lower();
      } else {
        mainWindow->raise();
      }
    }
    SetMainWindowEnabled(mainWindow, !occupied);
    if (!occupied && !mainWindow->isHidden() && setFocus) {
      mainWindow->activateWindow();
      mainWindow->setFocus(Qt::OtherFocusReason);
    }
  }
  g_bOccupied = occupied;
}

}  // namespace shell
