#include "shell/file_print.h"

#include <QPrintDialog>
#include <algorithm>

#include "database/file_db.h"
#include "foundations/lanuage.h"
#include "platform/print/printer_object.h"

namespace shell {

FilePrint::FilePrint(QWidget* owner, print::PrinterObject* printer)
    : DialogTitle(Lanuage::GetText(602, QStringLiteral("Print"))),
      owner_(owner),
      printer_(printer ? printer : &print::Printer()) {}

bool FilePrint::ShowPrinter() {
  QPrinter& printer = printer_->printer();
  printer.setCopyCount(std::max<int>(1, Copies));
  QPrintDialog dialog(&printer, owner_.data());
  dialog.setWindowTitle(DialogTitle);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  const bool ok = dialog.exec() == QDialog::Accepted;
  if (!ok) {
    if (CancelError) throw database::FileDialogCancel();
    return false;
  }
  // Kept for the run when it is to be the default; the system's own default
  // printer is never changed.
  if (PrinterDefault) printer_->KeepChosen();
  Copies = static_cast<std::int16_t>(std::clamp(printer.copyCount(), 1, 32767));
  return true;
}

}  // namespace shell
