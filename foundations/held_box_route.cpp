#include "foundations/held_box_route.h"

#include "platform/dao/dao_error.h"

namespace User {
namespace {
HeldBoxRoute* g_route = nullptr;
}  // namespace

HeldBoxRoute* CurrentHeldBoxRoute() { return g_route; }

HeldBoxRoute* SetHeldBoxRoute(HeldBoxRoute* route) {
  HeldBoxRoute* before = g_route;
  g_route = route;
  return before;
}

void NoteHeldMet() {
  if (g_route != nullptr) g_route->NoteMet();
}

bool HeldMet() { return g_route != nullptr && g_route->Met(); }

bool ClaimHeldNotice() { return g_route == nullptr || g_route->Claim(); }

bool IsHeldBoxCode(std::int32_t code, const HeldBoxRoute& route) {
  if (code == dao::err::Locked) return true;
  // 3051 also stands for a missing permission; only a hold already met
  // makes it one.
  return code == dao::err::FileInUse && route.Met();
}

}  // namespace User
