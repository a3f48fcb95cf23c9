#pragma once
// Opening a folder by id: VPATHID, and OPENVPATH once its path is resolved.

#include <cstdint>

#include "commandserver/ecf_results.h"

namespace ECF {

// Opens folder id and shows its node: 15 when id is no folder.
EcfResult SelectFolder(std::int32_t id);

}  // namespace ECF
