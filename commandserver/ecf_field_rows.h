#pragma once
// What the field commands' reads and writes share: the row with its column,
// and the answer to a database error.

#include <cstdint>

#include "commandserver/ecf_field_commands.h"

namespace dao {
class DaoError;
class Recordset;
}  // namespace dao

namespace ECF {

// The row id with its column. Throws dao::DaoError.
dao::Recordset OpenFieldRow(FieldColumn column, std::int32_t id);
// A database error of a field command: logged in blue, answered 31.
// Another program's hold is thrown on to the dispatcher, which answers it
// and names the lock (ecf_held.h).
EcfResult FieldFailure(const dao::DaoError& e);

}  // namespace ECF
