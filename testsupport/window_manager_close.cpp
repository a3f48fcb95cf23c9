/*
 * Lets xdotool send the key press or the click that makes the window manager close a window, and
 * listens among the application's native X events for the ping that follows. It needs a
 * QApplication on the xcb platform when constructed: otherwise the ping's atom stays 0 and both
 * ways of closing return false. Each clears the flag before it sends, so arrived() speaks of the
 * latest close, and turns true only once the caller lets Qt process events.
 */
#include "testsupport/window_manager_close.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

// The tool's standard output; empty when it failed.
QString toolOutput(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

}  // namespace

WindowManagerClose::WindowManagerClose() {
  // Null on any platform but xcb, the offscreen one included.
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection == nullptr) return;
  const char* name = "_NET_WM_PING";
  // The server hands out atom numbers at run time, so the number is asked for by name. The reply
  // is allocated with malloc and belongs to the caller.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return;
  ping_ = reply->atom;
  std::free(reply);
  qApp->installNativeEventFilter(this);
}

WindowManagerClose::~WindowManagerClose() {
  // qApp is null when the application was destroyed before this object.
  if (qApp) qApp->removeNativeEventFilter(this);
}

bool WindowManagerClose::press() {
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty() || ping_ == 0) return false;
  pinged_ = false;
  // An exit code of 0 says that xdotool sent the keys, not that a window took them.
  return QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("alt+F4")}) == 0;
}

bool WindowManagerClose::clickCloseButton(const QWidget& window) {
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty() || ping_ == 0) return false;
  // Where the window lies on the screen and the frame openbox put round it
  // (left, right, top, bottom), as the X server says now.
  const QString id = QString::number(window.winId());
  const QString info = toolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
  const QString extents = toolOutput(
      QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
  const auto field = [&info](const char* name) {
    const QRegularExpressionMatch m =
        QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
    // A missing field gives -1, which the check below refuses together with a window that starts
    // left of or above the screen.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  };
  const QRegularExpressionMatch frame =
      QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"))
          .match(extents);
  const int x = field("Absolute upper-left X");
  const int y = field("Absolute upper-left Y");
  const int width = field("Width");
  if (!frame.hasMatch() || x < 0 || y < 0 || width <= 0) return false;
  const int right = frame.captured(2).toInt();
  // With a window at 101, 121 that is 300 wide and extents "1, 1, 20, 5", `right` is 1 and `bar`
  // 20: the click goes to 101 + 300 + 1 - 10 = 392 and 121 - 10 = 111, the middle of the last
  // square.
  const int bar = frame.captured(3).toInt();
  if (bar <= 0) return false;
  // The bar's buttons are as tall as the bar and square, the close button
  // last, at its right end.
  const QPoint at(x + width + right - bar / 2, y - bar / 2);
  pinged_ = false;
  return QProcess::execute(
             xdotool, {QStringLiteral("mousemove"), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

bool WindowManagerClose::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != QByteArrayLiteral("xcb_generic_event_t")) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks an event sent by another client, as the manager's messages are: 161 & 0x7f
  // is 33, a client message.
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
  if (client->format == 32 && client->data.data32[0] == ping_) pinged_ = true;
  // Never claims the event, so Qt still sees the ping and answers it.
  return false;
}

}  // namespace testsupport
