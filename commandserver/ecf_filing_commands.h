#pragma once
// Installs the filing commands (folders, selection, fields, delete, move,
// merge, split) in the command server, working through `window`.

#include "commandserver/ecf_filing_window.h"

namespace ECF {

void InstallFilingCommands(FilingWindow window);

}  // namespace ECF
