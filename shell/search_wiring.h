#pragma once
// The search joined to the main window: command id 9 (miSearch, the tool
// bar button, Ctrl+F) runs the search command, the folder pop-up's
// piSearch runs it over the folder under the mouse, and the command server
// gets its search commands.

#include <functional>

class frmMain;
class dlgSearch;

namespace shell {

// `dialog` gives the search dialog, loaded when it is not.
void WireSearch(frmMain& main, std::function<dlgSearch*()> dialog);

}  // namespace shell
