#include "foundations/save_on_ok.h"

#include <QPointer>

#include "foundations/program_state/database_globals.h"
#include "platform/dao/lock_wait.h"

namespace User {

bool SaveBeforeClosing(QObject* dialog, bool& saving, const std::function<bool()>& save) {
  if (!save) return true;
  const QPointer<QObject> self(dialog);
  saving = true;
  bool saved = true;
  try {
    // The save is going to write: another program's hold is waited for as
    // long as a write waits, the save's first reads included.
    const dao::LockWaitForWrite asWrite(g_dbMain);
    saved = save();
  } catch (...) {
    // Nothing may leave the click; the caller reports its own failures.
  }
  if (self.isNull()) return false;
  saving = false;
  return saved;
}

}  // namespace User
