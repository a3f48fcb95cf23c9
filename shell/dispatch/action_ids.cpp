/*
 * Maps clicks on menu and pop-up items to numbered commands, and sorts commands and items by
 * whether they read or write the archive. An item name goes through CommandOfItem, which looks it
 * up in a hash built from kItems and yields a fixed id, the folder pop-up protocol, nothing, or
 * the operation of that name; ItemTouchesArchive builds its answer on that result. Toolbar Tags
 * take another path: ActionIdFromTag parses the number, and IsCommandId tells whether it has a
 * command. Names for the log are indexed by id, so kNames and the ActionId values must change
 * together.
 */
#include "shell/dispatch/action_ids.h"

#include <QHash>
#include <QStringList>

namespace shell {
namespace {

struct Entry {
  const char* item;
  ItemCommand command;
};

using K = ItemCommand;

// Items that lead to a fixed id, do nothing, or run the folder pop-up's
// protocol first. Every other item runs the operation of its own name.
const Entry kItems[] = {
    // Main menu.
    {"miStart", {K::Id, kActionScan}},
    {"miImport", {K::Id, kActionImport}},
    {"miSearch", {K::Id, kActionSearch}},
    {"miOcr", {K::Id, kActionOcr}},
    {"miCreateFolder", {K::Id, kActionNewFolder}},
    {"miMail", {K::Id, kActionMail}},
    {"miPrint", {K::Id, kActionPrint}},
    {"miSettings", {K::Id, kActionSettings}},
    {"miMailSel", {K::Id, kActionMailSelection}},
    {"miPrintSel", {K::Id, kActionPrintSelection}},
    {"miOcrSel", {K::Id, kActionOcrSelection}},
    {"miZoomSel", {K::Id, kActionZoomSelection}},
    {"miCrop", {K::Id, kActionCrop}},
    {"miCopySel", {K::Id, kActionCopySelection}},
    {"miMove", {K::Id, kActionMove}},
    {"miSave", {K::Id, kActionExport}},
    {"miDelete", {K::Id, kActionDelete}},
    {"miEdit", {K::Id, kActionProperties}},
    {"mi180", {K::Id, kActionRotate}},
    {"miInvert", {K::Id, kActionInvert}},
    {"miDespeckle", {K::Id, kActionDespeckle}},
    {"miSharpen", {K::Id, kActionSharpen}},
    {"miCopy", {K::Id, kActionCopy}},
    {"miFirst", {K::Id, kActionFirst}},
    {"miPrevious", {K::Id, kActionPrevious}},
    {"miNext", {K::Id, kActionNext}},
    {"miLast", {K::Id, kActionLast}},
    // Undo stays unoffered: its click does nothing.
    {"miUndo", {K::Nothing, 0}},
    // Document list pop-up.
    {"piPrint", {K::Id, kActionPrint}},
    {"piOcr", {K::Id, kActionOcr}},
    {"piMove", {K::Id, kActionMove}},
    {"piDelete", {K::Id, kActionDelete}},
    {"piProperties", {K::Id, kActionProperties}},
    // Folder tree pop-up: each item opens the folder under the mouse first.
    {"piOpenFolder", {K::FolderPopup, 0}},
    {"piSearch", {K::FolderPopup, 0}},
    {"piNewFolder", {K::FolderPopup, kActionNewFolder}},
    {"piMoveFolder", {K::FolderPopup, kActionMove}},
    {"piDeleteFolder", {K::FolderPopup, kActionDelete}},
    {"piFolderProperties", {K::FolderPopup, kActionProperties}},
    // Viewer pop-up.
    {"piZoom", {K::Id, kActionZoomSelection}},
    {"piMailSel", {K::Id, kActionMailSelection}},
    {"piCopySel", {K::Id, kActionCopySelection}},
    {"piOcrSel", {K::Id, kActionOcrSelection}},
    {"piCrop", {K::Id, kActionCrop}},
    {"piDespeckleSel", {K::Id, kActionDespeckle}},
    {"piSharpenSel", {K::Id, kActionSharpen}},
    {"piInvertSel", {K::Id, kActionInvert}},
    {"piRotate", {K::Id, kActionRotate}},
    {"piDespeckle", {K::Id, kActionDespeckle}},
    {"piSharpen", {K::Id, kActionSharpen}},
    {"piInvert", {K::Id, kActionInvert}},
    {"piDocProperties", {K::Id, kActionProperties}},
};

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. C++ guards the first build of a local static against concurrent callers.
const QHash<QString, ItemCommand>& itemTable() {
  static const QHash<QString, ItemCommand> table = [] {
    QHash<QString, ItemCommand> t;
    // Rows go in by order, and QHash::insert replaces an existing key, so of two rows with the
    // same name the later one would win.
    for (const Entry& e : kItems) t.insert(QString::fromLatin1(e.item), e.command);
    return t;
  }();
  return table;
}

// Indexed directly by command id: the empty entry 0 keeps the numbering aligned, so id 8 reads
// "delete". An id added after kActionMemo needs its text here before the range in CommandName is
// widened, or the lookup would run past the end.
const char* const kNames[] = {
    "",
    "text recognition",
    "print",
    "mail",
    "export",
    "settings",
    "move",
    "properties",
    "delete",
    "search",
    "new folder",
    "new scan session",
    "invert",
    "despeckle",
    "sharpen",
    "rotate",
    "copy as a new document",
    "replace the page by the selection",
    "zoom to the selection",
    "previous",
    "next",
    "first",
    "last",
    "help file",
    "About box",
    "text recognition of the selection",
    "print the selection",
    "copy the selection",
    "mail the selection",
    "import files",
    "zoom in",
    "zoom out",
    "fit page",
    "fit width",
    "memo",
};

}  // namespace

bool IsCommandId(int id) {
  return (id >= kActionOcr && id <= kActionMemo) || id == kActionAnswer1 || id == kActionAnswer2;
}

// Ids not listed answer false, so a new command that writes has to be added here. TouchesArchive
// asks this function first and then needs no entry of its own.
bool WritesArchive(int id) {
  switch (id) {
    case kActionOcr:
    case kActionMove:
    case kActionDelete:
    case kActionScan:
    case kActionCopy:
    case kActionOcrSelection:
    case kActionCopySelection:
    case kActionImport:
      return true;
    default:
      return false;
  }
}

// Works by exclusion: a command counts as touching the archive unless it is listed below.
// kActionPrint falls to the default and gives true, while 0 or 35 gives false because it has no
// command.
bool TouchesArchive(int id) {
  if (WritesArchive(id)) return true;
  switch (id) {
    case kActionZoomSelection:
    case kActionHelpFile:
    case kActionAbout:
    case kActionZoomIn:
    case kActionZoomOut:
    case kActionFitPage:
    case kActionFitWidth:
    case kActionAnswer1:
    case kActionAnswer2:
      return false;
    default:
      return IsCommandId(id);
  }
}

bool ItemTouchesArchive(const QString& itemName) {
  const ItemCommand command = CommandOfItem(itemName);
  switch (command.kind) {
    case ItemCommand::Id:
      return TouchesArchive(command.id);
    case ItemCommand::Nothing:
      return false;
    // Answered without asking TouchesArchive, because piOpenFolder and piSearch carry id 0, which
    // would give false.
    case ItemCommand::FolderPopup:
      return true;  // it opens the folder first
    case ItemCommand::Operation:
      break;
  }
  // The items that work on the window or the help alone.
  static const QStringList kApart = {QStringLiteral("miExit"), QStringLiteral("miInfo"),
                                     QStringLiteral("miDisplayHelp"), QStringLiteral("miUpdate")};
  // An unlisted name counts as touching the archive, so a new item that works on the window alone
  // must be added to kApart.
  return !kApart.contains(itemName);
}

// Covers items run by their own name. An item with a fixed id, such as miDelete, gives false here;
// its answer comes from WritesArchive with that id.
bool ItemWritesArchive(const QString& itemName) {
  // Merge and split; a page's deletion; the recognition of the shown page.
  return itemName == QLatin1String("miMerge") || itemName == QLatin1String("piDeletePage") ||
         itemName == QLatin1String("piApplyOcr");
}

// The range check guards the array index; an id without a command gives a null string.
QString CommandName(int id) {
  if (id >= kActionOcr && id <= kActionMemo) return QString::fromLatin1(kNames[id]);
  if (id == kActionAnswer1 || id == kActionAnswer2) return QStringLiteral("answer");
  return {};
}

// Surrounding blanks are dropped before parsing. " 8 " gives 8, "8a" and an empty Tag fail to
// parse, and "40000" parses but exceeds 32767, so it is refused rather than wrapped by the cast. A
// number such as 50 passes, though it has no command.
std::optional<std::int16_t> ActionIdFromTag(const QString& tag) {
  bool ok = false;
  const int value = tag.trimmed().toInt(&ok);
  if (!ok || value < -32768 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

ItemCommand CommandOfItem(const QString& itemName) {
  // The fallback is a default ItemCommand, whose kind is Operation; the match is case-sensitive.
  return itemTable().value(itemName, ItemCommand{});
}

}  // namespace shell
