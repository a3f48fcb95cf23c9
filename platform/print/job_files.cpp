/*
 * Next recognises its own last answer when it comes back as the printer's file name, where
 * PrepareJob puts it, and takes a differing name as a new choice.
 */
#include "platform/print/job_files.h"

#include <QPrinter>
#include <algorithm>

#include "platform/files/file_names.h"

namespace print {

QString JobFiles::Next(const QString& current) {
  if (current != last_) {
    // A name chosen anew (or the first job): that name itself.
    chosen_ = current;
    last_ = current;
    return current;
  }
  // Numbered from the chosen name, not from last_, which may carry a number already.
  last_ = files::UniqueFileName(chosen_);
  return last_;
}

bool PrepareJob(QPrinter& printer, JobFiles& files) {
  if (printer.outputFormat() != QPrinter::PdfFormat) return true;
  const QString next = files.Next(printer.outputFileName());
  if (next.isEmpty()) return false;
  printer.setOutputFileName(next);
  return true;
}

int PageDraws(QPrinter& printer, int copies) {
  copies = std::max(1, copies);
  if (printer.supportsMultipleCopies()) {
    printer.setCopyCount(copies);
    return 1;
  }
  printer.setCopyCount(1);
  return copies;
}

}  // namespace print
