#pragma once
// ECF_CMD_IMPORT: one file from disk filed as a document in the folder of a
// virtual path, without the import dialog; the first new document's id is
// left in g_lEcfFirstImportedId (0: none stored).

#include <QString>

#include "commandserver/ecf_results.h"

namespace ECF {

// 0 done (even when nothing was stored: another program held the archive
// past the wait, also for the folder's lookup), 11 no regular file, 3 failed, 31
// refused: the folder was deleted before the document's rows were written.
EcfResult ImportFile(const QString& path, const QString& file);

}  // namespace ECF
