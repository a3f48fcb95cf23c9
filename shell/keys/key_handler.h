#pragma once
// frmMain.HandleKeyDown and the event filters that give it the keys of the
// main window, the lists, the tree, picContainer and picViewPort before the
// widgets see them. A key the handler consumes, or whose operation it ran,
// is eaten by the filter, so that one key press runs its operation once.
// Tab is always eaten on a watched widget: the handler's focus cycle
// replaces the widgets' own focus chain.
//
// The main window creates one KeyHandler after its widgets, fills the hooks
// with the operations of the other parts, and calls Watch for each widget
// (and Unwatch, or lets the handler go, when it unloads).

#include <QObject>
#include <QPointer>
#include <QSet>
#include <cstdint>
#include <functional>

#include "shell/keys/key_rules.h"

class QWidget;

namespace shell {

struct KeyHooks {
  std::function<QWidget*()> ActiveList;  // lvActiveRef
  QPointer<QWidget> picContainer;
  QPointer<QWidget> picViewPort;
  QPointer<QWidget> tvFolders;

  std::function<bool()> ReadOnlyDatabase;
  std::function<bool()> MultiSelection;      // lvMultiSelection
  std::function<bool()> SelectedIsPicture;   // IsPictureItem of the selected item
  std::function<bool()> VerticalBarVisible;  // CSb.Visible(1)

  std::function<void(int)> ChangeAllDocNrs;  // lvChangeAllDocNrs(+1 or -1)
  std::function<void()> SelectAllItems;
  std::function<void()> OcrDocuments;
  std::function<void()> StartScanSession;
  std::function<void()> DeleteSelection;
  std::function<void()> ShowHelp;  // AppHelp.ShowHelp "index.htm"
  std::function<void()> EditProperties;
  std::function<void()> SearchDocuments;
  std::function<void()> PrintDocuments;
  std::function<void()> OpenListItem;  // the active list's double click
  std::function<void()> DisplayContent;
  std::function<void(std::int16_t)> Action;
  // CSb.Scroll: bar (1 vertical), a page or a line, towards the end or not.
  std::function<void(int bar, bool page, bool forward)> Scroll;
};

class KeyHandler : public QObject {
  Q_OBJECT
 public:
  explicit KeyHandler(KeyHooks hooks, QObject* parent = nullptr);
  ~KeyHandler() override;

  // frmMain.HandleKeyDown: `keyCode` becomes 0 when the key is consumed.
  // Returns the operation the key ran (None for none).
  KeyEffect HandleKeyDown(int& keyCode, int shift);

  // A key pressed on one of the viewer's page controls, which hand their
  // keys on themselves: the Qt key and the event's modifiers. It does what
  // the same key does on the viewport, whose part of the window the page
  // is. The page has no further use for the key, so nothing is returned.
  void HandlePageKey(int qtKey, Qt::KeyboardModifiers modifiers);

  void Watch(QWidget* widget);
  void Unwatch(QWidget* widget);

  // The state the rules read, as it is now.
  KeyState CurrentState() const;
  ActiveControl Active() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  KeyState stateFor(ActiveControl active) const;
  KeyEffect run(int& keyCode, int shift, ActiveControl active);
  // A Qt key converted to the table's code and run; true: done with.
  bool runQtKey(int qtKey, Qt::KeyboardModifiers modifiers, ActiveControl active);
  void cycleFocus(ActiveControl from);
  QWidget* widgetOf(ActiveControl control) const;

  KeyHooks hooks_;
  QSet<QObject*> watched_;
};

}  // namespace shell
