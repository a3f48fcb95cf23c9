#pragma once
// The busy state and hourglass of one viewer command. The command ends them
// in its own order; a command left by an exception ends them here, so the
// program is never left busy or with the hourglass up.

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace viewer {

class EditScope {
 public:
  using Occupy = std::function<void(bool occupied, bool setFocus)>;
  explicit EditScope(Occupy occupy) : occupy_(std::move(occupy)) {}
  ~EditScope() {
    try {
      normalPointer();
      free();
    } catch (...) {
    }
  }
  EditScope(const EditScope&) = delete;
  EditScope& operator=(const EditScope&) = delete;

  void occupy(bool setFocus) {
    busy_ = true;
    if (occupy_) occupy_(true, setFocus);
  }
  // Busy state off with the window brought to the front and focused.
  void free() {
    if (!busy_) return;
    busy_ = false;
    if (occupy_) occupy_(false, true);
  }
  // The hourglass over one window.
  void hourglassOver(QWidget* window) {
    normalPointer();
    window_ = window;
    if (window) window->setCursor(Qt::WaitCursor);
  }
  // The hourglass over every window of the program.
  void hourglassEverywhere() {
    normalPointer();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    overall_ = true;
  }
  void normalPointer() {
    if (window_) window_->unsetCursor();
    window_ = nullptr;
    if (overall_) QApplication::restoreOverrideCursor();
    overall_ = false;
  }

 private:
  Occupy occupy_;
  bool busy_ = false;
  QPointer<QWidget> window_;
  bool overall_ = false;
};

}  // namespace viewer
