#include "database/compact_all.h"

// The hooks live apart from the operation, which the reader leaves out.
namespace User {
namespace {

CompactRepairHooks& storedHooks() {
  static CompactRepairHooks h;
  return h;
}

}  // namespace

void SetCompactRepairHooks(CompactRepairHooks h) { storedHooks() = std::move(h); }
const CompactRepairHooks& GetCompactRepairHooks() { return storedHooks(); }

}  // namespace User
