/*
 * Checks the shortcut rules without opening a window: key codes, shift bits and hand-built states
 * go in, and the returned values are compared with tables. The first test covers the step from Qt
 * keys to codes, the next gives such codes to DecideKey, and the last follows the focus from
 * control to control. States are built on one another from a fully usable one, so two rows for the
 * same key show which condition changes the outcome. The tests share no state.
 */
#include "shell/keys/key_rules.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// Some codes must be reached from two Qt keys, because Qt reports the shifted character: Shift
// turns minus into Key_Underscore and Tab into Key_Backtab, yet the results stay 189 and 9. The
// keypad modifier separates 107 from 187 for the same Key_Plus. Escape stands for the keys without
// a code and gives 0.
TEST(KeyCodes, QtKeysMapToTheHandlersCodes) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    int code;
  } cases[] = {
      {Qt::Key_Plus, Qt::KeypadModifier, 107}, {Qt::Key_Minus, Qt::KeypadModifier, 109},
      {Qt::Key_Plus, Qt::NoModifier, 187},     {Qt::Key_Equal, Qt::NoModifier, 187},
      {Qt::Key_Minus, Qt::NoModifier, 189},    {Qt::Key_Underscore, Qt::ShiftModifier, 189},
      {Qt::Key_Return, Qt::NoModifier, 13},    {Qt::Key_Enter, Qt::KeypadModifier, 13},
      {Qt::Key_Tab, Qt::NoModifier, 9},        {Qt::Key_Backtab, Qt::ShiftModifier, 9},
      {Qt::Key_F1, Qt::NoModifier, 112},       {Qt::Key_A, Qt::ControlModifier, 65},
      {Qt::Key_Z, Qt::ControlModifier, 90},    {Qt::Key_PageUp, Qt::NoModifier, 33},
      {Qt::Key_Right, Qt::NoModifier, 39},     {Qt::Key_Delete, Qt::NoModifier, 46},
      {Qt::Key_Space, Qt::NoModifier, 32},     {Qt::Key_Escape, Qt::NoModifier, 0},
  };
  for (const auto& c : cases) {
    // Qt numbers its non-character keys from 0x01000000 up, so a failing key is easier to find in
    // hexadecimal.
    EXPECT_EQ(VirtualKeyCode(c.key, c.modifiers), c.code) << std::hex << c.key;
  }
  // The bits add up: Shift 1 and Ctrl 2 give 3. The keypad modifier has no bit, so Alt together
  // with it stays 4.
  EXPECT_EQ(ShiftState(Qt::ShiftModifier | Qt::ControlModifier), 3);
  EXPECT_EQ(ShiftState(Qt::AltModifier | Qt::KeypadModifier), 4);
}

// The base of the other states. The fields not set here keep the defaults of KeyState: not busy,
// no command mode and no vertical bar, which is why the page keys below fall to the horizontal bar
// with it.
KeyState editable() {
  KeyState s;
  s.databaseExists = true;
  s.editingAllowed = true;
  s.viewportVisible = true;
  s.active = ActiveControl::Viewport;
  return s;
}

KeyState readOnly() {
  KeyState s = editable();
  s.editingAllowed = false;
  return s;
}

// Starts from readOnly because editingAllowed is defined to be false in command mode; setting
// ecfMode on an editable state would describe a mixture the rules are not meant for.
KeyState commandMode() {
  KeyState s = readOnly();
  s.ecfMode = true;
  return s;
}

TEST(KeyRules, EdgeList) {
  using E = KeyEffect;
  KeyState busy = editable();
  busy.busy = true;
  KeyState noDatabase = editable();
  noDatabase.databaseExists = false;
  KeyState viewportHidden = editable();
  viewportHidden.viewportVisible = false;
  // The list states start from readOnly, so the Enter rows also show that opening an item needs no
  // right to edit.
  KeyState onList = readOnly();
  onList.active = ActiveControl::ActiveList;
  // Copied only after onList has its active control, so that onPicture and twoSelected are on the
  // list too and differ from it in one flag.
  KeyState onPicture = onList;
  onPicture.selectedIsPicture = true;
  KeyState twoSelected = onList;
  twoSelected.multiSelection = true;
  KeyState onTree = editable();
  onTree.active = ActiveControl::Tree;
  KeyState verticalBar = editable();
  verticalBar.verticalBarVisible = true;

  struct Case {
    const char* what;
    KeyState state;
    // The shift state is a sum of ShiftBits. Ctrl+Shift+O passes 2 + 1 = 3 and gives
    // DisplayContent, while Ctrl+O passes 2 and gives OcrDocuments when editing is allowed.
    int key, shift;
    E effect;
    // Independent of the effect, so both are checked: Ctrl+Z is consumed without an effect when
    // editing is allowed, and Tab cycles the focus without being consumed.
    bool consumed;
  } cases[] = {
      {"busy Tab", busy, KEY_TAB, 0, E::None, false},
      {"busy Space", busy, KEY_SPACE, 0, E::None, false},
      {"no database Tab", noDatabase, KEY_TAB, 0, E::None, false},
      {"no database F1", noDatabase, KEY_F1, 0, E::None, false},
      {"Tab", editable(), KEY_TAB, 0, E::FocusCycle, false},
      {"keypad +", editable(), KEY_ADD, 0, E::DocNrsUp, true},
      {"keypad -", editable(), KEY_SUBTRACT, 0, E::DocNrsDown, true},
      {"Ctrl+keypad +", editable(), KEY_ADD, CTRL_MASK, E::ZoomIn, false},
      {"Ctrl+keypad + viewport hidden", viewportHidden, KEY_ADD, CTRL_MASK, E::None, false},
      {"Ctrl+plus", editable(), KEY_OEM_PLUS, CTRL_MASK, E::ZoomIn, false},
      {"Ctrl+minus", readOnly(), KEY_OEM_MINUS, CTRL_MASK, E::ZoomOut, false},
      {"Ctrl+A", editable(), KEY_A, CTRL_MASK, E::SelectAll, false},
      {"Ctrl+Z", editable(), KEY_Z, CTRL_MASK, E::None, true},
      {"Ctrl+O", editable(), KEY_O, CTRL_MASK, E::OcrDocuments, true},
      {"Ctrl+Shift+O", editable(), KEY_O, CTRL_MASK | SHIFT_MASK, E::DisplayContent, true},
      {"Space in the tree", onTree, KEY_SPACE, 0, E::StartScanSession, true},
      {"Alt+Space", editable(), KEY_SPACE, ALT_MASK, E::StartScanSession, true},
      {"Delete", editable(), KEY_DELETE, 0, E::DeleteSelection, true},
      {"read-only Space", readOnly(), KEY_SPACE, 0, E::None, false},
      {"read-only Delete", readOnly(), KEY_DELETE, 0, E::None, false},
      {"read-only keypad +", readOnly(), KEY_ADD, 0, E::None, false},
      {"read-only Ctrl+A", readOnly(), KEY_A, CTRL_MASK, E::None, false},
      {"read-only Ctrl+O", readOnly(), KEY_O, CTRL_MASK, E::None, false},
      {"read-only Ctrl+Z", readOnly(), KEY_Z, CTRL_MASK, E::None, false},
      {"read-only F1", readOnly(), KEY_F1, 0, E::ShowHelp, false},
      {"read-only Ctrl+E", readOnly(), KEY_E, CTRL_MASK, E::EditProperties, true},
      {"read-only Ctrl+F", readOnly(), KEY_F, CTRL_MASK, E::SearchDocuments, true},
      {"read-only Ctrl+P", readOnly(), KEY_P, CTRL_MASK, E::PrintDocuments, true},
      {"read-only Ctrl+Shift+O", readOnly(), KEY_O, CTRL_MASK | SHIFT_MASK, E::DisplayContent,
       true},
      {"Enter on a folder", onList, KEY_RETURN, 0, E::OpenListItem, false},
      {"Enter on a picture", onPicture, KEY_RETURN, 0, E::None, false},
      {"Enter with two selected", twoSelected, KEY_RETURN, 0, E::None, false},
      {"Enter in the viewport", readOnly(), KEY_RETURN, 0, E::None, false},
      {"command mode Tab", commandMode(), KEY_TAB, 0, E::FocusCycle, false},
      {"command mode F1", commandMode(), KEY_F1, 0, E::None, false},
      {"command mode Ctrl+P", commandMode(), KEY_P, CTRL_MASK, E::None, false},
      {"command mode Space", commandMode(), KEY_SPACE, 0, E::None, false},
      {"command mode zoom", commandMode(), KEY_OEM_PLUS, CTRL_MASK, E::ZoomIn, false},
      {"command mode scroll", commandMode(), KEY_DOWN, 0, E::Scroll, false},
      {"arrow outside the viewport", onTree, KEY_DOWN, 0, E::None, false},
      {"Ctrl+arrow", editable(), KEY_DOWN, CTRL_MASK, E::None, false},
  };
  for (const auto& c : cases) {
    const KeyDecision d = DecideKey(c.key, c.shift, c.state);
    EXPECT_EQ(d.effect, c.effect) << c.what;
    EXPECT_EQ(d.consumed, c.consumed) << c.what;
  }
  // Page keys page the vertical bar when it is shown, else the horizontal one.
  struct ScrollCase {
    KeyState state;
    int key;
    // The arrows name their own bar whether or not it shows: Up gives 1 on editable(), which has
    // no vertical bar, while Page Up on the same state gives 0.
    int bar;
    bool page, forward;
  } scrolls[] = {
      {verticalBar, KEY_PAGEUP, 1, true, false}, {verticalBar, KEY_PAGEDOWN, 1, true, true},
      {editable(), KEY_PAGEUP, 0, true, false},  {editable(), KEY_PAGEDOWN, 0, true, true},
      {editable(), KEY_UP, 1, false, false},     {editable(), KEY_DOWN, 1, false, true},
      {editable(), KEY_LEFT, 0, false, false},   {editable(), KEY_RIGHT, 0, false, true},
  };
  for (const auto& s : scrolls) {
    // Without modifiers throughout, because an arrow with Ctrl has no effect, as a row above
    // shows.
    const KeyDecision d = DecideKey(s.key, 0, s.state);
    EXPECT_EQ(d.effect, KeyEffect::Scroll) << s.key;
    EXPECT_EQ(d.bar, s.bar) << s.key;
    EXPECT_EQ(d.page, s.page) << s.key;
    EXPECT_EQ(d.forward, s.forward) << s.key;
  }
}

// Followed from the viewport, the steps lead to the tree, then the list, then the container. The
// container and Other map to themselves, and with no active control the walk begins at the list.
TEST(KeyRules, TabCycle) {
  using A = ActiveControl;
  const std::pair<A, A> cycle[] = {{A::None, A::ActiveList},     {A::ActiveList, A::Container},
                                   {A::Viewport, A::Tree},       {A::Tree, A::ActiveList},
                                   {A::Container, A::Container}, {A::Other, A::Other}};
  for (const auto& [from, to] : cycle) EXPECT_EQ(TabTarget(from), to);
}

}  // namespace
}  // namespace shell
