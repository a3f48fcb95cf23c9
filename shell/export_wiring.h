#pragma once
// The export part joined to the main window: it exports from the window's
// viewer and active list, picks folders with the folder picker and names a
// multipage TIFF in the window's FilePrint save dialog, and is reached from
// command id 4 and the pop-up items piExport and piExport2.

#include <memory>

class frmMain;

namespace output {
class MainExport;
}

namespace shell {

std::unique_ptr<output::MainExport> WireExport(frmMain& main);

}  // namespace shell
