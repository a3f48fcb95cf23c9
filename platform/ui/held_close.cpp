#include "platform/ui/held_close.h"

#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/dao/lock_wait.h"
#include "platform/ui/kept_close.h"

namespace ui::heldclose {

namespace {

// Input held back by a wait and not yet surely taken.
bool g_held = false;
// The event loop's turns to sleep still to come before the held input has
// surely been taken; 0 while the wait is not over.
int g_turnsLeft = 0;
bool g_askingAgain = false;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

QWidget* topLevelWithId(xcb_window_t id) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->internalWinId() == WId(id)) return window;
  }
  return nullptr;
}

// The windows whose close is kept while they work, with their test.
struct Working {
  QPointer<QWidget> window;
  std::function<bool()> working;
};
std::vector<Working>& workingWindows() {
  static std::vector<Working> windows;
  return windows;
}

bool atWork(const QWidget& window) {
  for (const Working& w : workingWindows()) {
    if (w.window == &window) return w.working && w.working();
  }
  return false;
}

// The close asked again as the window system asks it.
std::function<void()> askAgain(QWidget& window) {
  return [handle = QPointer<QWindow>(window.windowHandle())] {
    if (!handle) return;
    g_askingAgain = true;
    handle->close();
    g_askingAgain = false;
  };
}

// Asked again by the window system's rules once the wait is over: the
// window's closeEvent decides then.
void askAgainOnceFree(QWidget& window) { CloseOnceWaitIsOver(window, askAgain(window), {}); }

void askAgainOnceIdle(QWidget& window) {
  CloseOnceIdle(window, askAgain(window),
                [window = QPointer<QWidget>(&window)] { return window && atWork(*window); });
}

class Filter final : public QAbstractNativeEventFilter {
 public:
  Filter(xcb_atom_t protocols, xcb_atom_t deleteWindow)
      : protocols_(protocols), deleteWindow_(deleteWindow) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (!g_held && workingWindows().empty()) return false;
    if (type != QByteArrayLiteral("xcb_generic_event_t")) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->format != 32 || client->type != protocols_ ||
        client->data.data32[0] != deleteWindow_)
      return false;
    QWidget* window = topLevelWithId(client->window);
    if (window == nullptr) return false;
    // Taken here: Qt would drop it under a box that came up since.
    if (g_held) {
      askAgainOnceFree(*window);
      return true;
    }
    // Or under a box or a modal progress window of the work.
    if (!atWork(*window)) return false;
    askAgainOnceIdle(*window);
    return true;
  }

 private:
  xcb_atom_t protocols_;
  xcb_atom_t deleteWindow_;
};

}  // namespace

void Install() {
  static bool installed = false;
  if (installed || qApp == nullptr) return;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  installed = true;
  xcb_connection_t* connection = x11->connection();
  static std::unique_ptr<Filter> filter = std::make_unique<Filter>(
      internAtom(connection, "WM_PROTOCOLS"), internAtom(connection, "WM_DELETE_WINDOW"));
  qApp->installNativeEventFilter(filter.get());
  // The held input goes out at the first turn of the loop after WaitOver
  // (the window system's queue is looked at then); from the second turn's
  // start on, nothing of it is left.
  QObject::connect(QAbstractEventDispatcher::instance(qApp->thread()),
                   &QAbstractEventDispatcher::aboutToBlock, qApp, [] {
                     if (g_held && g_turnsLeft > 0 && !dao::lockWaitActive() && --g_turnsLeft == 0)
                       g_held = false;
                   });
}

void KeepWhileWorking(QWidget& window, std::function<bool()> working) {
  Install();
  std::vector<Working>& windows = workingWindows();
  std::erase_if(windows, [&window](const Working& w) { return !w.window || w.window == &window; });
  windows.push_back({&window, std::move(working)});
}

void InputHeld() {
  g_held = true;
  g_turnsLeft = 0;
}

void WaitOver() {
  if (!g_held || g_turnsLeft > 0) return;
  g_turnsLeft = 2;
  // Qt looks at what the window system sent only when woken: without this
  // the held input would wait for the window system's next event.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
    dispatcher->wakeUp();
}

bool AskedAgain() { return g_askingAgain; }

}  // namespace ui::heldclose
