#pragma once
// Whether a mail can reach a mail program at all. The library hands mails
// to xdg-email and answers before it ends, so the command asks first:
// xdg-email must be on PATH and the desktop must name a handler for mailto
// links (xdg-mime's default for x-scheme-handler/mailto).

#include <QString>

namespace output {

// "" when both are there; otherwise what is missing, for the user.
QString MissingMailProgram();

}  // namespace output
