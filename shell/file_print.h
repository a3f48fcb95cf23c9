#pragma once
// The print half of the main window's common dialog control FilePrint: the
// system print dialog over the application's printer object. Set the
// properties, call ShowPrinter, read Copies. The printer picked is kept by
// the printer object for the rest of the run; the system default printer
// stays as it is. With CancelError on, a cancel throws
// database::FileDialogCancel (32755, "Cancel was selected.").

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

 private:
  QPointer<QWidget> owner_;
  print::PrinterObject* printer_;
};

}  // namespace shell
