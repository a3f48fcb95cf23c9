#pragma once
// The scan dialog and the capture part joined to the main window: scanning
// (command 11) and import (command 29) store through the window's picture
// store, show through its viewer and file into its current folder.

#include <functional>
#include <memory>

class dlgNewPic;
class frmMain;
class frmOcr;

namespace capture {
class MainCapture;
}

namespace shell {

// Fills the dialog's hooks, makes the capture part over it and registers
// its commands with the window's dispatcher. `ocr` gives the recognition
// form for the after-scan question and the queue (null: none).
std::unique_ptr<capture::MainCapture> WireCapture(frmMain& main, dlgNewPic& dialog,
                                                  std::function<frmOcr*()> ocr);

}  // namespace shell
