#pragma once
// The debug window: the log lines of debug mode, each row in the colour of
// its line's first fragment, with printing, saving, clearing and a
// stay-on-top switch. While it exists it is the log writer's debug sink;
// once closed, debug-mode lines are dropped for the rest of the run.
//
// One window per program (Load/Instance/Unload). Loading empties the log
// file and restores the remembered place; unloading stores it.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include "foundations/log_writer.h"

class QAction;
class QLineEdit;
class QPrinter;
class QTreeWidget;

class frmDebug : public QMainWindow, public DebugLogSink {
  Q_OBJECT
 public:
  // The program's debug window, made (hidden) when there is none.
  static frmDebug* Load();
  // The window while it exists, else nullptr.
  static frmDebug* Instance();
  // Unloads the window, storing its place; nothing when there is none.
  static void Unload();

  frmDebug();
  ~frmDebug() override;

  // DebugLogSink
  bool IsLogVisible() const override { return isVisible(); }
  void AddToList(const QString& text, std::uint32_t colour, bool newLine) override;
  // Empties the log file and the list; the column keeps its width.
  void ClearLog();

  void DbgLoadGeometry();
  void DbgSaveGeometry();

  // Prints every row as one line; on failure shows the print warning.
  // True when printed.
  bool PrintTo(QPrinter& printer);
  // Writes every row and CR LF to `path`; false when it cannot be written.
  bool SaveTo(const QString& path) const;
  QStringList Lines() const;

  QTreeWidget* lvDebug = nullptr;
  QLineEdit* txtCommand = nullptr;
  QAction* miPrint = nullptr;
  QAction* miSave = nullptr;
  QAction* miClose = nullptr;
  QAction* miOnTop = nullptr;
  QAction* miClear = nullptr;

 private:
  void print();
  void saveAs();
  void setOnTop(bool onTop);

  bool lineFinished_ = true;
  double widest_ = 0;
};
