#pragma once
// A command (export, print, mail) that stopped for another program's hold
// of the archive (a document's sub database, or the main database): told
// the same way by each of them, in its own sentence, once in its action.

#include <QString>
#include <cstdint>

class QWidget;

namespace output {

// Writes the red log line naming document id and tells the user
// `sentence` (what was not done) and why, in one box over `over`.
void tellHeldDocument(const QString& sentence, std::int32_t id, QWidget* over);

// For a command that stopped before it reached a document (the list's
// entries could not be read): when the running action met the hold, tells
// `sentence` and why, as above; otherwise nothing. True when it was the
// hold that stopped it.
bool tellHeldStop(const QString& sentence, QWidget* over);

}  // namespace output
