#pragma once
// What the scan, import, recognition, print and export commands reach of
// the main window and of the start-up's dialogs, handed over once both
// exist. A hook that is absent, or a dialog that has gone, makes the
// command that needs it answer ECF_ERR_BUSY instead of running.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;
class dlgNewPic;
class frmOcr;

namespace capture {
class MainCapture;
}
namespace imaging {
class ImageHolder;
}

namespace ECF {

struct CommandServices {
  std::function<QWidget*()> mainWindow;
  // frmMain.SetOccupied and frmMain.SetState.
  std::function<void(bool occupied, bool setFocus)> setOccupied;
  std::function<void()> setState;
  // frmMain.GetParent and frmMain.FoldersLoad.
  std::function<std::int32_t()> getParent;
  std::function<void(std::int32_t folder, std::int32_t select, bool switchTab, bool reloadParent)>
      foldersLoad;
  // frmMain.FolderNodeStands without its box: false when the folder is gone,
  // the window then showing the nearest folder above it that stands.
  std::function<bool(std::int32_t folder)> folderStands;
  // The scan dialog, the capture part and the recognition form.
  std::function<dlgNewPic*()> newPic;
  std::function<capture::MainCapture*()> capture;
  std::function<frmOcr*()> ocr;
  // frmMain.OpenDocument: a stored file's bytes written to the path, which
  // receives the name used.
  std::function<bool(std::int32_t id, QString& path)> openDocument;
  // frmMain.FilePrint with the default printer: the copies chosen; nothing,
  // or an exception, when cancelled.
  std::function<std::optional<std::int16_t>()> filePrint;
};

void SetCommandServices(CommandServices services);
CommandServices& Services();

// frmMain.lEcf (the host's EcfImage): the hidden image the commands load
// pages into, so that the viewer and the lists stay as they are.
imaging::ImageHolder& HiddenImage();

// The busy state with focus for the lifetime of the object, released on
// every road out of a command.
class OccupiedScope {
 public:
  explicit OccupiedScope(bool releaseFocus = true);
  ~OccupiedScope();
  OccupiedScope(const OccupiedScope&) = delete;
  OccupiedScope& operator=(const OccupiedScope&) = delete;

 private:
  bool releaseFocus_;
};

// Registers the operations of these commands with the dispatcher.
void InstallCaptureAndOutputCommands();

}  // namespace ECF
