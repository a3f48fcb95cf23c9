/*
 * Tests the choice of job files and the printer object through real PDF output in temporary
 * folders, so no printing device is needed. toPdf directs a printer object to a file and printJob
 * runs one whole job with some ink on it. The pages are then counted by reading the PDF files
 * back. The other cases cover copies, a job that cannot start and a printer the user has chosen.
 */
#include "platform/print/printer_object.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "platform/print/job_files.h"
#include "platform/print/testing/pdf_probe.h"

namespace {

// A printer object writing PDF files into `folder`.
void toPdf(print::PrinterObject& p, const QString& file) {
  // The constructor may have taken the system's default printer; these settings replace it.
  p.printer().setOutputFormat(QPrinter::PdfFormat);
  p.printer().setOutputFileName(file);
  p.printer().setFullPage(true);
}

bool printJob(print::PrinterObject& p) {
  if (!p.Print()) return false;
  p.hDC()->fillRect(QRect(0, 0, 100, 100), Qt::black);
  return p.EndDoc();
}

TEST(JobFiles, FirstJobTakesTheChosenNameLaterJobsNumberedNames) {
  QTemporaryDir dir;
  const QString chosen = dir.filePath("print.pdf");
  print::JobFiles files;
  struct Step {
    QString current;
    QString expected;
  };
  // Each job's file is made before the next job asks.
  const QString n1 = dir.filePath("print_001.pdf");
  const QString n2 = dir.filePath("print_002.pdf");
  const QString other = dir.filePath("other.pdf");
  // The second and third steps pass the name handed out just before, so both are numbered from
  // print.pdf. The fourth passes a name that differs from the last one and gets it back unchanged.
  const Step steps[] = {{chosen, chosen}, {chosen, n1}, {n1, n2}, {other, other}};
  for (const Step& s : steps) {
    const QString next = files.Next(s.current);
    EXPECT_EQ(next, s.expected);
    QFile f(next);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
}

TEST(PrinterObject, JobsGoToNumberedPdfFilesWithLineAndSizes) {
  QTemporaryDir dir;
  print::PrinterObject p;
  toPdf(p, dir.filePath("print.pdf"));
  p.printer().setPageSize(QPageSize(QPageSize::A4));
  EXPECT_DOUBLE_EQ(p.TwipsPerPixelX(), 1440.0 / p.printer().resolution());
  EXPECT_NEAR(p.Width(), 11906, 10);   // 210 mm, in whole points
  // 842 points times 20 are 16840 twips, 2 away from the exact size.
  EXPECT_NEAR(p.Height(), 16838, 10);  // 297 mm
  EXPECT_EQ(p.hDC(), nullptr);
  EXPECT_EQ(p.CurrentY(), 0);
  ASSERT_TRUE(p.Print());
  EXPECT_NE(p.hDC(), nullptr);
  const double oneLine = p.CurrentY();
  EXPECT_GT(oneLine, 0);
  ASSERT_TRUE(p.Print());
  EXPECT_DOUBLE_EQ(p.CurrentY(), 2 * oneLine);
  ASSERT_TRUE(p.EndDoc());
  EXPECT_EQ(p.CurrentY(), 0);
  EXPECT_FALSE(p.EndDoc());  // none open
  // The job above took print.pdf, so these two get the numbers 001 and 002.
  ASSERT_TRUE(printJob(p));
  ASSERT_TRUE(printJob(p));
  for (const char* name : {"print.pdf", "print_001.pdf", "print_002.pdf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(printtest::ReadPdfInfo(dir.filePath(name)).pages, 1);
  }
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("print_003.pdf")));
}

TEST(PrinterObject, PdfOutputDrawsCopiesItselfAndFailsInAMissingFolder) {
  QTemporaryDir dir;
  print::PrinterObject p;
  toPdf(p, dir.filePath("copies.pdf"));
  p.setCopies(3);
  EXPECT_EQ(p.PageDraws(), 3);  // the PDF writer makes no copies
  p.setCopies(0);
  EXPECT_EQ(p.Copies(), 1);

  // A name differing from the last one is handed out without a look at its folder, so the failure
  // comes from the painter's begin. Print then drops the painter, which leaves EndDoc no job to
  // end.
  toPdf(p, dir.filePath("missing/folder/x.pdf"));
  EXPECT_FALSE(p.Print());
  EXPECT_EQ(p.hDC(), nullptr);
  EXPECT_FALSE(p.EndDoc());
}

TEST(PrinterObject, TrackDefaultKeepsAPrinterChosenInThisRun) {
  QTemporaryDir dir;
  print::PrinterObject p;
  toPdf(p, dir.filePath("chosen.pdf"));
  p.KeepChosen();
  // The flag is still recorded, but the call returns before it touches the printer's settings.
  p.TrackDefault(true);
  EXPECT_TRUE(p.TrackDefault());
  EXPECT_EQ(p.printer().outputFileName(), dir.filePath("chosen.pdf"));
  EXPECT_EQ(p.printer().outputFormat(), QPrinter::PdfFormat);
}

}  // namespace
