#pragma once
// Installs the filing commands that change the archive or walk an inbox
// (main program only): OPENINBOX, MOVEFOLDER, MOVEDOC, the SET commands of
// the fields, DELETEDOC, DELETEFOLDER, MERGE and SPLIT.

namespace ECF {

void InstallFilingChanges();

}  // namespace ECF
