#pragma once
// The main window's output part: the print command frmMain.PrintDocuments
// and the mail command frmMain.MailDocuments. Printing prints the marked region of the working image, the focused document,
// every selected document, the current page of a multipage document, all
// its pages, or the page of a search hit; each page is a print job of its
// own through a CPrinter session (mode 1 when the setting PrintMode is 1,
// else mode 2). Every page goes through the viewer's scratch image lUndo.
// Mailing writes one file per document into a folder of that mail's own
// and hands them to the mail program through trov5wui (mail_library.h).
// User-interface thread only.
//
// A document whose sub database another program holds is waited for once
// per command (viewer::PictureReads); the command stops there: a mail is
// not sent and its files go, the files a print to file wrote for that
// document go, and the user is told why.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace folders {
class ListRow;
class ListView;
}  // namespace folders
class QWidget;

namespace dao {
class Database;
}
namespace imaging {
class ImageHolder;
}
namespace print {
class PrinterObject;
}
namespace viewer {
class MainViewer;
class PictureReads;
}

namespace output {

class MailLibrary;
struct MailItem;

struct OutputHooks {
  std::function<QWidget*()> mainWindow;
  std::function<folders::ListView*()> activeList;      // lvActiveRef
  std::function<folders::ListView*()> searchList;      // lvSearchResults
  std::function<dao::Database*()> mainDatabase;  // the open main database
  // frmOcr.lOcr, the second scratch image; absent: one of this part's own.
  std::function<imaging::ImageHolder*()> ocrImage;
  std::function<void(bool occupied, bool setFocus)> setOccupied;
  // The main window's print dialog (FilePrint with PrinterDefault): the
  // copies chosen; nothing, or an exception, when cancelled or failed.
  std::function<std::optional<std::int16_t>()> filePrint;
  // The printer of mode 1; absent: the process's printer object.
  print::PrinterObject* printerObject = nullptr;
  // frmMain.OpenDocument: writes stored file id to the path, which receives
  // the final name; true when the file exists afterwards.
  std::function<bool(std::int32_t id, QString& path)> openDocument;
  // Whether row id's picture cannot be read now because another program
  // holds its file (looked up, not read; within the command's one wait).
  // Absent: never.
  std::function<bool(std::int32_t id)> pictureHeld;
  // trov5wui's mail functions; absent: the process's binding.
  MailLibrary* mailLibrary = nullptr;
  // Whether the entries keyed so in the list on show still are the
  // documents they show; when not, the user was told and the list shows
  // what is there now, and nothing is done. Absent: they stand.
  std::function<bool(const QStringList& keys)> entriesStand;
};

class MainOutput {
 public:
  MainOutput(viewer::MainViewer& viewer, OutputHooks hooks);
  ~MainOutput();

  // frmMain.PrintDocuments: bSelection prints the marked region; nPage of 1
  // or more the current page of the multipage view, else all pages (or a
  // search hit's page).
  void PrintDocuments(bool bSelection, std::int16_t nPage);

  // frmMain.MailDocuments: mails the selected documents, or with
  // bCurrentPage in the multipage view the current page; bSelection mails
  // the marked region of the working image.
  void MailDocuments(bool bSelection, bool bCurrentPage);
  // frmMain.ComposeMailAttachment: writes the file of one list item into
  // `folder`; nPage of 1 or more is that page of a multipage document. The
  // file's path, or "" when none was written. Throws nothing.
  QString ComposeMailAttachment(const MailItem* item, bool bSelection, bool bCompress,
                                int nPage, const QString& folder);

  OutputHooks hooks;

 private:
  // The image steps of a picture or page already in lMain.
  QString composeImage(const QString& baseName, bool bSelection, bool bCompress, int nPage);
  QString composeMultipage(const MailItem& item, bool bCompress, const QString& folder);
  // Reduces lUndo to 150 dpi when it is finer, logging the factor.
  void reduceForMail();

  // The red log line and the warning of a failure that ends the command.
  void reportFailure(int number, const QString& description);

  // Whether row id's picture is held (the hook); counts it for the
  // command's reads when it is.
  bool heldNow(std::int32_t id);

  viewer::MainViewer& viewer_;
  // The reads of the command in progress; null outside one.
  viewer::PictureReads* reads_ = nullptr;
};

// The mode of the setting PrintMode: 1 the printer-object mode, any other
// value (missing: 0, written) the device-context mode.
std::int32_t ReadPrintMode();

// The setting CompressMail: 1 reduces mailed images to 150 dpi; missing: 1,
// written.
std::int32_t ReadCompressMail();

}  // namespace output
