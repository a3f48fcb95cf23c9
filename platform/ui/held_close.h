#pragma once
// The window manager's close of a window (its title bar's close button,
// Alt+F4) that comes while a statement waits for another program's lock.
// The wait's pump holds the user's input back, and Qt counts such a close
// as input: it is handed on only when the window system next sends the
// program something, and not at all when a box has come up over the window
// meanwhile (a window under a modal box takes no close). On X11 this takes
// such a held close as it comes out and asks it again once no box stands
// over the window and no statement waits, as the window system asks it (a
// spontaneous close event), so that the window's own rules decide it. It
// does the same for a window that keeps its closes while it works.
// User-interface thread only; the pump (lock_wait_pump.cpp) drives it.

#include <functional>

class QWidget;

namespace ui::heldclose {

// Installs the filter once; on a platform other than X11 it does nothing.
void Install();

// The window manager's close of `window` is taken the same way whenever
// `working` holds (the program's long work, a client's command), not only
// during a wait: a box or a modal progress window of the work over the
// window would make Qt drop it. It is asked again once the work has ended
// (ui::CloseOnceIdle). Installs the filter. Without X11 the window's
// closeEvent sees such a close itself.
void KeepWhileWorking(QWidget& window, std::function<bool()> working);

// The wait's pump is holding the window system's input back.
void InputHeld();

// The program is back in an event loop of its own after a wait: the input
// held back is taken from now on, without waiting for the window system's
// next event.
void WaitOver();

// Whether the close event being delivered is a close asked during a wait
// and asked again now.
bool AskedAgain();

}  // namespace ui::heldclose
