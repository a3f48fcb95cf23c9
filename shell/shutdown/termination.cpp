#include "shell/shutdown/termination.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "foundations/log_writer.h"
#include "platform/ui/message_box.h"
#include "shell/shutdown/shut_down.h"

namespace shell {

Termination::Termination(TerminationHooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {
  // Polled, not timed: each look finds out whether the program can close yet.
  retry_.setInterval(100);
  connect(&retry_, &QTimer::timeout, this, [this] {
    try {
      step();
    } catch (...) {
      // The next look tries again.
    }
  });
}

bool Termination::CancelModalWindows() {
  bool found = false;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == nullptr || window->isHidden() || !window->isModal()) continue;
    found = true;
    QPointer<QWidget> alive(window);
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
      dialog->reject();
    } else {
      window->close();
    }
    // A window that refuses to go is hidden: its modal loop ends with it.
    if (alive && !alive->isHidden()) alive->hide();
  }
  return found;
}

void Termination::Request() {
  if (!requested_) {
    requested_ = true;
    User::WriteLog(QStringLiteral("Termination signal received"), true, LOG_NOTICE);
  }
  // Nobody is there to answer: every box from now on takes its cancelling
  // answer without being shown.
  ui::RefuseBoxes(true);
  step();
}

void Termination::step() {
  const bool modal = CancelModalWindows();
  QWidget* main = hooks_.mainWindow ? hooks_.mainWindow() : nullptr;
  const bool holding = hooks_.holding && hooks_.holding();
  if (modal || holding || main == nullptr) {
    if (modal || main == nullptr || !hooks_.working || hooks_.working()) waited_ = true;
    // Before the main window exists the start-up looks at Requested()
    // itself; afterwards the window closes as soon as nothing holds it.
    if (main != nullptr || modal) retry_.start();
    return;
  }
  retry_.stop();
  ExpectCloseMode(vbAppTaskManager);
  if (!main->close()) retry_.start();
}

}  // namespace shell
