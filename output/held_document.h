#pragma once
// A command (export, print, mail) that stopped at a document whose sub
// database another program holds: told the same way by each of them.

#include <QString>
#include <cstdint>

namespace output {

// Writes the red log line naming document id and returns the text of the
// box: `sentence` (what was not done) and why.
QString logHeldDocument(const QString& sentence, std::int32_t id);

}  // namespace output
