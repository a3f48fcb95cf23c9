/*
 * Runs print jobs over one QPrinter, where an active painter means an open job. Print opens the
 * painter when none is active, after pointing PDF output at its next file, and then moves
 * currentY_ down; EndDoc ends and drops the painter and sets the position back to 0. Names and
 * sizes are read from the QPrinter at each call, so they follow a change made through printer().
 */
#include "platform/print/printer_object.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPrinterInfo>
#include <algorithm>

#include "platform/files/file_names.h"

namespace print {

PrinterObject::PrinterObject() { TrackDefault(true); }

PrinterObject::~PrinterObject() {
  if (painter_ && painter_->isActive()) painter_->end();
}

void PrinterObject::TrackDefault(bool track) {
  track_ = track;
  if (!track || chosen_) return;
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (!info.isNull()) {
    printer_.setPrinterName(info.printerName());
    return;
  }
  // No printer on this system: Qt's PDF output, to a file in the home folder
  // until the user names another.
  printer_.setOutputFormat(QPrinter::PdfFormat);
  // A file name already set is kept, so tracking again does not move the output.
  if (printer_.outputFileName().isEmpty())
    printer_.setOutputFileName(
        files::UniqueFileName(QDir::home().filePath(QStringLiteral("print.pdf"))));
}

QString PrinterObject::DeviceName() const {
  if (printer_.outputFormat() == QPrinter::PdfFormat) return QStringLiteral("PDF");
  return printer_.printerName();
}

QString PrinterObject::DriverName() const {
  return printer_.outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF")
                                                        : QStringLiteral("CUPS");
}

QString PrinterObject::Port() const {
  return printer_.outputFormat() == QPrinter::PdfFormat ? printer_.outputFileName()
                                                        : printer_.printerName();
}

void PrinterObject::setCopies(int copies) { copies_ = std::max(1, copies); }

int PrinterObject::PageDraws() { return print::PageDraws(printer_, copies_); }

// A point is 20 twips: 595 points give 11900.
double PrinterObject::Width() const { return printer_.paperRect(QPrinter::Point).width() * 20.0; }

double PrinterObject::Height() const { return printer_.paperRect(QPrinter::Point).height() * 20.0; }

double PrinterObject::TwipsPerPixelX() const { return 1440.0 / std::max(1, printer_.resolution()); }

double PrinterObject::TwipsPerPixelY() const { return 1440.0 / std::max(1, printer_.resolution()); }

bool PrinterObject::Print() {
  if (!hDC()) {
    currentY_ = 0;
    // Called for its effect only: the copy count has to be on the printer before the painter
    // begins.
    PageDraws();
    if (!PrepareJob(printer_, files_)) return false;
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&printer_)) {
      painter_.reset();
      return false;
    }
  }
  // Measured for the printer, so the spacing is in its pixels: at 1200 dpi a pixel is 1.2 twips,
  // and 200 pixels move the position by 240.
  const QFontMetricsF metrics(painter_->font(), &printer_);
  currentY_ += metrics.lineSpacing() * TwipsPerPixelY();
  return true;
}

bool PrinterObject::EndDoc() {
  currentY_ = 0;
  if (!painter_) return false;
  const bool ok = painter_->isActive() && painter_->end();
  painter_.reset();
  return ok;
}

PrinterObject& Printer() {
  // Never destroyed: its QPrinter must not outlive the application object
  // at exit.
  static PrinterObject* const printer = new PrinterObject;
  return *printer;
}

}  // namespace print
