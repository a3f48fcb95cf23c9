/*
 * Fills, switches and stores the values behind the recognition options dialog. Loading reads the
 * settings and passes through setOcrState to start in the question layout; a later call can change
 * to the manual one, and accepting writes the values back. Load before accepting, because the
 * export folder and mode are written just as the struct holds them.
 */
#include "capture/ocr_options.h"

#include <algorithm>

#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/registry.h"

namespace capture {

namespace {

QString ocrKey() { return QString::fromLatin1(Registry::kSettingsKey) + QStringLiteral("\\Ocr"); }

int exportMode() {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, ocrKey(), QStringLiteral("ExportMode"), 0);
}

}  // namespace

void loadOcrOptions(OcrOptions& options) {
  options.exportFolder = Registry::GetStringDefault(
      HKEY_CURRENT_USER, ocrKey(), QStringLiteral("ExportLocation"), FileOperations::GetTempDir());
  options.exportToFile = exportMode() == 1;
  // The question branch does not touch exportToFile, so the value read just above survives this
  // call.
  setOcrState(options, true, false, false, 0);
  options.ok = false;
}

void setOcrState(OcrOptions& options, bool scanSession, bool multiSelection, bool selection,
                 int ocrState) {
  if (scanSession) {
    options.layout = OcrDialogLayout::Question;
    options.createSearchIndex = true;
    options.dontAsk = false;
    options.templatesEnabled = true;
  } else {
    options.layout = OcrDialogLayout::Manual;
    options.templatesEnabled = true;
    // The manual layout reads ExportMode again, so a change to the box that was not saved is lost
    // here.
    options.exportToFile = exportMode() == 1;
    // Several documents take precedence over ocrState. For a single document with a state other
    // than 0, 1 or 2 this stays empty, and the previous caption is kept.
    QString what;
    if (multiSelection) {
      what = Lanuage::GetText(889, QStringLiteral("Multiple documents"));
    } else if (ocrState == 1) {
      what = Lanuage::GetText(890, QStringLiteral("Applied"));
    } else if (ocrState == 0 || ocrState == 2) {
      what = Lanuage::GetText(891, QStringLiteral("Not applied"));
    }
    if (!what.isEmpty()) {
      options.manualCaption = Lanuage::FormatText(
          Lanuage::GetText(888, QStringLiteral("Text recognition: (%s)")), {what});
    }
    // With several documents the templates stay enabled whatever the state. A single one loses
    // them in state 2 or with a marked selection.
    if (!multiSelection) options.templatesEnabled = ocrState != 2 && !selection;
    options.unprocessedOnly = multiSelection;
    options.unprocessedOnlyEnabled = multiSelection;
  }
  options.ok = false;
}

int ocrAfterScanValue(bool dontAsk, bool createSearchIndex) {
  // While asking stays on, the answer about the index is not remembered: both values of
  // createSearchIndex give 2.
  if (!dontAsk) return 2;
  return createSearchIndex ? 0 : 1;
}

void saveOcrOptions(const OcrOptions& options, int templateIndex, const QString& templateText) {
  const QString key = ocrKey();
  Registry::SetString(HKEY_CURRENT_USER, key, QStringLiteral("ExportLocation"),
                      options.exportFolder);
  // Entries 0 and 1 are no template files, so the name stored earlier is kept for them. Index 3
  // stores its name and a TemplateEnabled of 1.
  if (templateIndex >= 2) {
    Registry::SetString(HKEY_CURRENT_USER, key, QStringLiteral("Template"), templateText);
  }
  Registry::SetDWORD(HKEY_CURRENT_USER, key, QStringLiteral("TemplateEnabled"),
                     std::min(templateIndex, 1));
  Registry::SetDWORD(HKEY_CURRENT_USER, key, QStringLiteral("ExportMode"),
                     options.exportToFile ? 1 : 0);
}

void acceptOcrOptions(OcrOptions& options, int templateIndex, const QString& templateText) {
  saveOcrOptions(options, templateIndex, templateText);
  if (options.layout == OcrDialogLayout::Manual) {
    options.ok = true;
    return;
  }
  Registry::SetDWORD(HKEY_CURRENT_USER, ocrKey(), QStringLiteral("OcrAfterScan"),
                     ocrAfterScanValue(options.dontAsk, options.createSearchIndex));
  // In the question layout ok carries the answer itself: OK with the index box off ends as false,
  // although the settings were saved.
  options.ok = options.createSearchIndex;
}

}  // namespace capture
