#pragma once
// Puts the part of a page to recognise on the recognition image: the whole
// page, the region the user marked, or a white page holding only the
// regions of a template, and records the template used with the document.
//
// The recognition state is kept as it is while the page is prepared; a
// document counts as recognised (state 1) only once its text was stored
// (markRecognised), so a cancelled or failed page is recognised again by an
// "unprocessed only" run.

#include <QtGlobal>
#include <functional>

#include "capture/ocr_template_state.h"

namespace dao {
class Database;
}
namespace imaging {
class ImageHolder;
}

namespace capture {

struct OcrRun {
  dao::Database& db;
  bool readOnly = false;    // the reader build or a read-only database
  TemplateList& templates;  // the options' template list and its selection
  bool& showTemplateError;  // the damaged-template box may still be shown
  std::function<void()> templateErrorBox;
};

// False when the page holds no image (the document is then written as not
// recognisable, state 2). templateIndex: 0 whole page, 1 each document's
// own template, 2 and up the list's template. Imaging errors reach the
// caller.
bool PrepareOcrImage(OcrRun& run, qint32 id, bool selection, int templateIndex,
                     imaging::ImageHolder& page, imaging::ImageHolder& ocr);

// State 1 with the stored template, after the text was stored.
void markRecognised(dao::Database& db, qint32 id, bool readOnly);

}  // namespace capture
