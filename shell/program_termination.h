#pragma once
// What holds the program when a termination signal comes, and what counts
// as work (exit status 1): the busy state, a client's command, a start-up
// not yet finished, and a window action under way or cut short by the
// signal (its wait for another program's hold included).

#include <functional>

#include "shell/shutdown/termination.h"

class QWidget;

namespace shell {

TerminationHooks ProgramTerminationHooks(std::function<QWidget*()> mainWindow);

}  // namespace shell
