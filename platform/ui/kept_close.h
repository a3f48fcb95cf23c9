#pragma once
// A close of a top-level window that cannot be taken when it comes: while
// a statement waits for another program's lock (the database cannot be
// closed under it), or while the program works (a long operation, a
// client's command). It is kept, not refused, and carried out later, once;
// the work is not cut short and nothing is asked of the user again; a box
// the work shows at its end is answered first. This is the one place such
// a close is kept (ui::CloseAfterLockWait and the window manager's closes
// taken on X11 come here too). User-interface thread only.

#include <functional>

class QWidget;

namespace ui {

// For a closeEvent the caller ignores because `working` holds. `close` runs
// once `working` no longer holds, no statement waits for another program's
// lock, no box or dialog stands over the window, and the program's event
// loop is back with nothing of the work on its stack (its next turn after
// the work's handler returned, not a pump inside the work). Outside every
// event loop (a start-up's own pumping) the first look that finds the rest
// free runs it. `close` closes the window again by its usual rules, as it
// was asked. Closes kept meanwhile are one; none runs after the window is
// gone.
void CloseOnceIdle(QWidget& window, std::function<void()> close, std::function<bool()> working);

// For a closeEvent during a lock wait: `close` runs once the wait is over
// (the program back in an event loop of its own) and no box or dialog
// stands over the window; while `busy` (when given) then holds, it is kept
// on as by CloseOnceIdle.
void CloseOnceWaitIsOver(QWidget& window, std::function<void()> close,
                         std::function<bool()> busy);

// Whether a close of the window is kept and not yet carried out.
bool CloseKept(const QWidget& window);

}  // namespace ui
