#pragma once
// CPrinter: one print session, one print job per page, in one of two modes.
// Mode 1 prints on the application's printer object (the printer picked
// beforehand in the main window's print dialog); mode 2 shows a print
// dialog of its own on the session's own QPrinter, whose settings stay on
// the object from one session to the next. It shows no messages: callers
// get True or False per page. Mode 2 writes one log line per page.
// User-interface thread only.

#include <QPointer>
#include <QPrinter>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/print/job_files.h"

class QWidget;

namespace imaging {
class ImageHolder;
}
namespace print {
class PrinterObject;
}

class CPrinter {
 public:
  // `printerObject`: the printer of mode 1; absent: the process's one.
  explicit CPrinter(print::PrinterObject* printerObject = nullptr);
  ~CPrinter();
  CPrinter(const CPrinter&) = delete;
  CPrinter& operator=(const CPrinter&) = delete;

  // Ends an open session first, then records the mode (1 or 2). The result
  // carries no meaning.
  std::int16_t StartSession(std::int32_t mode);
  void EndSession();
  // Mode 2 only: the print dialog over `ownerWindow`; true when confirmed.
  // False without a dialog in any other mode.
  bool ShowPrinter(QWidget* ownerWindow);
  // One page as one job; false when nothing (or not all of it) printed.
  // `copies` counts in mode 1 only (1 when absent); in mode 2 the dialog's
  // copies hold.
  bool PrintPage(imaging::ImageHolder* image, const QString& documentName,
                 std::optional<std::int16_t> copies = std::nullopt);

  std::int32_t Mode() const { return mode_; }
  // A confirmed dialog's printer is held until EndSession.
  bool HoldsPrinter() const { return holdsPrinter_; }
  // The session's own printer (mode 2), for its dialog and its settings.
  QPrinter& SessionPrinter() { return *printer_; }

 private:
  bool PrintPageObject(imaging::ImageHolder& image, std::int16_t copies);
  bool PrintPageGDI(imaging::ImageHolder& image, const QString& documentName);

  print::PrinterObject* printerObject_;
  std::unique_ptr<QPrinter> printer_;
  print::JobFiles files_;
  std::int32_t mode_ = 0;
  int copies_ = 1;  // chosen in the dialog
  bool holdsPrinter_ = false;
};
