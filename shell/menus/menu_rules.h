#pragma once
// The main window's menu tree as data: every menu, item, separator and
// pop-up entry with its caption text and the rule that decides whether
// SetMenus shows it. Plain values, so the rules can be checked for every
// combination of command mode, reader edition and admin mode.

#include <QString>
#include <span>
#include <utility>
#include <vector>

namespace shell {

enum class MenuKind {
  Menu,       // a menu of the menu bar
  Container,  // a hidden menu whose items pop up
  Submenu,    // a menu inside a pop-up
  Item,
  Separator,
};

// When SetMenus shows an entry. E = command mode, R = reader edition,
// A = the admin-mode argument.
enum class MenuRule {
  Kept,    // not touched
  Always,  // made visible on every call
  NotE,
  NotR,
  NotRorE,  // not (R or E)
  NotR_A,   // not R and A
  NotE_A,   // not E and A
  A,
  NotRorE_A,  // not (R or E) and A
  PostIt,     // the value just given to piPostIt
  Recent,     // SetupMRU decides
};

// Which step of SetMenus sets the caption: 1 and 3 the main menus, 5 the
// pop-up entries; 0 for none (separators, containers, the undo item, the
// merge item and the recent and zoom entries, set elsewhere).
struct MenuEntry {
  const char* name;
  const char* parent;  // nullptr for the menu bar's menus and the containers
  MenuKind kind;
  int textId;  // 0: no text of its own
  const char* defaultText;
  MenuRule rule;
  int captionStep;
};

// Every entry in the order of the menus as the window shows them.
std::span<const MenuEntry> MenuEntries();
// The entry of that name, or nullptr.
const MenuEntry* FindMenuEntry(const QString& name);

struct MenuFlags {
  bool ecfMode = false;
  bool reader = false;
  bool admin = true;
};

// The Visible value that step 6 of SetMenus gives each entry it touches, in
// table order; kept and recent entries are not listed. In the reader the
// editing, capture and recognition entries of the pop-ups are always hidden.
std::vector<std::pair<QString, bool>> MenuVisibility(const MenuFlags& flags);

// The pop-up entries the reader always hides.
std::span<const char* const> ReaderHiddenPopupEntries();

}  // namespace shell
