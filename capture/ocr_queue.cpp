/*
 * Thins out the queue before a run, so that documents already handled are not recognised again. It
 * works in place, reporting progress and watching for cancel before each database read.
 */
#include "capture/ocr_queue.h"

#include <QCoreApplication>

#include "capture/ocr_template_state.h"
#include "foundations/log_writer.h"

namespace capture {

bool OcrQueue::filterUnprocessed(dao::Database& db, const OcrProgress& progress) {
  User::WriteLog(QStringLiteral("OCR: Filtering for processed images"), true, LOG_INFO);
  progress(0, 0, 1);
  qsizetype i = 0;
  int dropped = 0;
  while (i < ids_.size()) {
    QCoreApplication::processEvents();
    // The maximum stays the count the queue had at the start.
    if (progress(int(i + 1) + dropped, int(ids_.size()) + dropped, 2) == 0) return false;
    const qint32 id = ids_[i];
    const archive::OcrState state = TPGReadTemplate(db, id);
    if (state.state == 0) {
      ++i;
      continue;
    }
    ++dropped;
    User::WriteLog(QStringLiteral("      Exclude [") + QString::number(id) +
                       QStringLiteral("] : Applied template = '") + state.templateName +
                       QLatin1Char('\''),
                   true, LOG_INFO);
    // i is not advanced, so the id moved here is examined next.
    ids_[i] = ids_.last();
    ids_.removeLast();
  }
  User::WriteLog(
      QStringLiteral("OCR: ") + QString::number(dropped) + QStringLiteral(" documents filtered"),
      true, LOG_INFO);
  return true;
}

}  // namespace capture
