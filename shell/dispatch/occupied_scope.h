#pragma once
// Holds the busy state for a scope: set on entry, cleared however the scope
// is left (return, exception). The busy state is one flag: an inner scope's
// end ends it for the outer one too, as a direct clear would.

#include <QPointer>
#include <QWidget>

namespace shell {

class OccupiedScope {
 public:
  // frmMain.SetOccupied(True, setFocus); the end clears with the same focus rule.
  explicit OccupiedScope(QWidget* mainWindow, bool setFocus = true);
  ~OccupiedScope();
  OccupiedScope(const OccupiedScope&) = delete;
  OccupiedScope& operator=(const OccupiedScope&) = delete;

  // Clears the busy state now; the end of the scope then does nothing.
  void Release();

 private:
  QPointer<QWidget> window_;
  bool setFocus_;
  bool held_ = true;
};

}  // namespace shell
