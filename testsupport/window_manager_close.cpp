#include "testsupport/window_manager_close.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace testsupport {

WindowManagerClose::WindowManagerClose() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection == nullptr) return;
  const char* name = "_NET_WM_PING";
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return;
  ping_ = reply->atom;
  std::free(reply);
  qApp->installNativeEventFilter(this);
}

WindowManagerClose::~WindowManagerClose() {
  if (qApp) qApp->removeNativeEventFilter(this);
}

bool WindowManagerClose::press() {
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty() || ping_ == 0) return false;
  pinged_ = false;
  return QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("alt+F4")}) == 0;
}

bool WindowManagerClose::clickCloseButton(const QWidget& window) {
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty() || ping_ == 0) return false;
  // The bar is the frame above the window; its buttons are as tall as it is
  // and square, the close button last.
  const QRect frame = window.frameGeometry();
  const int bar = window.geometry().top() - frame.top();
  if (bar <= 0) return false;
  const QPoint at(frame.right() - bar / 2, frame.top() + bar / 2);
  pinged_ = false;
  return QProcess::execute(
             xdotool, {QStringLiteral("mousemove"), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

bool WindowManagerClose::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != QByteArrayLiteral("xcb_generic_event_t")) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
  if (client->format == 32 && client->data.data32[0] == ping_) pinged_ = true;
  return false;
}

}  // namespace testsupport
