/*
 * Chooses what part of a page is recognised and notes the template with the document. A page
 * without an image is refused first; then a marked region wins over any template, and after that
 * the template index decides. A template that cannot be found or applied falls back to the full
 * page, is logged and is recorded as none, so the run goes on.
 */
#include "capture/ocr_page_preparation.h"

#include "capture/ocr_template_file.h"
#include "foundations/log_writer.h"
#include "platform/imaging/image_holder.h"

namespace capture {

namespace {

void record(OcrRun& run, qint32 id, const QString& templateName) {
  // TPGWriteTemplate takes the name and state by reference and can change them, so it gets local
  // copies.
  QString name = templateName;
  int state = kKeepOcrState;
  TPGWriteTemplate(run.db, id, name, state, run.readOnly);
}

const QString kNone = QString::fromLatin1(archive::kNoOcrTemplate);

}  // namespace

bool PrepareOcrImage(OcrRun& run, qint32 id, bool selection, int templateIndex,
                     imaging::ImageHolder& page, imaging::ImageHolder& ocr) {
  if (page.ImgHandle() == 0) {
    User::WriteLog(
        QStringLiteral("OCR: Bitmap contains no data [") + QString::number(id) + QLatin1Char(']'),
        true, LOG_ERROR);
    QString name = kNone;
    int state = 2;
    TPGWriteTemplate(run.db, id, name, state, run.readOnly);
    return false;
  }
  // The whole page is the starting point, and the early returns below that find no usable template
  // leave it so.
  ocr.setImgHandle(page.ImgHandle());

  // Nothing is recorded for a region, and it is used up: a second call with the same page follows
  // the template index.
  if (selection && page.ImgRegionExists()) {
    ocr.ImgTrim(page.ImgRegionLeft(), page.ImgRegionTop(), page.ImgRegionWidth(),
                page.ImgRegionHeight());
    page.ImgFreeRegion();
    return true;
  }
  // An index outside the list also means the whole page: with 4 entries, 4 is treated like 0.
  if (templateIndex <= 0 || templateIndex >= run.templates.entries.size()) {
    record(run, id, kNone);
    return true;
  }

  QString name;
  if (templateIndex == 1) {
    const QString stored = TPGReadTemplate(run.db, id).templateName;
    if (stored == kNone) {
      record(run, id, kNone);
      return true;
    }
    const TemplateSelection found = selectOcrTemplate(run.templates.entries, stored);
    if (!found.found) {
      record(run, id, kNone);
      User::WriteLog(
          QStringLiteral("OCR: Template could not be read; full document will be processed"), true,
          LOG_ERROR);
      run.templates.selected = 1;
      return true;
    }
    name = run.templates.entries[found.index];
  } else {
    name = run.templates.entries[templateIndex];
  }

  if (ApplyTemplateFile(name, ocr, page, run.showTemplateError, run.templateErrorBox)) {
    User::WriteLog(QStringLiteral("OCR: Template successfully applied"), true, LOG_INFO);
    record(run, id, name);
  } else {
    User::WriteLog(
        QStringLiteral("OCR: Template could not be applied; full document will be processed"), true,
        LOG_ERROR);
    record(run, id, kNone);
    // The failed attempt worked on ocr, so the full page is put back.
    ocr.setImgHandle(page.ImgHandle());
  }
  if (templateIndex == 1) run.templates.selected = 1;
  return true;
}

void markRecognised(dao::Database& db, qint32 id, bool readOnly) {
  QString keepName;
  int state = 1;
  TPGWriteTemplate(db, id, keepName, state, readOnly);
}

}  // namespace capture
