#pragma once
// What the command server needs of the main window, handed over by the
// window when it is made. A hook that is absent does nothing (or answers
// the neutral value), so the server runs without a window in tests.

#include <QString>
#include <cstdint>
#include <functional>

namespace imaging {
class ImagingControl;
}

namespace ECF {

struct Host {
  // frmAbout: shown modally by ECF_CMD_ABOUT, hidden by the next command.
  std::function<void()> ShowAbout;
  std::function<void()> HideAbout;
  // The main window's state.
  std::function<void()> Minimize;
  std::function<bool()> Activate;  // restored, raised, activated; true when active
  std::function<bool()> IsVisible;
  std::function<bool(bool)> SetVisible;  // true when the window is now as asked
  std::function<void(std::int16_t)> ShowControls;
  std::function<void(int, const QString&, const QString&)> SetButtonText;
  std::function<void(bool)> SetWaitState;
  std::function<void(bool)> EnableExit;  // miExit
  // Closes the window by code, runs the shut-down and ends the program.
  std::function<void()> Quit;
  // dlgSettings.SetDB / SetNewDB: true when the database is open.
  std::function<bool(const QString&)> SetDB;
  std::function<bool(const QString&)> SetNewDB;
  // Brings g_bEcfDatabaseLoaded up to date (the caption update).
  std::function<void()> RefreshDatabaseLoaded;
  // Folder tree: the folder shown, a path's id (-1: missing).
  std::function<std::int32_t()> GetParent;
  std::function<std::int32_t(const QString&)> VirtualPathId;
  // OPENVPATH: opens the folder a path names (the main program makes every
  // missing folder first; the reader opens existing folders only). The
  // result code; id receives the folder the server now works in (left as
  // it was when the path names none).
  std::function<std::int16_t(const QString& path, std::int32_t& id)> OpenVirtualPath;
  // lEcf: the hidden imaging control the server loads, prints and exports
  // pages with, so that the viewer is left alone; null without a window.
  std::function<imaging::ImagingControl*()> EcfImage;
  // Recognition state of a row: 0 not yet, 1 recognised, 2 no such row, a
  // stored file or not recognisable.
  std::function<int(std::int32_t)> OcrState;
  // A failed command's box (OK only, the program's title).
  std::function<void(const QString&)> ErrorBox;
  // 1 in the main program, 2 in the reader.
  std::int16_t accessType = 1;
  // The reader serves no main-only command.
  bool reader = false;
};

// The window's hooks; replaced as a whole.
void SetHost(Host host);
Host& CurrentHost();

}  // namespace ECF
