#pragma once
// The start-up window and the start-up up to the main window's creation:
// the single-instance check, the crash marker, the switches, the splash and
// its progress bar, the log and its header, the component and resource
// library checks and the help file. It stays loaded, hidden, for the run.
//
// The lower layers already reach its progress through frmSplash::PbIncrease
// (shell/state), so the window's operations live in this namespace beside
// it and the window itself is frmSplash::Form.

#include <QWidget>
#include <functional>

class QLabel;
namespace controls {
class ControlSite;
}

namespace frmSplash {

class Form : public QWidget {
  Q_OBJECT
 public:
  Form();
  ~Form() override;

  QLabel* Image1 = nullptr;
  // The control library's bar, made through the registration store and
  // driven late bound: Value (2), Max (3), Color (4).
  controls::ControlSite* TrovProgressBar = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

// The start-up window, made on first use.
Form* Instance();
// Unloads it (g_bSplashActive cleared, hidden, destroyed); also runs when
// the application object is destroyed. When the bar's class is not
// registered, making the window reports error 339 and ends the program.
void Unload();

// Command mode from the switches "ecf" and "hidden" (g_bEcfMode,
// g_bEcfHidden); read before anything can show a box.
void ReadSwitches();

// The Initialize event: true when another instance of the program runs. The
// box 1145 is shown and the running instance asked to raise its main window;
// the caller then ends the program without touching the log or settings.
bool Initialize();

// The Load event, steps 2 to 15. `createMainWindow` makes the main window
// (shown, or only loaded when `hidden`). False when the program must end
// (the resource library is too old).
bool Load(const std::function<void(bool hidden)>& createMainWindow);

// Lays out the splash for a normal start or for hidden command mode.
void ArrangeSplash();

// Pumps pending events (always); then, while the splash is up, Max := max
// and Value := the smaller of value and max.
void SetProgress(int value, int max);

// True when the current run's settings hold the single-instance lock.
bool HoldsInstanceLock();

}  // namespace frmSplash
