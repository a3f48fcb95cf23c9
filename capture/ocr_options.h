#pragma once
// The recognition options dialog without its window: the values its
// controls hold, its two layouts (the question after a scan session, the
// options of a recognition the user starts), and what OK and Cancel write
// to the "Ocr" settings.

#include <QString>

namespace capture {

enum class OcrDialogLayout { Question, Manual };

struct OcrOptions {
  OcrDialogLayout layout = OcrDialogLayout::Question;
  bool createSearchIndex = true;  // chkCreateSearchIndex
  bool dontAsk = false;           // chkDontAsk
  bool unprocessedOnly = false;   // chkUnprocessedOnly
  bool unprocessedOnlyEnabled = false;
  bool exportToFile = false;     // chkExport; txtExpFolder and cmdBrowse follow it
  QString exportFolder;          // txtExpFolder
  bool templatesEnabled = true;  // the template frame, list and label
  QString manualCaption;         // the manual layout's frame caption
  bool ok = false;               // m_bOk
};

// The form's load: the export folder from ExportLocation (the temporary
// folder by default) and the export box from ExportMode, so that an OK in
// the question layout writes back the stored ExportMode rather than 0.
void loadOcrOptions(OcrOptions& options);

// SetState without the template list (filled by buildTemplateList).
void setOcrState(OcrOptions& options, bool scanSession, bool multiSelection, bool selection,
                 int ocrState);

// OcrAfterScan as OK in the question layout writes it: 0 recognise without
// asking, 1 do not recognise, 2 ask.
int ocrAfterScanValue(bool dontAsk, bool createSearchIndex);

// SaveOptions: ExportLocation, Template (only for a template file, index 2
// and up), TemplateEnabled (the smaller of the index and 1) and ExportMode.
void saveOcrOptions(const OcrOptions& options, int templateIndex, const QString& templateText);

// OK: saves the options; in the question layout also OcrAfterScan. Sets ok.
void acceptOcrOptions(OcrOptions& options, int templateIndex, const QString& templateText);

// Cancel, Esc, or closing the shown window: nothing is written.
inline void cancelOcrOptions(OcrOptions& options) { options.ok = false; }

}  // namespace capture
