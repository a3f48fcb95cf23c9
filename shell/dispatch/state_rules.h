#pragma once
// The rules of frmMain.SetState as a plain function: from what the window
// shows and holds now to the Enabled and Visible values of the menu items,
// toolbar buttons and the image-edit band, in the order they are applied.

#include <QString>
#include <optional>
#include <vector>

namespace shell {

struct StateInputs {
  bool readOnly = false;       // g_bReadOnlyDatabase or the reader edition
  bool open = false;           // the open main database's file exists
  bool noSubDatabase = true;   // no sub database open, or read-only
  bool image = false;          // the page control on show holds an image
  bool region = false;         // ... and has a selection region
  bool several = false;        // lvMultiSelection
  bool listItem = false;       // the active list has a selected item
  bool treeNode = false;       // the tree has a selected node
  bool treeFocus = false;      // m_bTreeHasFocus after the focus step
  bool active = false;         // the active list or the viewport is the active control
  bool listActive = false;     // ... and it is the active list
  bool rootSelected = false;   // the tree is active with its root (key "FK0") selected
  int count = 0;               // items of the active list
  bool listsShown = false;     // a list's own Visible flag, or the window hidden
  bool commandMode = false;    // g_bEcfMode
  bool readerEdition = false;  // the reader build
};

struct StateAssignment {
  enum Target {
    MenuItem,        // `name`
    Button,          // the button with Tag `tag` on toolbar `toolbar`
    ToolbarButtons,  // every button of toolbar `toolbar`
    Band,            // band `toolbar` of the band bar
  };
  enum Property { Enabled, Visible };
  Target target;
  QString name;
  int tag = 0;
  int toolbar = 0;
  Property property = Enabled;
  bool value = false;
};

// Every assignment in rule order. In command mode miExit keeps the state
// the client gave it, so rule 11 leaves it out.
std::vector<StateAssignment> ComputeState(const StateInputs& in);

// The last value assigned to a menu item's property, if any.
std::optional<bool> AssignedItem(const std::vector<StateAssignment>& result, const QString& name,
                                 StateAssignment::Property property = StateAssignment::Enabled);
// The last Enabled value assigned to the button of `tag` on `toolbar`.
std::optional<bool> AssignedButton(const std::vector<StateAssignment>& result, int tag,
                                   int toolbar);

}  // namespace shell
