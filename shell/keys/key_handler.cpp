#include "shell/keys/key_handler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "foundations/file_operations.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"

namespace shell {

namespace {

// The hook is copied first: an operation that pumps events may see the
// window, and this handler with it, go before it returns.
template <typename F, typename... A>
void call(F hook, A... args) {
  if (hook) hook(args...);
}

bool ask(const std::function<bool()>& hook) { return hook && hook(); }

}  // namespace

KeyHandler::KeyHandler(KeyHooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {}

KeyHandler::~KeyHandler() {
  for (QObject* o : watched_) o->removeEventFilter(this);
}

void KeyHandler::Watch(QWidget* widget) {
  if (widget == nullptr || watched_.contains(widget)) return;
  widget->installEventFilter(this);
  watched_.insert(widget);
  connect(widget, &QObject::destroyed, this, [this](QObject* o) { watched_.remove(o); });
}

void KeyHandler::Unwatch(QWidget* widget) {
  if (widget == nullptr || !watched_.remove(widget)) return;
  widget->removeEventFilter(this);
}

QWidget* KeyHandler::widgetOf(ActiveControl control) const {
  switch (control) {
    case ActiveControl::ActiveList:
      return hooks_.ActiveList ? hooks_.ActiveList() : nullptr;
    case ActiveControl::Container:
      return hooks_.picContainer;
    case ActiveControl::Viewport:
      return hooks_.picViewPort;
    case ActiveControl::Tree:
      return hooks_.tvFolders;
    default:
      return nullptr;
  }
}

ActiveControl KeyHandler::Active() const {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return ActiveControl::None;
  for (ActiveControl c : {ActiveControl::ActiveList, ActiveControl::Container,
                          ActiveControl::Viewport, ActiveControl::Tree}) {
    if (focus == widgetOf(c)) return c;
  }
  return ActiveControl::Other;
}

KeyState KeyHandler::CurrentState() const { return stateFor(Active()); }

KeyState KeyHandler::stateFor(ActiveControl active) const {
  KeyState s;
  s.busy = g_bOccupied;
  s.databaseExists = FileOperations::FileExists(g_sOpenDatabase);
  s.ecfMode = g_bEcfMode;
  s.editingAllowed = !ask(hooks_.ReadOnlyDatabase) && !ReaderEdition && !g_bEcfMode;
  s.viewportVisible = hooks_.picViewPort != nullptr && !hooks_.picViewPort->isHidden();
  s.active = active;
  s.verticalBarVisible = ask(hooks_.VerticalBarVisible);
  s.multiSelection = ask(hooks_.MultiSelection);
  s.selectedIsPicture = ask(hooks_.SelectedIsPicture);
  return s;
}

void KeyHandler::cycleFocus(ActiveControl from) {
  QWidget* target = widgetOf(TabTarget(from));
  if (target == nullptr || target->isHidden() || !target->isEnabled()) return;
  target->setFocus(Qt::TabFocusReason);
}

KeyEffect KeyHandler::HandleKeyDown(int& keyCode, int shift) {
  return run(keyCode, shift, Active());
}

void KeyHandler::HandlePageKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  runQtKey(qtKey, modifiers, ActiveControl::Viewport);
}

bool KeyHandler::runQtKey(int qtKey, Qt::KeyboardModifiers modifiers, ActiveControl active) {
  int code = VirtualKeyCode(qtKey, modifiers);
  if (code == 0) return false;
  const bool tab = code == KEY_TAB;
  const KeyEffect effect = run(code, ShiftState(modifiers), active);
  // A key whose operation ran has done its work, whatever the operation did
  // to the focus meanwhile (a box shown and closed, a program waited for and
  // the focus given back): passed on, the widget's own handling of the key
  // or a watched parent would run the operation a second time.
  return tab || code == 0 || effect != KeyEffect::None;
}

KeyEffect KeyHandler::run(int& keyCode, int shift, ActiveControl active) {
  const KeyDecision d = DecideKey(keyCode, shift, stateFor(active));
  if (d.consumed) keyCode = 0;
  switch (d.effect) {
    case KeyEffect::None:
      break;
    case KeyEffect::FocusCycle:
      cycleFocus(active);
      break;
    case KeyEffect::DocNrsUp:
      call(hooks_.ChangeAllDocNrs, 1);
      break;
    case KeyEffect::DocNrsDown:
      call(hooks_.ChangeAllDocNrs, -1);
      break;
    case KeyEffect::SelectAll:
      call(hooks_.SelectAllItems);
      break;
    case KeyEffect::OcrDocuments:
      call(hooks_.OcrDocuments);
      break;
    case KeyEffect::StartScanSession:
      call(hooks_.StartScanSession);
      break;
    case KeyEffect::DeleteSelection:
      call(hooks_.DeleteSelection);
      break;
    case KeyEffect::ShowHelp:
      call(hooks_.ShowHelp);
      break;
    case KeyEffect::EditProperties:
      call(hooks_.EditProperties);
      break;
    case KeyEffect::SearchDocuments:
      call(hooks_.SearchDocuments);
      break;
    case KeyEffect::PrintDocuments:
      call(hooks_.PrintDocuments);
      break;
    case KeyEffect::OpenListItem:
      call(hooks_.OpenListItem);
      break;
    case KeyEffect::DisplayContent:
      call(hooks_.DisplayContent);
      break;
    case KeyEffect::ZoomIn:
      call(hooks_.Action, std::int16_t{30});
      break;
    case KeyEffect::ZoomOut:
      call(hooks_.Action, std::int16_t{31});
      break;
    case KeyEffect::Scroll:
      call(hooks_.Scroll, d.bar, d.page, d.forward);
      break;
  }
  return d.effect;
}

bool KeyHandler::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched_.contains(watched)) {
    return QObject::eventFilter(watched, event);
  }
  // A key a child ignores goes on to its parents: it is handled only at the
  // first watched widget on its way, once.
  for (QWidget* w = QApplication::focusWidget(); w != nullptr && w != watched;
       w = w->parentWidget()) {
    if (watched_.contains(w)) return false;
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  try {
    return runQtKey(key->key(), key->modifiers(), Active());
  } catch (const std::exception&) {
    // An operation's failure is its own; the key counts as handled.
    return true;
  }
}

}  // namespace shell
