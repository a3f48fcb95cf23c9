#pragma once
// A dialog whose OK stores while it is still up (its SaveOnOk), so that a
// write that cannot be made now leaves it open with what the user typed.
// The write may wait for another program with the windows painting, and
// the dialog may go with its owner meanwhile.

#include <QObject>
#include <functional>

namespace User {

// Runs `save` for `dialog` with `saving` (the dialog's own flag: no second
// OK, nor Cancel, is taken while it is set) set meanwhile. True when the
// dialog is to close: there is no save, or it stored or failed (the
// caller reports its own failures; nothing it throws leaves here). False
// when the save keeps the dialog open, and when the dialog went meanwhile:
// nothing of it may be touched then.
bool SaveBeforeClosing(QObject* dialog, bool& saving, const std::function<bool()>& save);

}  // namespace User
