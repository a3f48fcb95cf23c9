/*
 * Turns Qt keys into the key numbers of the rules and decides from them, the modifiers and a
 * KeyState what a key press does. Nothing here touches a widget or a global: the caller supplies
 * the state and carries out the returned effect. The rules are tried from top to bottom and the
 * first match wins, so their order is part of the behaviour.
 */
#include "shell/keys/key_rules.h"

#include <QKeyEvent>

namespace shell {

int VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;  // same numbers
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return KEY_F1 + (qtKey - Qt::Key_F1);
  // Keypad digits get a range of their own: 5 on the keypad gives 96 + 5 = 101, on the main row
  // its character code 53.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return keypad ? 96 + (qtKey - Qt::Key_0) : qtKey;
  switch (qtKey) {
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; both give one code, so the focus moves in the same
    // direction with or without Shift.
    case Qt::Key_Backtab:
      return KEY_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return KEY_RETURN;
    case Qt::Key_Space:
      return KEY_SPACE;
    case Qt::Key_PageUp:
      return KEY_PAGEUP;
    case Qt::Key_PageDown:
      return KEY_PAGEDOWN;
    case Qt::Key_Left:
      return KEY_LEFT;
    case Qt::Key_Up:
      return KEY_UP;
    case Qt::Key_Right:
      return KEY_RIGHT;
    case Qt::Key_Down:
      return KEY_DOWN;
    case Qt::Key_Delete:
      return KEY_DELETE;
    case Qt::Key_Plus:
      return keypad ? KEY_ADD : KEY_OEM_PLUS;
    case Qt::Key_Equal:
      // Lets Ctrl and this key zoom in without Shift. The 0 for the keypad means no code, and the
      // caller passes such a key on.
      return keypad ? 0 : KEY_OEM_PLUS;  // the key that holds "+"
    case Qt::Key_Minus:
      return keypad ? KEY_SUBTRACT : KEY_OEM_MINUS;
    case Qt::Key_Underscore:
      return KEY_OEM_MINUS;
    default:
      return 0;
  }
}

int VirtualKeyCode(const QKeyEvent& event) {
  return VirtualKeyCode(event.key(), event.modifiers());
}

int ShiftState(Qt::KeyboardModifiers modifiers) {
  return (modifiers.testFlag(Qt::ShiftModifier) ? SHIFT_MASK : 0) |
         (modifiers.testFlag(Qt::ControlModifier) ? CTRL_MASK : 0) |
         (modifiers.testFlag(Qt::AltModifier) ? ALT_MASK : 0);
}

ActiveControl TabTarget(ActiveControl active) {
  switch (active) {
    case ActiveControl::None:
      return ActiveControl::ActiveList;
    case ActiveControl::ActiveList:
      return ActiveControl::Container;
    case ActiveControl::Viewport:
      return ActiveControl::Tree;
    case ActiveControl::Tree:
      return ActiveControl::ActiveList;
    // Container and Other name themselves: the container keeps the focus, and Other has no widget
    // to move to.
    default:
      return active;
  }
}

KeyDecision DecideKey(int key, int shift, const KeyState& s) {
  KeyDecision d;
  if (s.busy || !s.databaseExists) return d;
  const bool ctrl = (shift & CTRL_MASK) != 0;
  const bool shiftKey = (shift & SHIFT_MASK) != 0;
  // The two values are independent: `effect` names what to run, `consumed` makes the caller set
  // its key code to 0.
  auto decide = [&d](KeyEffect effect, bool consumed) {
    d.effect = effect;
    d.consumed = consumed;
    return d;
  };

  if (key == KEY_TAB) return decide(KeyEffect::FocusCycle, false);

  if (s.editingAllowed) {
    // Ctrl is excluded so that Ctrl with keypad plus or minus falls through to the zoom rules;
    // likewise Ctrl+Shift+O passes the OCR rule and reaches DisplayContent.
    if (key == KEY_ADD && !ctrl) return decide(KeyEffect::DocNrsUp, true);
    if (key == KEY_SUBTRACT && !ctrl) return decide(KeyEffect::DocNrsDown, true);
    if (key == KEY_A && ctrl) return decide(KeyEffect::SelectAll, false);
    if (key == KEY_Z && ctrl) return decide(KeyEffect::None, true);  // no undo by key
    if (key == KEY_O && ctrl && !shiftKey) return decide(KeyEffect::OcrDocuments, true);
    if (key == KEY_SPACE) return decide(KeyEffect::StartScanSession, true);
    if (key == KEY_DELETE) return decide(KeyEffect::DeleteSelection, true);
  }

  if (!s.ecfMode) {
    if (key == KEY_F1) return decide(KeyEffect::ShowHelp, false);
    if (key == KEY_E && ctrl) return decide(KeyEffect::EditProperties, true);
    if (key == KEY_F && ctrl) return decide(KeyEffect::SearchDocuments, true);
    if (key == KEY_P && ctrl) return decide(KeyEffect::PrintDocuments, true);
    if (key == KEY_RETURN) {
      const bool opens =
          s.active == ActiveControl::ActiveList && !s.multiSelection && !s.selectedIsPicture;
      // Return is settled here even when nothing opens, as with several items selected; having no
      // effect, it stays with the widget.
      return decide(opens ? KeyEffect::OpenListItem : KeyEffect::None, false);
    }
    if (key == KEY_O && ctrl && shiftKey) return decide(KeyEffect::DisplayContent, true);
  }

  if (!s.viewportVisible) return d;
  if (ctrl) {
    if (key == KEY_OEM_PLUS || key == KEY_ADD) return decide(KeyEffect::ZoomIn, false);
    if (key == KEY_OEM_MINUS || key == KEY_SUBTRACT) return decide(KeyEffect::ZoomOut, false);
    // Other Ctrl combinations stop here, so Ctrl+Down does not scroll.
    return d;
  }
  if (s.active != ActiveControl::Viewport) return d;
  auto scroll = [&](int bar, bool page, bool forward) {
    d.effect = KeyEffect::Scroll;
    d.bar = bar;
    d.page = page;
    d.forward = forward;
    return d;
  };
  switch (key) {
    // Without a visible vertical bar the page keys move bar 0 instead: Page Down becomes scroll(0,
    // true, true). The arrow keys keep their own bar regardless.
    case KEY_PAGEUP:
      return s.verticalBarVisible ? scroll(1, true, false) : scroll(0, true, false);
    case KEY_PAGEDOWN:
      return s.verticalBarVisible ? scroll(1, true, true) : scroll(0, true, true);
    case KEY_UP:
      return scroll(1, false, false);
    case KEY_DOWN:
      return scroll(1, false, true);
    case KEY_LEFT:
      return scroll(0, false, false);
    case KEY_RIGHT:
      return scroll(0, false, true);
    default:
      return d;
  }
}

}  // namespace shell
