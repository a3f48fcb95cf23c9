#pragma once
// The output part joined to the main window: the print command prints from
// the window's viewer and active list through the window's print dialog
// (FilePrint), and reaches it from command ids 2 and 26, the viewer's
// selection pop-up (piPrintSel) and the page pop-up (piPrintDoc2); the mail
// command mails through the picture store's OpenDocument and trov5wui, from
// command ids 3 and 28 (miMail, miMailSel, piMailSel and the band bar) and
// the pop-up items piMail and piMailDoc.

#include <functional>
#include <memory>

class frmMain;

namespace imaging {
class ImageHolder;
}
namespace output {
class MainOutput;
}

namespace shell {

// Makes the output part and registers its commands with the window's
// dispatcher. `ocrImage` gives the recognition form's scratch image (null:
// none yet).
std::unique_ptr<output::MainOutput> WireOutput(frmMain& main,
                                               std::function<imaging::ImageHolder*()> ocrImage);

}  // namespace shell
