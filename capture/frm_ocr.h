#pragma once
// The recognition window. So far it starts the recognition engine for the
// main window; the engine stays ready after the window is unloaded.

#include <QWidget>
#include <functional>

class frmOcr : public QWidget {
  Q_OBJECT
 public:
  explicit frmOcr(QWidget* owner = nullptr);

  // Starts the engine for `mainWindow` (once per run: later calls report the
  // state reached), then refreshes the main window's caption through
  // `setCaption`. True when the engine is ready.
  bool InitialiseOcrEngine(QWidget* mainWindow, const std::function<void()>& setCaption);
};
