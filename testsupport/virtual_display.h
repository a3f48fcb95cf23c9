#pragma once
// For what only a real window manager shows (which window gets the keyboard
// focus, which windows are mapped): one test of this program run as a child
// on a virtual X display of its own (Xvfb), on Qt's xcb platform, with
// openbox started by the child. The window system is asked through the X tools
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

// The parent's side of such a test: the child passed and wrote `done` (see
// endUnderOpenbox) at its end; skipped when the display could not be made.
// A skip ends only this function: call it last in a test.
void expectChildOnVirtualDisplayPassed(const QString& testName, int timeoutMs, const char* done);

// In the child: openbox, started and managing the display; false when it
// did not come up. It ends with `wm`.
bool startOpenbox(QProcess& wm);
// In the child, at its end: openbox ended, and `done` written on a line of
// its own for the parent to find (a child that stops early never writes it).
void endUnderOpenbox(QProcess& wm, const char* done);

// A top-level window's X id as the X tools write it (decimal).
QString xWindowId(const QWidget& w);
// The X window holding the keyboard focus, decimal; empty when unread.
QString focusedXWindow();
// Gives the window the focus as a pager does (openbox may refuse an
// application's own request) and waits until it has it.
bool giveFocus(const QString& id);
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

// What the X server reports to an xev that watches a window: every event of
// the kinds asked for, in order, none missed once ready() (a window that
// another client maps, a focus that leaves a window, whenever it happens).
class XEventWatch {
 public:
  // `arguments` as xev takes them: {"-root", "-event", "substructure"}.
  explicit XEventWatch(const QStringList& arguments);
  ~XEventWatch();
  // The events so far, one text each ("MapNotify event, ... window 0x..").
  QStringList events();
  // Waits until an event holding `text` is reported.
  bool waitFor(const QString& text, int timeoutMs = 30000);

 private:
  QProcess xev_;
  QString output_;
};

// Every top-level window mapped on the display from now on, the program's
// windows and any other client's, as the root window reports them. Before
// it answers, a property of the root is set and its report waited for, so
// that every map before it has been reported.
class MapWatch {
 public:
  MapWatch();
  bool ready() const { return ready_; }
  // The ids (hex, as xev writes them) of the windows mapped before the sync.
  QStringList mappedUpToNow();

 private:
  bool sync();
  XEventWatch watch_;
  bool ready_ = false;
};

// Each time the keyboard focus left `w` for another window from now on; a
// focus moved inside `w`, or taken for a moment by a keyboard grab, does not
// count. Synchronised as MapWatch is, through a property of `w`.
class FocusLossWatch {
 public:
  explicit FocusLossWatch(QWidget& w);
  // The same for a top-level window of any client, by its X id (decimal).
  explicit FocusLossWatch(const QString& id);
  bool ready() const { return ready_; }
  // The losses reported before the sync, as xev wrote them.
  QStringList lossesUpToNow();

 private:
  bool sync();
  QString id_;
  XEventWatch watch_;
  bool ready_ = false;
};

}  // namespace testsupport
