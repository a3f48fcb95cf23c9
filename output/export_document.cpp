// frmMain.ExportDocument and frmMain.WriteExportPropertiesFile.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <array>

#include "foundations/custom_date.h"
#include "foundations/field_labels.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/resource_texts.h"
#include "foundations/user_utilities.h"
#include "output/export_names.h"
#include "output/export_writer.h"
#include "output/main_export.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/imaging_control.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/multipage_writer.h"
#include "platform/imaging/publish_batch.h"
#include "viewer/main_viewer.h"

namespace output {
namespace {

void warnNotSaved(const QString& file) {
  User::ShowWarning(QStringLiteral("Error saving file '") + file + QStringLiteral("'"));
}

// A picture another program holds: logged here, told by the command once.
void logHeld(const QString& file) {
  User::WriteLog(QStringLiteral("Error saving image ") + file +
                     QStringLiteral(": another program holds its sub database."),
                 true, LOG_ERROR);
}

}  // namespace

// On success `sFilename` is changed to the name really published, which can differ from the one
// asked for; on failure it stays as it was.
bool MainExport::exportStoredFile(std::int32_t nId, QString& sFilename) {
  if (!hooks.openDocument) return false;
  // The bytes go to a private folder beside the target first and are
  // published from there without replacing: never half a file under the
  // final name.
  const QString folder = FileOperations::GetParentDir(sFilename);
  // mkdtemp writes the chosen name over the six X in this buffer and creates the folder with
  // access for its owner only. It fails when the parent folder does not exist.
  QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.export.XXXXXX"));
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  const QString privateDir = QFile::decodeName(pattern);
  QString written = privateDir + QLatin1Char('/') + FileOperations::GetFileName(sFilename);
  bool ok = false;
  try {
    // The hook's answer alone is not enough: the file must exist and lie directly in the private
    // folder, because whatever `written` names is published next.
    ok = hooks.openDocument(nId, written) && QFileInfo(written).isFile() &&
         QFileInfo(written).absolutePath() == privateDir;
  } catch (...) {
    // Swallowed here so that the private folder is still removed below.
    ok = false;
  }
  QString published;
  if (ok) {
    published = imaging::PublishWithoutReplacing(
        written, freeName(folder + QLatin1Char('/') + FileOperations::GetFileName(written)));
  }
  // Comes after publishing, since the file lies in this folder until then; after a failure it
  // takes away whatever the hook had begun.
  QDir(privateDir).removeRecursively();
  if (published.isEmpty()) return false;
  sFilename = published;
  return true;
}

// Drops the outcome, so a caller sees only the possibly changed name; the failures themselves go
// to the log and the warnings. TEMPLATE1 is looked up in the database.
void MainExport::ExportDocument(std::int32_t nId, QString& sFilename, int nMode) {
  exportDocument(nId, sFilename, nMode);
}

// Exports one document by its kind. A stored file is opened through the hook and copied, in mode 1
// only. A picture is first tried as a copy of its stored bytes; if that is not possible, it is
// loaded into the viewer and written from there. Held means that another program has the sub
// database, which is logged but not shown here, unlike the other load failures. A standard
// exception ends as NotWritten.
MainExport::ExportOutcome MainExport::exportDocument(std::int32_t nId, QString& sFilename,
                                                     int nMode, const QString* knownTemplate) {
  // Turns null if the window is destroyed while events run below, hence the tests before each use.
  QPointer<QWidget> owner = window();
  try {
    const QString folder = FileOperations::GetParentDir(sFilename);
    // Checked before the folder is made, so a refused name leaves no new folder behind.
    if (!insideDestination(sFilename, true)) {
      refuseOutside(sFilename);
      return ExportOutcome::NotWritten;
    }
    if (!FileOperations::DirExists(folder)) {
      User::WriteLog(QStringLiteral("Create Folder: [") + folder + QStringLiteral("] "));
      FileOperations::MakePath(folder);
    }
    sweep_.Folder(folder);
    User::WriteLog(QStringLiteral("Save: [") + sFilename + QStringLiteral("]"));
    if (nMode < 1 || nMode > 3) {
      User::WriteLog(QStringLiteral("This document was not succesfully saved! [Cancelled]"), false,
                     LOG_ERROR);
      if (owner) owner->unsetCursor();
      return ExportOutcome::NotWritten;
    }

    // The kind decides, never the load's answer: a stored file whose sub
    // database is missing must not write whatever lMain still holds.
    dao::Database* db = database();
    // Caught at the end of this method, where it is logged and becomes NotWritten.
    if (db == nullptr) throw std::runtime_error("No database is open.");
    QString template1;
    // A null pointer means that the value is not known yet. An empty string is a known value and
    // makes the document a picture.
    if (knownTemplate != nullptr) {
      template1 = *knownTemplate;
    } else {
      dao::Recordset rs =
          db->openRecordset(QStringLiteral("SELECT TEMPLATE1 FROM FOLDERS WHERE ID = ?"), {nId});
      if (rs.eof()) {
        User::WriteLog(QStringLiteral("Error saving image ") + sFilename +
                           QStringLiteral(", it was not loaded from sub database."),
                       true, LOG_ERROR);
        warnNotSaved(sFilename);
        return ExportOutcome::NotLoaded;
      }
      template1 = User::NullToString(rs.value(QStringLiteral("TEMPLATE1")));
    }
    // Goes by the first two letters, in capitals: an empty value, "MP" or "MC12" is a picture,
    // while "PDF" or "mp" is a stored file.
    const bool storedFile = !template1.isEmpty() && !template1.startsWith(QLatin1String("MP")) &&
                            !template1.startsWith(QLatin1String("MC"));

    if (!storedFile) {
      // A value ends the export, as Written or as Held; without one the picture has to be loaded.
      if (const std::optional<ExportOutcome> copied = exportStoredBytes(nId, sFilename, nMode))
        return *copied;
    }
    bool loaded = false;
    if (!storedFile) {
      // From here the viewer loads the document itself, so the note of one exported without
      // loading no longer holds.
      copiedNotLoaded_ = 0;
      QuietDebugWindow quiet;
      viewer_.LoadPicture(0);  // nothing of an earlier document is left to write
      loaded = viewer_.LoadPicture(nId);
      if (!loaded && viewer_.LastLoadHeld()) {
        logHeld(sFilename);
        return ExportOutcome::Held;
      }
    }
    if (storedFile) {
      // A stored file is copied as it is and cannot become a page of a TIFF, so modes 2 and 3 are
      // turned down.
      if (nMode != 1) {
        User::WriteLog(QStringLiteral("Error saving image ") + sFilename +
                           QStringLiteral(", it was not loaded from sub database."),
                       true, LOG_ERROR);
        warnNotSaved(sFilename);
        return ExportOutcome::NotLoaded;
      }
      // Opening a held sub database for the bytes would wait again and
      // report it as missing.
      if (heldNow(nId)) {
        logHeld(sFilename);
        return ExportOutcome::Held;
      }
      User::WriteLog(QStringLiteral("Export document"));
      if (exportStoredFile(nId, sFilename)) return ExportOutcome::Written;
      // Asked a second time because another program may have taken the sub database since the
      // first check; that should count as Held and not as a failed save.
      if (heldNow(nId)) {
        logHeld(sFilename);
        return ExportOutcome::Held;
      }
      User::WriteLog(QStringLiteral("Error saving image ") + sFilename +
                     QStringLiteral(", it was not loaded from sub database."));
      warnNotSaved(sFilename);
      return ExportOutcome::NotWritten;
    }
    if (!loaded) {
      User::WriteLog(QStringLiteral("Error saving image ") + sFilename +
                         QStringLiteral(", it was not loaded from sub database."),
                     true, LOG_ERROR);
      warnNotSaved(sFilename);
      return ExportOutcome::NotLoaded;
    }

    QCoreApplication::processEvents();
    // Fetched after the events have run, and the handle is tested again, because those events may
    // have changed what the viewer holds.
    imaging::ImagingControl* lMain = viewer_.lMain;
    imaging::ImagingControl* lUndo = viewer_.lUndo;
    if (lMain == nullptr || lMain->ImgHandle() == 0 || sFilename.isEmpty()) {
      User::WriteLog(QStringLiteral(" Error saving image ") + sFilename +
                         QStringLiteral(", invalid filename or document contains no data."),
                     true, LOG_ERROR);
      User::ShowWarning(QStringLiteral("Error saving file '") + sFilename +
                        QStringLiteral("'. Image is corrupt."));
      return ExportOutcome::NotLoaded;
    }

    if (nMode != 1) lMain->setImgRaiseErrors(false);
    // The page is written from lUndo, which serves as the work image here until ClearUndo below.
    lUndo->setImgHandle(lMain->ImgHandle());
    const int result = WriteExportPage(*lUndo, sFilename, nMode, tiff_, later_.get());
    QCoreApplication::processEvents();
    // Only a result above 0 is an error number; 0 and anything below count as written.
    if (result > 0) ReportExportSaveFailure(sFilename, result);
    viewer_.ClearUndo();
    return result > 0 ? ExportOutcome::NotWritten : ExportOutcome::Written;
  } catch (const std::exception& e) {
    // Logged without a warning box; the cursor is reset because the normal end was not reached.
    User::WriteLog(QStringLiteral("This document was not saved because of the following error: ") +
                   QString::fromUtf8(e.what()) + QStringLiteral(" (0)"));
    if (owner) owner->unsetCursor();
  }
  return ExportOutcome::NotWritten;
}

// Writes the picture from its stored bytes without loading it into the viewer. No value means that
// this way is closed, be it for want of a hook, of readable bytes or of a form that can be copied,
// and the caller then loads the picture instead.
std::optional<MainExport::ExportOutcome> MainExport::exportStoredBytes(std::int32_t nId,
                                                                        QString& sFilename,
                                                                        int nMode) {
  QByteArray bytes;
  try {
    if (!hooks.storedPicture) return std::nullopt;
    if (!hooks.storedPicture(nId, bytes)) {
      // Held: the load would only wait for it again.
      if (heldNow(nId)) {
        logHeld(sFilename);
        return ExportOutcome::Held;
      }
      return std::nullopt;
    }
  } catch (const std::exception&) {
    return std::nullopt;  // the load reports what is wrong with the row
  }
  if (!WriteStoredExportPage(bytes, sFilename, nMode, tiff_, later_.get())) return std::nullopt;
  QCoreApplication::processEvents();
  viewer_.ClearUndo();
  // The viewer still shows what it had before, so the id is noted for a document that was written
  // but not loaded.
  copiedNotLoaded_ = nId;
  return ExportOutcome::Written;
}

QString MainExport::FinishMultipage() {
  if (!tiff_) return QString();
  // Moved out first, so the member is empty whatever publishing does, and a second call returns an
  // empty string.
  std::unique_ptr<imaging::MultipageTiffWriter> writer = std::move(tiff_);
  const QString published = writer->Publish();
  // A writer without pages has nothing to publish; that is no error and is not logged.
  if (published.isEmpty() && writer->PagesWritten() > 0) {
    User::WriteLog(QStringLiteral("An error occured while writing file."), true, LOG_ERROR);
  }
  return published;
}

// Returns the name of the text file, or an empty string when none was written. The name can also
// be one that appears only later, when the batch publishes its files.
QString MainExport::WriteExportPropertiesFile(const QString& sDate, const QString& sName,
                                              const QString& sWord1, const QString& sWord2,
                                              const QString& sWord3, const QString& sWord4,
                                              const QString& sWord5, const QString& sNotes,
                                              const QString& sPostal, const QString& sFilename) {
  ExportLabels labels;
  std::array<QString, 6> words;
  User::GetSearchDescriptionLabels(window(), labels.name, words, labels.postal, labels.notes,
                                   false);
  // The call fills six words but the properties file has room for five; the sixth is left out.
  for (size_t i = 0; i < 5; ++i) labels.words[i] = words[i];
  labels.date = Lanuage::GetText(611, QStringLiteral("Date"));
  const ExportProperties fields{
      sDate, sName, {sWord1, sWord2, sWord3, sWord4, sWord5}, sNotes, sPostal};
  // For "scan.tif" the wanted name is "scan.txt", which freeName may change or, by returning
  // nothing, refuse.
  const QString target = freeName(ReplaceExtension(sFilename, QStringLiteral(".txt")));
  if (target.isEmpty() || !insideDestination(target, true)) {
    if (!target.isEmpty()) refuseOutside(target);
    return QString();
  }
  const QByteArray bytes =
      PropertiesFileBytes(labels, fields, CustomDate::FormatDisplayDate(sDate));
  QString written;
  // Without a batch, or when the batch does not take the file, it is written at once.
  if (later_ && later_->Add(target, bytes)) {
    // Published with the batch's other files; the name is promised.
    written = target;
    laterProperties_.insert(target);
  } else {
    written = imaging::WriteNewFile(target, bytes);
  }
  if (written.isEmpty())
    User::WriteLog(QStringLiteral("An error occured while writing file: ") + target, true,
                   LOG_ERROR);
  return written;
}

}  // namespace output
