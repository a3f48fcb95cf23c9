#pragma once
// The application's printer object `Printer`: one per process, over one
// QPrinter. It follows the system's default printer until the user picks a
// printer in a print dialog; the picked printer then stays for the rest of
// the run (the system default is never changed). Sizes are in twips (1440
// per inch) as the callers compute in them; a job starts with the first
// `Print` and ends with `EndDoc`. A printer writing to a file writes each
// job to a file of its own (job_files.h). User-interface thread only.

#include <QPainter>
#include <QPrinter>
#include <QString>
#include <memory>

#include "platform/print/job_files.h"

namespace print {

class PrinterObject {
 public:
  PrinterObject();
  ~PrinterObject();
  PrinterObject(const PrinterObject&) = delete;
  PrinterObject& operator=(const PrinterObject&) = delete;

  // The printer itself, for a print dialog shown over it.
  QPrinter& printer() { return printer_; }
  // The user picked the printer (a confirmed dialog): it is kept from now on.
  void KeepChosen() { chosen_ = true; }

  // True: follow the system default printer, unless one was picked in this
  // run. Without any printer the output goes to a PDF file.
  void TrackDefault(bool track);
  bool TrackDefault() const { return track_; }

  QString DeviceName() const;
  QString DriverName() const;
  QString Port() const;

  int Copies() const { return copies_; }
  void setCopies(int copies);
  // How often a job draws its page: once where the printer makes the
  // copies, else Copies times.
  int PageDraws();

  // The paper in twips.
  double Width() const;
  double Height() const;
  // 1440 divided by the printer's resolution in dots per inch.
  double TwipsPerPixelX() const;
  double TwipsPerPixelY() const;
  // The vertical print position of the open job, in twips (0 without one).
  double CurrentY() const { return currentY_; }

  // The painter of the open job; nullptr when no job is open.
  QPainter* hDC() { return painter_ && painter_->isActive() ? painter_.get() : nullptr; }

  // Prints an empty line: starts the job when none is open and moves the
  // print position one line down. False when the job cannot start.
  bool Print();
  // Ends the job and sends it; false when it failed or none was open.
  bool EndDoc();

 private:
  QPrinter printer_{QPrinter::HighResolution};
  std::unique_ptr<QPainter> painter_;
  JobFiles files_;
  double currentY_ = 0;
  int copies_ = 1;
  bool track_ = false;
  bool chosen_ = false;
};

// The process's printer object, made on first use.
PrinterObject& Printer();

}  // namespace print
