#include "foundations/program_state/occupied.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "platform/ui/work_windows.h"

bool g_bOccupied = false;

namespace shell {
namespace {

// Marks a child this module disabled, so that enabling gives back only what
// it took and leaves children disabled for their own reasons.
const char* const kTakenProperty = "sortavoBusyDisabled";
const char* const kDisabledProperty = "sortavoMainDisabled";
// The control that had the window's focus when its input was taken: Qt
// moves the focus off a control it disables, where a disabled window keeps
// it, and the window takes its focus back there when enabled.
const char* const kFocusProperty = "sortavoFocusBeforeBusy";

// The window's own control to take its focus: the one that had it, while it
// can take it.
QWidget* focusControl(QWidget* mainWindow) {
  QWidget* control = mainWindow->focusWidget();
  if (control == nullptr || control == mainWindow || !control->isEnabled() ||
      !control->isVisibleTo(mainWindow))
    return nullptr;
  return control;
}

}  // namespace

void SetMainWindowEnabled(QWidget* mainWindow, bool enabled) {
  if (mainWindow == nullptr) return;
  // Noted once: a second disabling finds the focus already moved.
  if (!enabled && !mainWindow->property(kDisabledProperty).toBool())
    mainWindow->setProperty(kFocusProperty,
                            QVariant::fromValue(QPointer<QWidget>(mainWindow->focusWidget())));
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
  if (!enabled) return;
  const QPointer<QWidget> before = mainWindow->property(kFocusProperty).value<QPointer<QWidget>>();
  mainWindow->setProperty(kFocusProperty, QVariant());
  // Only where the focus was lost to the disabling, not moved on purpose.
  if (before && before != mainWindow && mainWindow->isAncestorOf(before) && before->isEnabled() &&
      before->isVisibleTo(mainWindow) && focusControl(mainWindow) == nullptr)
    before->setFocus(Qt::OtherFocusReason);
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
  // The window is not brought forward for work a client started, nor for a
  // program nobody sees.
  setFocus = setFocus && ui::MayTakeFocus();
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
      // As a form does: its control that had the focus takes it again.
      QWidget* control = focusControl(mainWindow);
      (control ? control : mainWindow)->setFocus(Qt::OtherFocusReason);
    }
  }
  g_bOccupied = occupied;
}

}  // namespace shell
