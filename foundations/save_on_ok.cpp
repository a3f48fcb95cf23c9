#include "foundations/save_on_ok.h"

#include <QPointer>

namespace User {

bool SaveBeforeClosing(QObject* dialog, bool& saving, const std::function<bool()>& save) {
  if (!save) return true;
  const QPointer<QObject> self(dialog);
  saving = true;
  bool saved = true;
  try {
    saved = save();
  } catch (...) {
    // Nothing may leave the click; the caller reports its own failures.
  }
  if (self.isNull()) return false;
  saving = false;
  return saved;
}

}  // namespace User
