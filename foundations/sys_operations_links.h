#pragma once
// What the system operations need of windows above the foundations: the main
// window and the wait window. Those windows register here while they exist,
// so the foundations never include the shell. Nothing registered: the steps
// on that window are left out.

class QWidget;

namespace SysOperations {

class MainWindowLink {
 public:
  virtual ~MainWindowLink() = default;
  virtual QWidget* Window() const = 0;
  // The main window's busy state (sets the program-wide busy flag).
  virtual void SetOccupied(bool occupied, bool setFocus) = 0;
  // Takes or gives back the main window's input.
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() const = 0;
  // The main window's pointer: busy with an arrow, or the default.
  virtual void SetBusyPointer(bool busy) = 0;
  // Gives the focus to the document list on show.
  virtual void FocusActiveList() = 0;
};

// The small modeless window shown while an external program runs.
class WaitWindowLink {
 public:
  virtual ~WaitWindowLink() = default;
  // Puts the window in its external-viewer mode and shows it over `owner`.
  virtual void ShowExternalViewerWait(QWidget* owner) = 0;
  virtual void Hide() = 0;
  virtual void Unload() = 0;
};

// Not owned; pass nullptr when the window goes away.
void SetMainWindowLink(MainWindowLink* link);
void SetWaitWindowLink(WaitWindowLink* link);

}  // namespace SysOperations
