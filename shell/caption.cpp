/*
 * Builds the main window's caption and the application title from the version, the mode flags and
 * the open database. SetCaption runs the steps in order and publishes the title before the
 * database name is appended, so only the window itself shows that name.
 */
#include "shell/caption.h"

#include <QWidget>

#include "capture/ocr_engine_start.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "platform/ui/message_box.h"
#include "shell/message_window.h"
#include "shell/startup/program_version.h"

namespace shell {
namespace {
// A function-local static is constructed on first use, so the title does not depend on the
// initialisation order of other globals.
QString& title() {
  static QString t;
  return t;
}
}  // namespace

QString CaptionTags(bool ecfMode, bool ocrInitialised) {
  if constexpr (ReaderEdition)
    return ecfMode ? QStringLiteral("[VIEWER] [ECF] ") : QStringLiteral("[VIEWER] ");
  QString tags;
  if (ecfMode) tags += QStringLiteral("[ECF] ");
  if (ocrInitialised) tags += QStringLiteral("[OCR] ");
  return tags;
}

QString VersionCaption(const QString& templateText, int major, int minor, int revision,
                       const QString& tags) {
  QString caption = Lanuage::FormatText(templateText, {QString::number(major),
                                                       QString::number(minor),
                                                       QString::number(revision), tags});
  // Runs on the filled text, not the template, so version 3.0.0 reads 3.0.
  return caption.replace(QStringLiteral("0.0"), QStringLiteral("0"));
}

QString CaptionWithDatabase(const QString& caption, const QString& openDatabase) {
  if (openDatabase.size() <= 4) return caption;
  QString name = FileOperations::GetFileName(openDatabase);
  // Drops a dot and a three-letter extension: Letters.dat becomes Letters.
  name.chop(4);
  return Lanuage::FormatText(QStringLiteral("%s  -  [%s]"), {caption, name});
}

void SetCaption(QWidget* mainWindow) {
  const QString templateText =
      Lanuage::GetText(662, QStringLiteral("Sortavo %s.%s.%s %sby Velmora"));
  const QString caption =
      VersionCaption(templateText, kVersionMajor, kVersionMinor, kVersionRevision,
                     CaptionTags(g_bEcfMode, g_bOcrInitialised));
  SetApplicationTitle(caption);
  const bool withDatabase = g_sOpenDatabase.size() > 4;
  // Outside command mode the flag keeps its value. The length test matches the one in
  // CaptionWithDatabase, so flag and caption agree.
  if (g_bEcfMode) g_bEcfDatabaseLoaded = withDatabase;
  // Without a window, the title and the flag have still been updated.
  if (mainWindow) mainWindow->setWindowTitle(CaptionWithDatabase(caption, g_sOpenDatabase));
}

QString ApplicationTitle() { return title(); }

void SetApplicationTitle(const QString& t) {
  title() = t;
  ui::SetApplicationTitle(t);
  SetMessageWindowTitle(t);
}

}  // namespace shell
