#pragma once
// The numbered commands of the main window (ActionId) and where each menu,
// pop-up and zoom item, toolbar Tag and answer button leads.

#include <QString>
#include <cstdint>
#include <optional>

namespace shell {

// Command ids: 1 to 34 are commands, 100 and 101 answer a waiting external
// request; every other value has no command.
enum ActionId : std::int16_t {
  kActionOcr = 1,
  kActionPrint = 2,
  kActionMail = 3,
  kActionExport = 4,
  kActionSettings = 5,
  kActionMove = 6,
  kActionProperties = 7,
  kActionDelete = 8,
  kActionSearch = 9,
  kActionNewFolder = 10,
  kActionScan = 11,
  kActionInvert = 12,
  kActionDespeckle = 13,
  kActionSharpen = 14,
  kActionRotate = 15,
  kActionCopy = 16,
  kActionCrop = 17,
  kActionZoomSelection = 18,
  kActionPrevious = 19,
  kActionNext = 20,
  kActionFirst = 21,
  kActionLast = 22,
  kActionHelpFile = 23,
  kActionAbout = 24,
  kActionOcrSelection = 25,
  kActionPrintSelection = 26,
  kActionCopySelection = 27,
  kActionMailSelection = 28,
  kActionImport = 29,
  kActionZoomIn = 30,
  kActionZoomOut = 31,
  kActionFitPage = 32,
  kActionFitWidth = 33,
  kActionMemo = 34,
  kActionAnswer1 = 100,
  kActionAnswer2 = 101,
};

// True for the ids that have a command.
bool IsCommandId(int id);

// Whether the command, or the item run by its own name, is going to write
// the archive: the dispatcher runs it as a write (dao::LockWaitForWrite), so
// that another program's hold is waited for as long as a write waits, its
// first reads included. Properties and New folder store at their dialog's
// OK, which waits so itself.
bool WritesArchive(int id);
bool ItemWritesArchive(const QString& itemName);

// Whether the command, or the item run by its own name, reads or writes the
// archive: the dispatcher runs it as one window action (User::WindowTask),
// which meets another program's hold once and tells the user once. The
// zoom, help, About and answer commands do not.
bool TouchesArchive(int id);
bool ItemTouchesArchive(const QString& itemName);

// Short description of a command, for log lines ("new scan session").
QString CommandName(int id);

// A Tag as the toolbar clicks pass it: a whole decimal number within 16 bits
// gives that id; anything else gives no command.
std::optional<std::int16_t> ActionIdFromTag(const QString& tag);

// What a menu or pop-up item does when it is clicked.
struct ItemCommand {
  enum Kind {
    Id,           // frmMain.Action with `id`
    Operation,    // the operation registered under the item's own name
    FolderPopup,  // the folder pop-up protocol, then `id` (0: nothing more)
    Nothing,      // a click does nothing
  };
  Kind kind = Operation;
  std::int16_t id = 0;
};

// The command of a main-menu or pop-up item by its name. Items not listed
// (and the recent and zoom entries, which have their own signals) reach an
// operation of their own name.
ItemCommand CommandOfItem(const QString& itemName);

}  // namespace shell
