#pragma once
// The main window's keyboard shortcuts as a table: window-system key codes
// (the virtual-key numbers the handler was written for) and a shift state
// (1 Shift, 2 Ctrl, 4 Alt) in, one effect and whether the key is consumed
// out. The first matching rule wins.

#include <Qt>
#include <cstdint>

class QKeyEvent;

namespace shell {

// Key codes used by the rules.
enum KeyCode : int {
  KEY_TAB = 9,
  KEY_RETURN = 13,
  KEY_SPACE = 32,
  KEY_PAGEUP = 33,
  KEY_PAGEDOWN = 34,
  KEY_LEFT = 37,
  KEY_UP = 38,
  KEY_RIGHT = 39,
  KEY_DOWN = 40,
  KEY_DELETE = 46,
  KEY_A = 65,
  KEY_E = 69,
  KEY_F = 70,
  KEY_O = 79,
  KEY_P = 80,
  KEY_Z = 90,
  KEY_ADD = 107,
  KEY_SUBTRACT = 109,
  KEY_F1 = 112,
  KEY_OEM_PLUS = 187,
  KEY_OEM_MINUS = 189,
};
enum ShiftBits : int { SHIFT_MASK = 1, CTRL_MASK = 2, ALT_MASK = 4 };

// The code of a Qt key: letters, digits, F keys, arrows and page keys as
// themselves; + and - of the keypad (keypad modifier) as 107 and 109, of the
// main keyboard as 187 and 189; 0 for a key without a code.
int VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
int VirtualKeyCode(const QKeyEvent& event);
int ShiftState(Qt::KeyboardModifiers modifiers);

enum class ActiveControl { None, ActiveList, Container, Viewport, Tree, Other };

struct KeyState {
  bool busy = false;            // g_bOccupied
  bool databaseExists = false;  // the open main database's file exists
  bool editingAllowed = false;  // not read-only, not the reader, not command mode
  bool ecfMode = false;
  bool viewportVisible = false;
  ActiveControl active = ActiveControl::None;
  bool verticalBarVisible = false;
  // For Enter: several list items selected; the selected item a picture.
  bool multiSelection = false;
  bool selectedIsPicture = false;
};

enum class KeyEffect {
  None,
  FocusCycle,  // Tab
  DocNrsUp,    // lvChangeAllDocNrs(+1)
  DocNrsDown,  // lvChangeAllDocNrs(-1)
  SelectAll,
  OcrDocuments,
  StartScanSession,
  DeleteSelection,
  ShowHelp,
  EditProperties,
  SearchDocuments,
  PrintDocuments,
  OpenListItem,  // the active list's double click
  DisplayContent,
  ZoomIn,   // Action 30
  ZoomOut,  // Action 31
  Scroll,
};

struct KeyDecision {
  KeyEffect effect = KeyEffect::None;
  bool consumed = false;
  // Scroll only: bar 1 vertical, 0 horizontal; a page or a line; towards the
  // end (down, right) or the start.
  int bar = 0;
  bool page = false;
  bool forward = false;
};

KeyDecision DecideKey(int keyCode, int shift, const KeyState& state);

// The Tab cycle: where the focus goes from the active control.
ActiveControl TabTarget(ActiveControl active);

}  // namespace shell
