#pragma once
// MERGE and SPLIT: documents joined into one multipage document and taken
// apart again, with the lists and the viewer of the main window in step.

#include <QList>
#include <QString>
#include <cstdint>

#include "commandserver/ecf_results.h"

namespace ECF {

// ECF_CMD_MERGE's mode 4: id joins the merge list when it is a picture
// document or a multipage row (type 2 or 8); else 14 and the list stays.
EcfResult AddToMergeList(std::int32_t id);
// Merges ids[1..] into one document named name in folder parent: its id,
// -1 when the merge was refused.
std::int32_t MergeDocuments(const QList<std::int32_t>& ids, std::int32_t parent, const QString& name);
// Splits the multipage document headed by id: False when it was not split.
bool SplitDocument(std::int32_t& id);

}  // namespace ECF
