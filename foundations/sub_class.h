#pragma once
// Window subclassing as event filters: a minimum size for the main window and
// the destination dialog, asked at every size change, and the two input locks
// that make the document lists and the folder tree deaf to input while the
// main window still handles an earlier click. Each install puts one filter of
// that window's own on it; the removal takes exactly that filter off again.
//
// Item views get their mouse input on their viewport, their keys on the view:
// a list or tree filter watches both. User-interface thread only.

#include <array>

class QAbstractItemView;
class QWidget;

// Element 0: the document lists are locked; element 1: the folder tree.
// The main window's click handlers set and clear them.
extern std::array<bool, 2> g_bInputLock;

// Holds one input lock (0 lists, 1 tree) for a scope, whatever way the
// scope is left.
class InputLockScope {
 public:
  explicit InputLockScope(int index) : index_(index) { g_bInputLock[index_] = true; }
  ~InputLockScope() { g_bInputLock[index_] = false; }
  InputLockScope(const InputLockScope&) = delete;
  InputLockScope& operator=(const InputLockScope&) = delete;

 private:
  int index_;
};

namespace SubClass {

// What a window with a minimum size is asked for; outer size in pixels.
class MinimumSizeSource {
 public:
  virtual ~MinimumSizeSource() = default;
  virtual int GetMinWidth() const = 0;
  virtual int GetMinHeight() const = 0;
};

// `source` must outlive the subclassing (the window itself, as a rule).
void SubclassMain(QWidget* mainWindow, const MinimumSizeSource* source);
void UnsubclassMain(QWidget* mainWindow);
void SubclassDestination(QWidget* dialog, const MinimumSizeSource* source);
void UnsubclassDestination(QWidget* dialog);
// While g_bInputLock[0] is set: key presses and left or right button presses
// are swallowed; releases pass.
void SubclassList(QAbstractItemView* list);
void UnsubclassList(QAbstractItemView* list);
// While g_bInputLock[1] is set: key and left or right button presses and
// releases are all swallowed.
void SubclassTree(QAbstractItemView* tree);
void UnsubclassTree(QAbstractItemView* tree);

// True when `window` carries the filter of that kind.
bool IsSubclassed(const QWidget* window);

// Hands a function on as a value callers can store and pass to a library.
template <typename F>
constexpr F* FnPtr(F* function) noexcept {
  return function;
}
template <typename F>
constexpr F* ProcAddress(F* function) noexcept {
  return function;
}

}  // namespace SubClass
