#include "foundations/held_box_route.h"

#include "foundations/database_in_use.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/lock_wait.h"

namespace User {
namespace {
HeldBoxRoute* g_route = nullptr;
}  // namespace

void HeldBoxRoute::Tell(const QString& notDone, QWidget* over) {
  const QString text = notDone.isEmpty() ? DatabaseInUseText()
                                         : notDone + QLatin1Char(' ') + DatabaseInUseText();
  if (keeping_) {
    met_ = keptMet_ = true;
    WriteLog(QStringLiteral("Kept for the command to tell: ") + text, true, LOG_ERROR);
    return;
  }
  // A notice without a box (the viewer's) told the hold, not what the
  // action could not do: the action's own sentence still gets its box.
  if (told_ || (noticed_ && notDone.isEmpty())) {
    WriteLog(QStringLiteral("Not shown again: ") + text, true, LOG_ERROR);
    return;
  }
  told_ = true;
  WriteLog(text, true, LOG_ERROR);
  ShowDatabaseInUseBox(notDone, over);
}

bool HeldBoxRoute::Met() const { return told_ || noticed_ || met_ || waits_.spent(); }

bool HeldBoxRoute::Claim() {
  // A step that stopped the action for the hold before leaves the telling
  // to the action's box.
  if (told_ || noticed_ || met_) return false;
  noticed_ = true;
  return true;
}

bool HeldBoxRoute::Untold() const { return !told_ && !noticed_ && (met_ || waits_.spent()); }

void TellActionStopped() {
  try {
    WriteLog(QStringLiteral("An action stopped for another program's hold: ") +
                 DatabaseInUseText(),
             true, LOG_ERROR);
    ShowDatabaseInUseBox(QString());
  } catch (...) {
    // The box is a courtesy; the action has ended either way.
  }
}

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
