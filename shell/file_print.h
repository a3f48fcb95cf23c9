#pragma once
// The main window's common dialog control FilePrint. The print half: the
// system print dialog over the application's printer object. Set the
// properties, call ShowPrinter, read Copies. The save half: set InitDir,
// DialogTitle, DefaultExt, Filter and Flags, call ShowSave, read FileName. The printer picked is
// kept by the printer object for the rest of the run; the system default printer stays as it is.
// With CancelError on, a cancel throws database::FileDialogCancel (32755, "Cancel was selected.").

#include <QPointer>
#include <QString>
#include <cstdint>

class QWidget;

namespace print {
class PrinterObject;
}

namespace shell {

class FilePrint {
 public:
  // `printer`: absent, the process's printer object.
  explicit FilePrint(QWidget* owner, print::PrinterObject* printer = nullptr);

  QString DialogTitle;  // text 602 ("Print")
  bool PrinterDefault = false;
  std::int16_t Copies = 1;
  bool CancelError = false;

  // True when confirmed; a cancel returns false, or throws with CancelError.
  bool ShowPrinter();

  // The save half. Flags as the common dialog knows them; with
  // OFN_NOREADONLYRETURN a read-only file is refused (a warning, then the
  // dialog again).
  static constexpr std::int32_t OFN_NOREADONLYRETURN = 0x8000;
  QString InitDir;
  QString DefaultExt;  // ".tif"
  QString Filter;      // "description|pattern|..."
  std::int32_t Flags = 0;
  QString FileName;  // the choice
  // True when a file was chosen; a cancel returns false, or throws with
  // CancelError.
  bool ShowSave();

 private:
  QPointer<QWidget> owner_;
  print::PrinterObject* printer_;
};

}  // namespace shell
