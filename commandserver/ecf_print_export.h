#pragma once
// ECF_CMD_PRINT's printing and ECF_CMD_EXPORT's writer, both through the
// hidden image, so the viewer and the lists stay as they are.

#include <QList>
#include <QString>
#include <cstdint>

#include "commandserver/ecf_results.h"

namespace ECF {

// Prints page 1 of each document of `ids` (element 0 a placeholder) as one
// job each, "Sortavo ECF". 0, 14 (some id not printable), 16 (the print
// dialog was cancelled, nothing printed) or 31 (a page not printed, or a
// sub database another program holds: the list waits for it once); a later
// success keeps an earlier failure's code.
EcfResult PrintDocuments(const QList<std::int32_t>& ids);

}  // namespace ECF
