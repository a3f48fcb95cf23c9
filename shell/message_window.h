#pragma once
// The program's message-layer window. It carries the application title, so
// that a second start of the program finds the running one and asks it to
// bring its main window to the front.

#include <QString>

class QWidget;

namespace shell {

// The request a second start sends: raise the main window.
inline constexpr unsigned kRaiseMainWindowMessage = 0x0400 + 0x11;

// Publishes `title` on the message-layer window, made on first use (an empty
// title publishes none).
void SetMessageWindowTitle(const QString& title);
// The window the raise request brings to the front (none: answered 0).
void SetRaiseTarget(QWidget* mainWindow);
// Drops the message-layer window.
void CloseMessageWindow();

// A second start: asks the message-layer window whose title begins with
// `titlePrefix` to raise its main window, waiting at most `timeoutMs`. True
// when one answered that it did.
bool RaiseRunningInstance(const QString& titlePrefix, unsigned timeoutMs = 2000);

}  // namespace shell
