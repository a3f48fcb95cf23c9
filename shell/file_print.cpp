/*
 * Shows the system print dialog and a save dialog on behalf of the main window, with settings and
 * results exchanged through public fields. The caller sets the fields, calls one of the two
 * methods and reads the fields back. A cancel leaves Copies and FileName as they were.
 */
#include "shell/file_print.h"

#include <QMessageBox>
#include <QPrintDialog>
#include <algorithm>

#include "database/file_db.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "platform/print/printer_object.h"
#include "platform/ui/message_box.h"

namespace shell {

FilePrint::FilePrint(QWidget* owner, print::PrinterObject* printer)
    : DialogTitle(Lanuage::GetText(602, QStringLiteral("Print"))),
      owner_(owner),
      printer_(printer ? printer : &print::Printer()) {}

bool FilePrint::ShowPrinter() {
  QPrinter& printer = printer_->printer();
  // The dialog needs at least one copy, so a Copies of 0 or less starts it at 1.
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
  // Clamped before narrowing to 16 bits: 40000 copies would become 32767 instead of wrapping to a
  // negative number.
  Copies = static_cast<std::int16_t>(std::clamp(printer.copyCount(), 1, 32767));
  return true;
}

bool FilePrint::ShowSave() {
  database::DatabaseFileDialog dialog;
  dialog.InitialDir = InitDir;
  dialog.DefaultExt = DefaultExt;
  dialog.Filter = Filter;
  dialog.DialogTitle = DialogTitle;
  dialog.FileName = FileName;
  dialog.Parent = owner_.data();
  // The inner dialog must report a cancel by returning false, so that this object's own
  // CancelError alone decides whether to throw.
  dialog.CancelError = false;
  for (;;) {
    if (!dialog.ShowSave()) {
      if (CancelError) throw database::FileDialogCancel();
      return false;
    }
    const QString chosen = dialog.FileName;
    if ((Flags & OFN_NOREADONLYRETURN) != 0 && FileOperations::FileExists(chosen) &&
        FileOperations::IsReadOnly(chosen)) {
      ui::MsgBox(
          chosen + QStringLiteral("\nThis file is set read-only.\nTry again with a different "
                                  "file name."),
          QMessageBox::Warning, QMessageBox::Ok, DialogTitle, QMessageBox::Ok, owner_.data());
      // Opens the same dialog object again with its settings intact. FileName is still untouched,
      // so cancelling after a refusal does not leave the refused name in it.
      continue;
    }
    FileName = chosen;
    return true;
  }
}

}  // namespace shell
