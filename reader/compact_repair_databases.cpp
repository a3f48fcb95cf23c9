#include "database/compact_all.h"

namespace User {

// The reader changes no database file: neither compaction nor repair, no
// question, no safety copy, no call of the resource library's worker.
void CompactRepairDatabases(std::int16_t /*nMode*/) {}

}  // namespace User
