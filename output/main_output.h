#pragma once
// The main window's output part: the print command frmMain.PrintDocuments.
// It prints the marked region of the working image, the focused document,
// every selected document, the current page of a multipage document, all
// its pages, or the page of a search hit; each page is a print job of its
// own through a CPrinter session (mode 1 when the setting PrintMode is 1,
// else mode 2). Every page goes through the viewer's scratch image lUndo.
// User-interface thread only.

#include <QPointer>
#include <QString>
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
}

namespace output {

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
};

class MainOutput {
 public:
  MainOutput(viewer::MainViewer& viewer, OutputHooks hooks);
  ~MainOutput();

  // frmMain.PrintDocuments: bSelection prints the marked region; nPage of 1
  // or more the current page of the multipage view, else all pages (or a
  // search hit's page).
  void PrintDocuments(bool bSelection, std::int16_t nPage);

  OutputHooks hooks;

 private:
  // The red log line and the warning of a failure that ends the command.
  void reportFailure(int number, const QString& description);

  viewer::MainViewer& viewer_;
};

// The mode of the setting PrintMode: 1 the printer-object mode, any other
// value (missing: 0, written) the device-context mode.
std::int32_t ReadPrintMode();

}  // namespace output
