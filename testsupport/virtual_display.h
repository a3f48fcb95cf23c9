#pragma once
// For what only a real window manager shows (which window gets the keyboard
// focus, which windows are mapped): one test of this program run as a child
// on a virtual X display (xvfb-run), on Qt's xcb platform, with openbox
// started by the child. The window system is asked through the X tools
// (xprop, xdotool, xwininfo), so the tests link no X library.

#include <QProcess>
#include <QString>
#include <QStringList>

#include "testsupport/child_test.h"

class QWidget;

namespace testsupport {

// Runs "Suite.DISABLED_Name" of this test program on a virtual display. The
// child gets a cache folder of its own (openbox keeps its log there) and
// `extraEnvironment` ("NAME=value"). `skipped` says why it could not run (a
// tool missing, no virtual X server).
struct DisplayChildResult {
  ChildResult child;
  QString skipped;
};
DisplayChildResult runChildTestOnVirtualDisplay(const QString& testName, int timeoutMs,
                                                const QStringList& extraEnvironment = {});

// In the child: openbox, started and managing the display; false when it
// did not come up. It ends with `wm`.
bool startOpenbox(QProcess& wm);

// A top-level window's X id as the X tools write it (decimal).
QString xWindowId(const QWidget& w);
// The X window holding the keyboard focus, decimal; empty when unread.
QString focusedXWindow();
// Whether the X window is mapped and viewable.
bool xWindowViewable(const QString& id);
// Whether the window manager has taken the window over (it wrote the
// actions it allows).
bool managed(const QString& id);
// Shows `w` until the window manager takes it over: a window mapped before
// openbox took the display over stays unmanaged.
bool showManaged(QWidget& w);
// Waits until the window manager has handled every request about the
// managed window `w` made so far, a focus it gave on mapping included: the
// window is named anew and the manager's copy of the name waited for.
bool waitForWindowManager(QWidget& w);

}  // namespace testsupport
