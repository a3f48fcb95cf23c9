#pragma once
// Each mail's files lie in a folder of that mail's own under the temporary
// folder, "sortavo-mail-<process id>-<six random characters>", made by
// mkdtemp (mode 0700): no other user reads the documents or plants a name
// in it, and a second mail never meets the first one's files. The library
// deletes the files; a folder whose process died is removed at the next
// start.

#include <QString>

namespace output {

// A new folder for one mail under `tempRoot`; "" when it cannot be made.
QString MakeMailFolder(const QString& tempRoot);

// Removes this user's mail folders under `tempRoot` whose process no longer
// runs, with their contents (links removed, never followed). Returns how
// many went.
int RemoveStaleMailFolders(const QString& tempRoot);

}  // namespace output
