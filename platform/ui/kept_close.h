#pragma once
// A close of a top-level window that comes while the program works (a long
// operation, a client's command) and cannot be taken then: it is kept, not
// refused, and carried out once the work has ended. The work is not cut
// short and nothing is asked of the user again; a box the work shows at its
// end is answered first. User-interface thread only.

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

// Whether a close of the window is kept and not yet carried out.
bool CloseKept(const QWidget& window);

}  // namespace ui
