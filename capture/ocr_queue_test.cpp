/*
 * Exercises the queue on its own, against a test archive with a recording progress function, and
 * with the engine's real progress window. The order of ids matters throughout, because filtering
 * fills gaps from the end.
 */
#include "capture/ocr_queue.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "capture/ocr_test_archive.h"
#include "foundations/test_log.h"
#include "platform/ocr/ocr_wrapper.h"

using namespace capture;

TEST(OcrQueue, TakesEveryIdInOrder) {
  OcrQueue queue;
  EXPECT_FALSE(queue.hasDocsToProcess());
  queue.processAfterScan(7);
  queue.processAfterScan(3);
  queue.processAfterScan(7);
  EXPECT_EQ(queue.ids(), (QList<qint32>{7, 3, 7}));
  EXPECT_TRUE(queue.hasDocsToProcess());
  queue.cancelDocsToProcess();
  EXPECT_EQ(queue.count(), 0);
}

TEST(OcrQueue, FilterMovesTheLastIdIntoEachGap) {
  TestLog log;
  TestArchive a;
  const qint32 fresh1 = a.row(QVariant(), "0,<None>");
  const qint32 done = a.row(QVariant(), "1,Invoices");
  // Neither this row nor the "FFSTR_PDF" one has a stored state. This one is expected to count as
  // unprocessed, the other to be excluded with the template "<None>".
  const qint32 fresh2 = a.row("MP[x]", QVariant());
  const qint32 file = a.row("FFSTR_PDF", QVariant());
  const qint32 fresh3 = a.row(QVariant(), "0,Letters");
  OcrQueue queue;
  for (const qint32 id : {fresh1, done, fresh2, file, fresh3}) queue.processAfterScan(id);

  QList<QList<int>> calls;
  ASSERT_TRUE(queue.filterUnprocessed(a.db, [&](int pos, int max, int mode) {
    calls.append({pos, max, mode});
    return 1;
  }));
  // The second id is dropped and fresh3 moves into its place, fresh2 stays, and the file, by then
  // the last, is simply removed.
  EXPECT_EQ(queue.ids(), (QList<qint32>{fresh1, fresh3, fresh2}));
  // One opening call, then one per document: the position still rises from 1 to 5 and the maximum
  // stays 5 although two ids go.
  const QList<QList<int>> expected{{0, 0, 1}, {1, 5, 2}, {2, 5, 2},
                                   {3, 5, 2}, {4, 5, 2}, {5, 5, 2}};
  EXPECT_EQ(calls, expected);
  const QString text = log.text();
  EXPECT_TRUE(text.contains("OCR: Filtering for processed images\r\n"));
  EXPECT_TRUE(text.contains("      Exclude [" + QString::number(done) +
                            "] : Applied template = 'Invoices'\r\n"));
  EXPECT_TRUE(text.contains("      Exclude [" + QString::number(file) +
                            "] : Applied template = '<None>'\r\n"));
  EXPECT_TRUE(text.contains("OCR: 2 documents filtered\r\n"));
}

TEST(OcrQueue, CancelInTheEnginesWindowStopsTheFilter) {
  TestArchive a;
  OcrQueue queue;
  for (int i = 0; i < 50; ++i) queue.processAfterScan(a.row(QVariant(), "0,<None>"));
  const OcrProgress progress = [](int pos, int max, int mode) {
    return trovocr3::OcrSetProgress(pos, max, mode);
  };
  // The click arrives while the filter processes events, after the window
  // opened.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == QLatin1String("trovocr3Progress")) {
        QTest::mouseClick(w->findChild<QPushButton*>("cancel"), Qt::LeftButton);
      }
    }
  });
  EXPECT_FALSE(queue.filterUnprocessed(a.db, progress));
  // The cancel is noticed before the first document's state is read, so the full count remains.
  EXPECT_EQ(queue.count(), 50);  // nothing dropped; the run ends here
  trovocr3::OcrSetProgress(0, 0, 3);
}
