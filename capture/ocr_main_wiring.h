#pragma once
// Fills the hooks of frmOcr's driver and of the recognition commands from
// the main window's parts: the viewer (the working image, the strip and its
// current page), the folder lists (selection, keys, focus flags) and the
// few values the main window keeps itself. The main window calls it once,
// after it made the parts, frmOcr and the commands.

#include <QPointer>
#include <functional>

class QWidget;
class frmOcr;

namespace folders {
class MainFolders;
}
namespace imaging {
class ImageHolder;
}
namespace viewer {
class MainViewer;
}

namespace capture {

class OcrCommands;

struct OcrMainParts {
  QWidget* mainWindow = nullptr;
  viewer::MainViewer* viewer = nullptr;
  folders::MainFolders* folders = nullptr;
  std::function<void(bool)> setShowErrors;      // frmMain.m_bShowErrors
  std::function<void()> setState;               // frmMain.SetState
  std::function<imaging::ImageHolder*()> lEcf;  // frmMain.lEcf, the server's hidden image
};

void WireOcr(frmOcr& form, OcrCommands& commands, const OcrMainParts& parts);

}  // namespace capture
