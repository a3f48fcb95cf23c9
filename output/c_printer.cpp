/*
 * Prints one image page per call, within a session whose mode picks the way: 2 draws on the
 * QPrinter owned here, 1 goes through a printer object. The order is StartSession, for mode 2 an
 * accepted ShowPrinter, which sets holdsPrinter_, then PrintPage as often as needed, and
 * EndSession, which clears it. Any other mode prints nothing. Both ways work out the size first
 * and then draw the image as often as PageDraws says.
 */
#include "output/c_printer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <cmath>
#include <exception>

#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "output/print_sizing.h"
#include "platform/imaging/image_holder.h"
#include "platform/print/printer_object.h"

namespace {

constexpr std::uint32_t kPrinterLogColour = 0x800000;

// The busy pointer for as long as it lives.
class BusyPointer {
 public:
  // Qt keeps override cursors on a stack, so each set needs exactly one restore; a copy of this
  // object would restore twice.
  BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyPointer() { QApplication::restoreOverrideCursor(); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

void pump() { QCoreApplication::processEvents(); }

}  // namespace

CPrinter::CPrinter(print::PrinterObject* printerObject)
    : printerObject_(printerObject ? printerObject : &print::Printer()),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  // The session's printer starts on the system default; without any printer
  // it writes PDF files, starting at a name no file has yet.
  if (QPrinterInfo::defaultPrinter().isNull()) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(
        FileOperations::UniqueFileName(QDir::home().filePath(QStringLiteral("print.pdf"))));
  }
}

CPrinter::~CPrinter() = default;

std::int16_t CPrinter::StartSession(std::int32_t mode) {
  // Ending the open session clears holdsPrinter_, so an earlier accepted dialog does not carry
  // over and mode 2 has to ask again.
  if (mode_ != 0) EndSession();
  mode_ = mode;
  return 0;
}

void CPrinter::EndSession() {
  holdsPrinter_ = false;
  mode_ = 0;
}

bool CPrinter::ShowPrinter(QWidget* ownerWindow) {
  if (mode_ != 2) return false;
  QPrintDialog dialog(printer_.get(), ownerWindow);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  // The modal loop may end this session (or the owner) meanwhile.
  const std::int32_t mode = mode_;
  const bool ok = dialog.exec() == QDialog::Accepted;
  if (mode_ != mode) return false;
  holdsPrinter_ = ok;
  // Where the printer makes no copies, each job draws its page this often.
  if (ok) copies_ = printer_->copyCount();
  return ok;
}

bool CPrinter::PrintPage(imaging::ImageHolder* image, const QString& documentName,
                         std::optional<std::int16_t> copies) {
  if (image == nullptr || image->ImgHandle() == 0) return false;
  try {
    // Mode 2 ignores the copies argument, as the dialog's count in copies_ applies; in mode 1 a
    // missing count means 1.
    if (mode_ == 2) return holdsPrinter_ && PrintPageGDI(*image, documentName);
    if (mode_ == 1) return PrintPageObject(*image, copies.value_or(1));
  } catch (const std::exception&) {
    // A render that raises (an image control set to raise its errors) fails
    // the page like any other failing step.
  }
  return false;
}

bool CPrinter::PrintPageObject(imaging::ImageHolder& image, std::int16_t copies) {
  print::PrinterObject& printer = *printerObject_;
  printer.setCopies(copies);
  const int W = image.ImgWidth();
  const int H = image.ImgHeight();
  BusyPointer busy;
  // Twips divided by twips per pixel give pixels: a width of 11520 at 2.4 a pixel is 4800.
  const int PW = int(output::RoundEven(printer.Width() / printer.TwipsPerPixelX()));
  const int PH = int(output::RoundEven(printer.Height() / printer.TwipsPerPixelY()));
  if (!printer.Print()) return false;
  const int top = int(output::RoundEven(printer.CurrentY() / printer.TwipsPerPixelY()));
  const std::optional<output::PrintSize> size = output::PrinterObjectSize(PW, PH, W, H, top);
  QPainter* dc = printer.hDC();
  // Print has already succeeded at this point, so the document is ended even when nothing can be
  // drawn.
  if (!size || dc == nullptr) {
    printer.EndDoc();
    return false;
  }
  const int draws = printer.PageDraws();
  for (int i = 0; i < draws; ++i) {
    // The first draw uses the page already open, so three draws ask for a new page twice.
    if (i > 0 && !printer.printer().newPage()) break;
    image.ImgRender(*dc, 1, top, size->width, size->height);
  }
  return printer.EndDoc();
}

bool CPrinter::PrintPageGDI(imaging::ImageHolder& image, const QString& documentName) {
  QPrinter& printer = *printer_;
  // The name has to be set before begin, which starts the job.
  printer.setDocName(documentName);
  const int draws = print::PageDraws(printer, copies_);
  bool ok = print::PrepareJob(printer, files_);
  QPainter dc;
  // begin is tried only after PrepareJob succeeded; a painter left inactive skips the drawing and
  // makes the result false below.
  ok = ok && dc.begin(&printer);  // the job and its first page

  QString device =
      printer.outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF") : printer.printerName();
  // Pads or cuts to exactly 32 characters: "PDF" gets 29 blanks.
  device = device.leftJustified(32, QLatin1Char(' '), true);
  User::WriteLog(QStringLiteral("Printer: ") + device, true, kPrinterLogColour);
  pump();

  const std::optional<output::PrintSize> size = output::DeviceContextSize(
      printer.width(), printer.height(), image.ImgWidth(), image.ImgHeight());
  if (!size) ok = false;
  if (dc.isActive() && size) {
    for (int i = 0; i < draws; ++i) {
      if (i > 0 && !printer.newPage()) {
        ok = false;
        break;
      }
      // A nonzero result marks the page as failed, yet the remaining copies are still drawn and
      // the painter is still ended.
      if (image.ImgRender(dc, 1, 1, size->width, size->height) != 0) ok = false;
    }
  }
  pump();
  if (dc.isActive()) {
    if (!dc.end()) ok = false;
  } else {
    ok = false;
  }
  pump();
  return ok;
}
