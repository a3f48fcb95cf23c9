// The import of files: the open dialog and the properties form, then each
// file stored as a document of the current folder, page by page for image
// files, whole for the rest.

#include <sys/stat.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "capture/dlg_new_pic.h"
#include "capture/frm_import.h"
#include "capture/import_left_out.h"
#include "capture/scan_names.h"
#include "database/dao_session.h"
#include "database/folder_stands.h"
#include "database/main_store.h"
#include "database/new_rows.h"
#include "foundations/c_file_dlg.h"
#include "foundations/custom_date.h"
#include "foundations/file_operations.h"
#include "foundations/format_ids.h"
#include "foundations/frm_progress.h"
#include "foundations/held_box_route.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/ecf_import_state.h"
#include "foundations/program_state/program_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/imaging/imaging_control.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/ui/message_box.h"

namespace {

constexpr char kImportFilter[] =
    "All supported files|%s*.doc;*.rtf;*.pdf;*.html;*.htm;*.txt;*.jpg;*.bmp;*.tif;*.pcx;*.iff;"
    "*.pbm;*.ppm;*.psd;*.png;*.tga|Word document (*.doc)|*.doc|Rich Text Format (*.rtf)|*.rtf|"
    "Portable Document Format (*.pdf)|*.pdf|HyperText Markup Language (*.html;*.htm)|*.html;*.htm|"
    "Text File (*.txt)|*.txt|Jpeg (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp|TIFF (*.tif)|*.tif|"
    "PCX (*.pcx)|*.pcx|IFF-ILBM (*.iff)|*.iff|Portable Greymap (*.pbm, *.ppm)|*.pbm;*.ppm|"
    "Photoshop (*.psd)|*.psd|Protable network graphics (*.png)|*.png|Targa (*.tga)|*.tga|"
    "All files (*.*)|*.*||";

void logError(const QString& description, int number) {
  User::WriteLog(
      QStringLiteral("Error: ") + description + QStringLiteral(" Code: ") + QString::number(number),
      true, LOG_ERROR);
}

// Only a regular file, named literally, is read: a folder, FIFO or device
// would block or mislead the readers, and a wildcard must not stand for
// another file.
bool importable(const QString& path) {
  if (!FileOperations::FileExists(path)) return false;
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first file's name up to its last ".".
QString nameWithoutExtension(const QString& fileName) {
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? fileName : fileName.left(dot);
}

// Where the open dialog starts: the remembered import folder while it is
// one; otherwise the home folder, since left to itself the dialog shows the
// working folder or the last one any dialog showed, such as the program's
// private temporary folder.
QString startFolder(const QString& remembered) {
  const QFileInfo folder(remembered);
  return !remembered.isEmpty() && folder.isAbsolute() && folder.isDir() ? remembered
                                                                        : QDir::homePath();
}

}  // namespace

qint32 dlgNewPic::ImportDocuments() {
  if (m_bIsLoadIng) return 0;
  // An import not made (the dialog cancelled) refused nothing.
  destinationGone_ = false;
  QWidget* main = owner();
  qint32 result = 0;
  CFileDlg dialog;
  dialog.SetCaption(Lanuage::GetText(333, QStringLiteral("Choose file(s) to import")));
  dialog.SetMultiSelect(true);
  dialog.SetDefaultExt(QString());
  dialog.SetInitialDir(startFolder(importFolder_));
  dialog.SetDialogStartupPostition(1);
  dialog.SetParentForm(isVisible() ? static_cast<QWidget*>(this) : main);
  dialog.SetFilterIndex(filterIndex_);
  dialog.SetFilter(Lanuage::FormatText(Lanuage::GetText(1140, QString::fromLatin1(kImportFilter)),
                                       {User::GetUserFormatFilter()}));
  if (dialog.ShowOpen()) {
    importFolder_ = dialog.FilePath();
    auto form = std::make_unique<frmImport>(main);
    form->cmbName->setEditText(nameWithoutExtension(dialog.FileName(1)));
    form->exec();
    if (form->m_bOk) {
      QApplication::processEvents();
      QStringList words;
      for (QComboBox* box : form->txtWord) words << box->currentText();
      words << QString() << QString() << QString();
      SetDocumentInfo(form->cmbName->currentText(), words, form->txtNotes->toPlainText(),
                      form->txtPostal->text(),
                      CustomDate::DateToYMD(form->txtDate->selectedDate()));
      ApplyScannerOptions();
      QStringList files;
      for (int i = 1; i <= dialog.FileCount(); ++i) files << dialog.FullName(i);
      result = ImportFiles(files);
    }
  }
  filterIndex_ = dialog.FilterIndex();
  return result;
}

qint32 dlgNewPic::ImportFiles(const QStringList& files) {
  User::WriteLog(QStringLiteral("File import"), true, LOG_INFO);
  QWidget* main = owner();
  if (hooks_.setOccupied) hooks_.setOccupied(true, true);
  SetInputsBusy(true);
  hide();
  frmProgress progress;
  progress.setObjectName(QStringLiteral("frmProgress"));
  progress.SetState(true, true);
  progress.SetCaption(
      0, Lanuage::GetText(976, QStringLiteral("Sortavo is loading the selected document(s). "
                                              "Please wait...")));
  std::int32_t counter = 0;
  progress.SetProgress(0, counter, 100);
  if (main) progress.SetGeometry(main);
  // The first file's work handles no event, for seconds with a large
  // picture: the box is on the screen before it starts. The wait pumps
  // events, so this dialog may be gone after it.
  const QPointer<dlgNewPic> self(this);
  progress.ShowOnScreen();
  if (!self) return 0;
  database::MainStore* store = hooks_.store ? hooks_.store() : nullptr;
  imaging::ImagingControl& control = *lMain_;
  if (hooks_.showViewer) hooks_.showViewer(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);

  const std::int32_t maximum = std::int32_t(2 * files.size());
  DAOImpl::DBClosePicbase();
  const qint32 parent = hooks_.getParent ? hooks_.getParent() : 0;
  const bool raiseBefore = control.ImgRaiseErrors();
  qint32 firstId = 0;
  const QString sessionName = DocumentName();
  const bool mayNumber = !sessionName.isEmpty() && !g_bEcfMode;
  const QString notes = DocumentNotes();
  // The files not stored and not named in a box of their own, told at the end.
  capture::LeftOutFiles leftOut;
  bool fileStored = false;
  bool fileNamed = false;
  bool diskFull = false;  // a store of the file met a full disk
  bool held = false;      // a store of the file met another program's hold
  const auto noteError = [&diskFull, &held](int number) {
    if (number == dao::err::DiskFull) diskFull = true;
    if (number == dao::err::Locked) held = true;
  };
  const auto noteHeld = [&held](const dao::DaoError& e) {
    if (e.held()) held = true;
  };
  // The folder was deleted (by another program) before a document's rows
  // were written: nothing more can go there.
  destinationGone_ = false;
  const auto noteGone = [&] {
    if (store && store->DestinationRefused()) destinationGone_ = true;
  };

  // The session name numbered after the highest number in the folder: the
  // folder is looked up once, at the first numbered file, and every
  // numbered file after it takes the next number.
  std::optional<int> lastNumber;
  auto numbered = [&](QString& name) {
    if (!lastNumber) {
      try {
        lastNumber = store ? store->DBGetHighestScanIndex(parent, sessionName) : 0;
      } catch (const dao::DaoError& e) {
        logError(QString::fromUtf8(e.what()), e.number());
        return;
      }
    }
    if (*lastNumber >= capture::kCounterMax) {
      logError(QStringLiteral("Overflow"), 6);
      return;
    }
    name = capture::importNumberedName(sessionName, *lastNumber);
    ++*lastNumber;
  };
  // One DBSavePicture; the id, or -1.
  auto save = [&](const QString& path, const QString& name, int page) -> qint32 {
    qint32 id = -1;
    try {
      if (!store) throw std::runtime_error("no picture store");
      id = store->DBSavePicture(path, name, DocumentWords(0), DocumentWords(1), DocumentWords(2),
                                DocumentWords(3), DocumentWords(4), DocumentZip(), DocumentDate(),
                                path + QStringLiteral("\r\n\r\n") + notes, false, page, -1);
    } catch (const dao::DaoError& e) {
      logError(QString::fromUtf8(e.what()), e.number());
      noteError(e.number());
      noteHeld(e);
      noteGone();
      return -1;
    } catch (const std::exception& e) {
      logError(QString::fromUtf8(e.what()), 0);
      return -1;
    }
    if (id == -1) {
      noteError(store->SaveErrorNumber());
      User::WriteLog(QStringLiteral("Document not saved"), true, LOG_ERROR);
      if (store->SaveRefusalShown()) fileNamed = true;
      return id;
    }
    fileStored = true;
    if (firstId == 0) firstId = id;
    return id;
  };

  // The pages of a multipage file become visible together: their rows are
  // written at once after the last page's picture (the pictures went
  // before them, each in its own write of its sub database). pages()
  // answers false when a page was not stored: then nothing of the file is
  // filed, and the pictures of its other pages go again.
  auto storeDocument = [&](const std::function<bool()>& pages) {
    const qint32 firstBefore = firstId;
    const qint32 ecfBefore = g_lEcfFirstImportedId;
    struct Document {
      database::MainStore* store;
      ~Document() {
        if (store) store->DropImportDocument();
      }
    } document{store};
    if (store) store->BeginImportDocument();
    if (pages() && store) {
      try {
        store->EndImportDocument();
        return;
      } catch (const dao::DaoError& e) {
        logError(QString::fromUtf8(e.what()), e.number());
        noteError(e.number());
        noteHeld(e);
        noteGone();
        User::WriteLog(QStringLiteral("Document not saved"), true, LOG_ERROR);
      }
    }
    // Nothing of the file is filed; the guard takes its pictures back.
    fileStored = false;
    firstId = firstBefore;
    g_lEcfFirstImportedId = ecfBefore;
  };

  // The image files' pages are loaded and encoded ahead while the files
  // before them are written; the store drops what is left when the import
  // ends, however it ends.
  struct Preparation {
    database::MainStore* store;
    void end() {
      if (store) store->EndImportPreparation();
      store = nullptr;
    }
    ~Preparation() { end(); }
  } preparation{store};
  if (store) {
    QStringList readable;
    for (const QString& path : files) {
      if (importable(path)) readable << path;
    }
    store->PrepareImport(readable);
  }

  for (const QString& path : files) {
    ++counter;
    QString name = sessionName;
    if (sessionName.isEmpty()) {
      const QString fileName = FileOperations::GetFileName(path);
      name = fileName.left(fileName.size() - FileOperations::GetExtension(path).size());
    }
    if (!importable(path)) {
      User::WriteLog(QStringLiteral("The file '") + path + QStringLiteral("' does not exist!"),
                     true, LOG_ERROR);
      ui::MsgBox(
          QStringLiteral("Error opening '") + path + QStringLiteral("', the file does not exist!"),
          QMessageBox::Warning, QMessageBox::Ok);
    } else {
      fileStored = false;
      fileNamed = false;
      diskFull = false;
      held = false;
      progress.SetProgress(0, counter, maximum);
      QApplication::processEvents();
      User::WriteLog(QStringLiteral("Get file information from ") + path, true, LOG_INFO);
      control.setImgRaiseErrors(false);
      int info = imaging::kImgErrFailure;
      try {
        info = control.ImgGetFileInfo(path, 0, 1);
      } catch (const imaging::ImagingError& e) {
        logError(QString::fromUtf8(e.what()), e.number());
      }
      const bool imageRoad =
          info == 0 && FileOperations::GetExtension(path).toLower() != QStringLiteral(".pdf");
      if (imageRoad) {
        control.setImgRaiseErrors(true);
        const int pages = control.ImgFilePageCount();
        User::WriteLog(QStringLiteral("Current file contains ") + QString::number(pages) +
                           QStringLiteral(" pages"),
                       true, LOG_INFO);
        if (mayNumber && files.size() > 1) numbered(name);
        if (pages > 1) {
          // A document appears whole or not at all: a page the store cannot
          // take (its header says so) refuses the file before anything of it
          // is stored, as it refuses a single page; a page that fails later
          // (its data damaged, a write refused) takes the pages stored
          // before it back.
          if (store && !store->PagesImportable(path, pages)) {
            User::WriteLog(QStringLiteral("Document not saved"), true, LOG_ERROR);
            fileNamed = true;
          } else {
            storeDocument([&] {
              for (int p = 1; p <= pages; ++p) {
                const qint32 id = save(path, name, p);
                QApplication::processEvents();
                if (id == -1) return false;
                // The pages stored so far form the document.
                if (progress.Cancelled || destinationGone_) break;
              }
              return true;
            });
          }
        } else {
          save(path, name, 0);
        }
        control.setImgRaiseErrors(false);
      } else {
        User::WriteLog(QStringLiteral("Unable to obtain file information"), true, LOG_ERROR);
        if (mayNumber) numbered(name);
        save(path, name, 0);
      }
      // A refused destination is told once, for the whole import.
      if (!fileStored && !fileNamed && !destinationGone_)
        leftOut.Add(path, diskFull ? capture::LeftOutReason::DiskFull
                          : held || User::HeldMet() ? capture::LeftOutReason::Held
                                   : capture::LeftOutReasonOf(path));
    }
    ++counter;
    progress.SetProgress(0, counter, maximum);
    if (progress.Cancelled || destinationGone_) break;
  }

  control.setImgRaiseErrors(raiseBefore);
  progress.hide();
  if (hooks_.setOccupied) hooks_.setOccupied(false, true);
  SetInputsBusy(false);
  QApplication::restoreOverrideCursor();
  // The viewer's control held the files while they were read: what it
  // shows now is the import's last page, filed or not. The boxes below are
  // answered over a viewer that shows nothing; the folder's reload then
  // shows what stands.
  if (hooks_.deInitViewer) hooks_.deInitViewer();
  if (hooks_.showViewer) hooks_.showViewer(true);
  m_bOk = false;
  // The box pumps events: nothing of the import is used after it.
  preparation.end();
  const bool gone = destinationGone_;
  leftOut.Tell();
  if (gone) {
    // What a move into a folder deleted meanwhile answers. In command mode
    // the client gets its own failure answer and no box holds the command.
    if (g_bEcfMode) {
      User::WriteLog(archive::DestinationGoneText(), true, LOG_ERROR);
    } else {
      User::ShowError(archive::DestinationGoneText(), QString(), dao::err::NoCurrentRecord);
    }
  }
  return firstId;
}
