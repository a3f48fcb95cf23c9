// frmMain.ExportToMultipageTiff: the pages of several selected documents
// into one TIFF file.
#include <QCoreApplication>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QWidget>
#include <stdexcept>

#include "database/document_pages.h"
#include "database/file_db.h"
#include "folders/item_keys.h"
#include "foundations/file_operations.h"
#include "foundations/frm_progress.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_dialogs.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/user_utilities.h"
#include "output/export_names.h"
#include "output/main_export.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/imaging_control.h"
#include "platform/imaging/multipage_writer.h"
#include "platform/ui/message_box.h"
#include "viewer/main_viewer.h"
#include "viewer/picture_reads.h"

namespace output {
namespace {

// The answer kept for the run: Ask puts the question for each coloured page, while All and None
// settle it for the pages that follow.
enum class Conversion { Ask, All, None };

// A failure with the number the cleanup logs.
struct TiffFailure : std::runtime_error {
  // The text is kept as UTF-8, which the handlers read back with fromUtf8. Number 0 ends the run
  // without a log line.
  TiffFailure(int n, const QString& text) : std::runtime_error(text.toStdString()), number(n) {}
  int number;
};

// Step 1, the page list: the selected items in list order, a multipage
// document by its pages. Empty, after message 817, when anything but
// pictures and multipage documents is selected or the pages cannot be read.
std::vector<std::int32_t> collectPages(const std::vector<ExportListEntry>& selected,
                                       dao::Database* db, QWidget* owner) {
  std::vector<std::int32_t> pages;
  for (const ExportListEntry& entry : selected) {
    if (folders::IsPictureKey(entry.key)) {
      // A single picture is one page, so the item's own id is the page id.
      pages.push_back(entry.id);
    } else if (folders::IsMultipageKey(entry.key) && db != nullptr) {
      try {
        for (const std::int32_t page : archive::DocumentPageIds(*db, entry.id, true))
          pages.push_back(page);
      } catch (const std::exception& e) {
        // Only logged, without message 817. The pages gathered so far are dropped as well, so that
        // no file is made from part of the selection.
        User::WriteLog(QStringLiteral("Error: ") + QString::fromUtf8(e.what()), true, LOG_ERROR);
        return {};
      }
    } else {
      // A multipage document also ends up here when no database is open, since its pages cannot be
      // looked up.
      ui::MsgBox(Lanuage::GetText(
                     817, QStringLiteral("Only image files can be saved to a multipage tiff file. "
                                         "To deselect incompatible documents (such as text files, "
                                         "word documents etc) and folders, you can use the <ctrl> "
                                         "key while clicking on them.")),
                 QMessageBox::Warning, QMessageBox::Ok,
                 Lanuage::GetText(818, QStringLiteral("Export...")), QMessageBox::Ok, owner);
      return {};
    }
  }
  return pages;
}

// Step 2: question 819, answered with Yes.
bool confirmed(QWidget* owner) {
  return ui::MsgBox(Lanuage::GetText(
                        819, QStringLiteral(
                                 "Export all the selected images to a single multipage tiff file?")),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                    Lanuage::GetText(818, QStringLiteral("Export...")), QMessageBox::Yes,
                    owner) == QMessageBox::Yes;
}

// Steps 3 to 5: the file chosen in the save dialog, with ".tif"; `extend`
// when the pages go after those of the existing file. A cancelled dialog
// throws database::FileDialogCancel, Cancel on question 1151 a TiffFailure
// without a number.
QString chooseFile(const ExportHooks& hooks, QWidget* owner, bool& extend) {
  ExportHooks::SaveDialog dialog;
  dialog.InitDir = g_sLastExportLocation;
  dialog.DialogTitle = Lanuage::GetText(820, QStringLiteral("Enter filename..."));
  dialog.CancelError = true;
  dialog.DefaultExt = QStringLiteral(".tif");
  dialog.Filter = Lanuage::GetText(821, QStringLiteral("TIFF (*.tif)|*.tif"));
  dialog.Flags = 2129924;
  // Without a save dialog there is no name to write to, which is treated like a cancelled dialog.
  if (!hooks.showSave) throw database::FileDialogCancel();
  QString file = hooks.showSave(dialog);
  if (file.isEmpty()) throw database::FileDialogCancel();
  // Remembered at once, so the next dialog starts in this folder even if the question below is
  // cancelled.
  g_sLastExportLocation = FileOperations::GetParentDir(file);

  // 5 before 4: the question is about the name that will be written.
  if (FileOperations::GetExtension(file) != dialog.DefaultExt.toLower())
    file += dialog.DefaultExt;
  // The name ends in .tif by now: a chosen "scan.tiff" has become "scan.tiff.tif", and that is the
  // file looked for.
  extend = false;
  if (FileOperations::FileExists(file)) {
    const QMessageBox::StandardButton answer = ui::MsgBox(
        Lanuage::FormatText(
            Lanuage::GetText(1151, QStringLiteral("The file '%s' already exists. Do you want to "
                                                  "add the documents to the existing file?")),
            {FileOperations::GetFileName(file)}) +
            QLatin1Char('\n'),
        QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        Lanuage::GetText(1152, QStringLiteral("Exporting...")), QMessageBox::NoButton, owner);
    // Yes adds to the existing file, No moves to an unused name and leaves that file alone, and
    // Cancel ends the run quietly through number 0.
    if (answer == QMessageBox::Cancel) throw TiffFailure(0, QString());
    if (answer == QMessageBox::Yes)
      extend = true;
    else
      file = FileOperations::UniqueFileName(file);
  }
  // The dialog's empty name was dealt with above, so this can only come from UniqueFileName
  // finding no name.
  if (file.isEmpty()) throw TiffFailure(75, QStringLiteral("Path/File access error"));
  return file;
}

// Steps 7.2 and 7.3: whether a page of `bits` is converted to black and
// white, asking by question 1153 while the choice says so.
bool convertPage(std::int32_t id, int bits, Conversion& choice, dao::Database* db,
                 QWidget* owner) {
  // A page with one bit per pixel is black and white already and never brings up the question.
  if (bits == 1) return false;
  // Once the choice is All or None, neither the database nor the user is asked again.
  if (choice != Conversion::Ask) return choice == Conversion::All;
  QString name;
  if (db != nullptr) {
    dao::Recordset rs =
        db->openRecordset(QStringLiteral("SELECT NAME FROM FOLDERS WHERE ID = ?"), {id});
    // The name serves the question only; if the row is gone, the question appears with an empty
    // name.
    if (!rs.eof()) name = User::NullToString(rs.value(QStringLiteral("NAME")));
  }
  auto question = std::make_unique<dlgHalftoneMsg>();
  question->SetQuestion(Lanuage::FormatText(
      Lanuage::GetText(1153, QStringLiteral("The document '%s' is a colored image. Exporting "
                                            "colored images into a multipage tiff file can "
                                            "cause very large files.%n%nDo you want to "
                                            "convert this image into a black and white "
                                            "image?")),
      {name}));
  question->ShowModal(owner);
  const int answer = question->Answer();
  question.reset();
  // Answer 0 converts this page alone and 1 this page and all later ones; 3 keeps the colours from
  // here on, and any other answer keeps them for this page only.
  if (answer == 1) choice = Conversion::All;
  if (answer == 3) choice = Conversion::None;
  return answer == 0 || answer == 1;
}

// Steps 7.4 and 7.5: the page copied into the scratch image, converted when
// asked, appended and released; the append's result.
int appendPage(imaging::MultipageTiffWriter& writer, imaging::ImageHolder& lOcr,
               imaging::ImagingControl& lMain, bool convert, int format) {
  lOcr.setImgHandle(lMain.ImgHandle());
  // If the reduction fails, the page is still exported, but in colour: the format goes back to the
  // one for coloured pages, and the image is taken from lMain again, because the attempt may have
  // altered the scratch image.
  if (convert && lOcr.ImgReduceColours(1, 0) != 0) {
    User::WriteLog(QStringLiteral("Unable to decrease color depth!"), true, LOG_ERROR);
    format = 87;
    lOcr.setImgHandle(lMain.ImgHandle());
  }
  // The bits are read after the conversion, so they describe the image as it is now and not the
  // page as it was loaded.
  const int result = writer.Append(lOcr, format, lOcr.ImgBits(), 2);
  lOcr.setImgHandle(0);
  return result;
}

}  // namespace

// Collects the pages, asks for consent and a file name, then loads page after page into the viewer
// and appends each to a writer. The target file appears or changes only when the writer publishes
// at the end, so a failure on the way leaves an existing file as it was. The early returns come
// before the progress window is shown and so need no cleanup; later ends, by success or by
// exception, go through the steps after the handlers.
void MainExport::ExportToMultipageTiff() {
  QPointer<QWidget> owner = window();
  dao::Database* db = database();
  // 1.
  std::vector<std::int32_t> pages = collectPages(
      SelectedListEntries(hooks.activeList ? hooks.activeList() : nullptr), db, owner.data());
  // 2.
  if (pages.empty() || !confirmed(owner.data())) return;

  frmProgress& progress = Progress();
  // Dialogs and events run below and may destroy the window, so it is tested before each use.
  QPointer<frmProgress> progressWindow = &progress;
  // A sub database another program holds is waited for once in the run.
  viewer::PictureReads reads(viewer_);
  // Puts the former pointer back on every way out, exceptions included. Declared after `reads`, it
  // is destroyed first, so reads_ never points to an object that is gone.
  const QScopedValueRollback<viewer::PictureReads*> readsInProgress(reads_, &reads);
  std::int32_t heldId = 0;
  try {
    // 3 to 5.
    bool extend = false;
    const QString file = chooseFile(hooks, owner.data(), extend);
    // The entries may have gone while the file was chosen.
    if (!EntriesStand(hooks, SelectedListEntries(hooks.activeList ? hooks.activeList() : nullptr)))
      return;
    // 6.
    showTiffProgress(file, std::int32_t(pages.size()), owner.data());
    imaging::ImagingControl* lMain = viewer_.lMain;
    lMain->setImgRaiseErrors(false);

    // Forgets the folders cleaned by earlier exports, so that this one is searched again.
    sweep_.Reset();
    sweep_.Folder(FileOperations::GetParentDir(file));
    imaging::MultipageTiffWriter writer(file);
    if (!writer.Open(extend)) throw TiffFailure(75, QStringLiteral("Path/File access error"));
    imaging::ImageHolder ownOcr;
    imaging::ImageHolder* lOcr = hooks.ocrImage ? hooks.ocrImage() : nullptr;
    // The program's own scratch image is preferred; the local one stands in when there is none and
    // lives as long as the writing does.
    if (lOcr == nullptr) lOcr = &ownOcr;

    // 7.
    const std::int32_t count = std::int32_t(pages.size());
    Conversion choice = Conversion::Ask;
    for (std::int32_t i = 1; i <= count; ++i) {
      const std::int32_t id = pages[size_t(i - 1)];
      // Empties the viewer first, so that a failed load cannot leave the previous page to be
      // appended a second time.
      viewer_.LoadPicture(0);
      if (!viewer_.LoadPicture(id)) {
        // A page that fails for another reason is left out and the run goes on. A held sub
        // database ends the loop, because the file would lack pages that do exist.
        if (!reads.held()) continue;
        heldId = id;
        break;
      }
      const int bits = lMain->ImgBits();
      const bool convert = convertPage(id, bits, choice, db, owner.data());
      // Pages that are black and white, from the start or after conversion, go in with 29 and
      // coloured ones with 87; appendPage returns to 87 if the conversion fails.
      const int format = bits == 1 || convert ? 29 : 87;
      // The page may have gone while the question was up.
      if (lMain->ImgHandle() == 0) continue;
      const int result = appendPage(writer, *lOcr, *lMain, convert, format);
      if (progressWindow) {
        // A copy is handed over, so the loop counter stays as it is whatever the call does with
        // its argument.
        std::int32_t value = i;
        progressWindow->SetProgress(0, value, count);
      }
      // A page that could not be appended is logged and the next one follows; the closing log line
      // gives the writer's own page count.
      if (result > 0) User::WriteLog(QStringLiteral("Unable to append to tif..."), true, LOG_ERROR);
    }

    if (heldId != 0) {
      // The pages could not all be read now: none are written, and a file
      // the pages were to be added to stays as it was.
      writer.Discard();
      // Number 0 keeps this out of the error log; heldId makes the last step below tell the user.
      throw TiffFailure(0, QString());
    }
    // 8.
    const std::int32_t written = writer.PagesWritten();
    QString published = file;
    // If not a single page was written, nothing is published, and the log line reports 0 pages
    // under the chosen name.
    if (written > 0) {
      // Only a file the user agreed to extend is replaced. Publish returns the name it used, and
      // that name is logged.
      published = extend ? writer.PublishReplacing() : writer.Publish();
      if (published.isEmpty()) throw TiffFailure(75, QStringLiteral("Path/File access error"));
    }
    User::WriteLog(QString::number(written) + QStringLiteral(" Pages have been save to ") +
                   published);
    if (progressWindow) progressWindow->hide();
  } catch (const database::FileDialogCancel& e) {
    User::WriteLog(QStringLiteral("Error: ") + QString::fromUtf8(e.what()) + QStringLiteral(" (") +
                       QString::number(e.number()) + QStringLiteral(")"),
                   true, LOG_ERROR);
  } catch (const TiffFailure& e) {
    if (e.number != 0)
      User::WriteLog(QStringLiteral("Error: ") + QString::fromUtf8(e.what()) +
                         QStringLiteral(" (") + QString::number(e.number) + QStringLiteral(")"),
                     true, LOG_ERROR);
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("Error: ") + QString::fromUtf8(e.what()) + QStringLiteral(" (0)"),
                   true, LOG_ERROR);
  }
  // 9.
  if (progressWindow) progressWindow->hide();
  // From here the viewer, hidden during the run, is emptied and shown again and the occupied state
  // ends, after a failure just as after a success.
  viewer_.LoadPicture(0);
  viewer_.ShowViewer(true);
  if (hooks.setOccupied) hooks.setOccupied(false, true);
  // Focus goes back only to a window that still exists and can take it.
  if (owner && owner->isEnabled() && owner->isVisible()) owner->setFocus();
  // Comes last, when the window is usable again.
  if (heldId != 0) tellHeld(heldId);
}

// Marks the program as occupied and hides the viewer, since pages pass through it during the run;
// the end of ExportToMultipageTiff undoes both.
void MainExport::showTiffProgress(const QString& file, std::int32_t count, QWidget* owner) {
  if (hooks.setOccupied) hooks.setOccupied(true, true);
  viewer_.ShowViewer(false);
  frmProgress& progress = Progress();
  progress.SetState(true, false);
  progress.SetCaption(
      0, Lanuage::FormatText(Lanuage::GetText(822, QStringLiteral("Generating file%n%s")),
                             {FileOperations::GetFileName(file)}));
  std::int32_t zero = 0;
  progress.SetProgress(0, zero, count);
  progress.SetGeometry(owner);
  progress.show();
  // Lets the progress window paint itself before the first page is loaded, as the page loop runs
  // no events of its own.
  QCoreApplication::processEvents();
}

}  // namespace output
