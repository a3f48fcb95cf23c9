/*
 * Prints into PDF files in a temporary folder, so that page counts, file names and the inked area
 * can be checked without a real printer. The mode 2 tests point the session's own printer at a
 * file, start the session and let an answerer confirm the dialog before they print; a page is
 * refused until that has happened. The mode 1 tests set up a printer object instead and need no
 * dialog. Expected sizes come from the functions of print_sizing.h and are scaled to the pixels of
 * the rendered page.
 */
#include "output/c_printer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "foundations/test_log.h"
#include "output/print_sizing.h"
#include "platform/imaging/image_holder.h"
#include "platform/print/printer_object.h"
#include "platform/print/testing/dialog_answer.h"
#include "platform/print/testing/pdf_probe.h"

namespace {

// A black image of the given size.
void blackImage(imaging::ImageHolder& holder, int w, int h) {
  // ASSERT_ macros return from the function they stand in and so need one without a result, which
  // is why the image comes in by reference.
  ASSERT_EQ(holder.ImgCreate(w, h, 24), 0);
  ASSERT_EQ(holder.ImgFill(qRgb(0, 0, 0)), 0);
}

// The session's printer writes PDF pages the full paper size to `file`.
void sessionToPdf(CPrinter& printer, const QString& file) {
  QPrinter& p = printer.SessionPrinter();
  p.setOutputFormat(QPrinter::PdfFormat);
  p.setOutputFileName(file);
  p.setPageSize(QPageSize(QPageSize::A4));
  // width() and height() then cover the whole paper without margins, so an image drawn at the
  // origin puts ink in the corner of the rendering.
  p.setFullPage(true);
}

class CPrinterTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  TestLog log;
};

// Takes one object through its states in order; the later blocks start from the session the
// earlier ones left open.
TEST_F(CPrinterTest, SessionStates) {
  print::PrinterObject object;
  CPrinter printer(&object);
  imaging::ImageHolder image;
  blackImage(image, 10, 10);
  {
    // A new object: no session, no dialog, nothing printed.
    printtest::PrintDialogAnswerer answer(true);
    EXPECT_EQ(printer.Mode(), 0);
    EXPECT_FALSE(printer.ShowPrinter(nullptr));
    EXPECT_FALSE(printer.PrintPage(&image, "Sortavo"));
    // Ending a session that was never started does nothing and leaves mode 0.
    printer.EndSession();
    EXPECT_EQ(printer.Mode(), 0);
    // Mode 1 shows no dialog of its own.
    printer.StartSession(1);
    EXPECT_FALSE(printer.ShowPrinter(nullptr));
    // Pending events run before the count is read, so that a dialog waiting for the event loop
    // would still be counted.
    QApplication::processEvents();
    EXPECT_EQ(answer.count(), 0);
  }
  {
    printtest::PrintDialogAnswerer cancel(false);
    printer.StartSession(2);
    EXPECT_FALSE(printer.ShowPrinter(nullptr));
    EXPECT_EQ(cancel.count(), 1);
    // A cancelled dialog leaves no printer held, and the page after it is refused although a mode
    // 2 session is open.
    EXPECT_FALSE(printer.HoldsPrinter());
    EXPECT_FALSE(printer.PrintPage(&image, "Sortavo"));
    printer.EndSession();
  }
  {
    printtest::PrintDialogAnswerer confirm(true);
    // Can be set before the session starts, because the settings stay on the printer between
    // sessions.
    sessionToPdf(printer, dir.filePath("s.pdf"));
    printer.StartSession(2);
    EXPECT_TRUE(printer.ShowPrinter(nullptr));
    EXPECT_TRUE(printer.HoldsPrinter());
    // A second start ends the first session before the new one.
    printer.StartSession(2);
    EXPECT_EQ(printer.Mode(), 2);
    EXPECT_FALSE(printer.HoldsPrinter());
    // The confirmation belonged to the session that just ended; the new one needs its own dialog
    // before it prints.
    EXPECT_FALSE(printer.PrintPage(&image, "Sortavo"));
  }
  imaging::ImageHolder empty;
  printer.StartSession(1);
  EXPECT_FALSE(printer.PrintPage(&empty, "Sortavo"));
  EXPECT_FALSE(printer.PrintPage(nullptr, "Sortavo"));
}

TEST_F(CPrinterTest, DeviceContextModePrintsOneJobPerPageWhereTheFormulaPutsIt) {
  CPrinter printer;
  sessionToPdf(printer, dir.filePath("job.pdf"));
  printtest::PrintDialogAnswerer confirm(true);
  printer.StartSession(2);
  ASSERT_TRUE(printer.ShowPrinter(nullptr));
  const QPrinter& p = printer.SessionPrinter();
  // Read while the session is open; the checks after EndSession still need the device size.
  const int HR = p.width();
  const int VR = p.height();
  imaging::ImageHolder image;
  const std::pair<int, int> sizes[] = {{1000, 2000}, {2000, 1000}, {1500, 1500}, {1, 1}};
  for (auto [w, h] : sizes) {
    blackImage(image, w, h);
    EXPECT_TRUE(printer.PrintPage(&image, "Sortavo"));
  }
  printer.EndSession();
  // The first job takes the chosen name and later ones a number, so files[i] holds the page made
  // from sizes[i].
  const QString files[] = {"job.pdf", "job_001.pdf", "job_002.pdf", "job_003.pdf"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(files[i].toStdString());
    const QString file = dir.filePath(files[i]);
    ASSERT_EQ(printtest::ReadPdfInfo(file).pages, 1);
    const QImage page = printtest::RenderPage(file, 50);
    ASSERT_FALSE(page.isNull());
    const auto size = output::DeviceContextSize(HR, VR, sizes[i].first, sizes[i].second);
    ASSERT_TRUE(size);
    EXPECT_LE(size->width, HR);
    EXPECT_LE(size->height, VR);
    // Turns device pixels into rendered pixels: an image drawn over half of HR must show ink over
    // half the rendering's width.
    const double scale = double(page.width()) / HR;
    const QRect ink = printtest::InkBox(page);
    EXPECT_NEAR(ink.left(), 0, 1);
    EXPECT_NEAR(ink.top(), 0, 1);
    EXPECT_NEAR(ink.width(), size->width * scale, 2);
    EXPECT_NEAR(ink.height(), size->height * scale, 2);
  }
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("job_004.pdf")));
  // One line per page, with the name padded to 32 characters: the 3 of "PDF" and 29 blanks.
  EXPECT_EQ(log.text().count(QStringLiteral("Printer: PDF") + QString(29, QLatin1Char(' '))), 4);
}

TEST_F(CPrinterTest, DeviceContextModeDrawsTheDialogsCopiesOnPdf) {
  CPrinter printer;
  sessionToPdf(printer, dir.filePath("copies.pdf"));
  printer.SessionPrinter().setCopyCount(2);
  printtest::PrintDialogAnswerer confirm(true);
  printer.StartSession(2);
  ASSERT_TRUE(printer.ShowPrinter(nullptr));
  imaging::ImageHolder image;
  blackImage(image, 300, 400);
  // The 5 must have no effect in mode 2: both files get the 2 copies set on the printer, each copy
  // as a page of its own.
  EXPECT_TRUE(printer.PrintPage(&image, "Sortavo", std::int16_t(5)));
  EXPECT_TRUE(printer.PrintPage(&image, "Sortavo"));
  EXPECT_EQ(printtest::ReadPdfInfo(dir.filePath("copies.pdf")).pages, 2);
  EXPECT_EQ(printtest::ReadPdfInfo(dir.filePath("copies_001.pdf")).pages, 2);
}

TEST_F(CPrinterTest, PrinterObjectModePrintsBelowTheLineWithCopies) {
  print::PrinterObject object;
  object.printer().setOutputFormat(QPrinter::PdfFormat);
  object.printer().setOutputFileName(dir.filePath("object.pdf"));
  object.printer().setPageSize(QPageSize(QPageSize::A4));
  object.printer().setFullPage(true);
  CPrinter printer(&object);
  printer.StartSession(1);
  imaging::ImageHolder image;
  blackImage(image, 1000, 2000);
  EXPECT_TRUE(printer.PrintPage(&image, "ignored", std::int16_t(2)));
  const QString file = dir.filePath("object.pdf");
  ASSERT_EQ(printtest::ReadPdfInfo(file).pages, 2);
  // The object measures in twips, the sizing function in device pixels.
  const int PW = int(output::RoundEven(object.Width() / object.TwipsPerPixelX()));
  const int PH = int(output::RoundEven(object.Height() / object.TwipsPerPixelY()));
  const QImage page = printtest::RenderPage(file, 50, 2);
  const double scale = double(page.width()) / PW;
  const QRect ink = printtest::InkBox(page);
  EXPECT_GT(ink.top(), 0);  // below the empty line
  // The space above the image is measured from the rendering and turned back into device pixels:
  // ink starting at row 6 with a scale of 0.05 gives 120.
  const auto size = output::PrinterObjectSize(PW, PH, 1000, 2000, int(ink.top() / scale));
  ASSERT_TRUE(size);
  EXPECT_NEAR(ink.width(), size->width * scale, 2);
  EXPECT_NEAR(ink.height(), size->height * scale, 2);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CPrinterTest, AHundredMegapixelPagePrints) {
  CPrinter printer;
  sessionToPdf(printer, dir.filePath("huge.pdf"));
  printtest::PrintDialogAnswerer confirm(true);
  printer.StartSession(2);
  ASSERT_TRUE(printer.ShowPrinter(nullptr));
  imaging::ImageHolder image;
  // One bit per pixel keeps the 100 million pixels at about 12.5 MB, where 24 bits would take
  // about 300 MB.
  ASSERT_EQ(image.ImgCreate(10000, 10000, 1), 0);
  ASSERT_EQ(image.ImgFill(qRgb(0, 0, 0)), 0);
  EXPECT_TRUE(printer.PrintPage(&image, "Sortavo"));
  EXPECT_EQ(printtest::ReadPdfInfo(dir.filePath("huge.pdf")).pages, 1);
}

TEST_F(CPrinterTest, APrinterThatCannotWriteFailsEveryPage) {
  print::PrinterObject object;
  object.printer().setOutputFormat(QPrinter::PdfFormat);
  object.printer().setOutputFileName(dir.filePath("no/such/folder/x.pdf"));
  CPrinter printer(&object);
  imaging::ImageHolder image;
  blackImage(image, 100, 100);
  printer.StartSession(1);
  EXPECT_FALSE(printer.PrintPage(&image, "Sortavo"));
  // The failing path too must take back any override cursor it set, or it would stay over the
  // whole application.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
