#pragma once
// Why the settings file cannot take a write, for the log line of a write
// it refused: what opening it, or a trial write of its size beside it,
// meets ("Permission denied", "No space left on device", "Read-only file
// system", ...). The trial leaves nothing behind.

#include <QString>

namespace Registry {

QString SettingsWriteFailure(const QString& settingsFile);

// Why a new settings file of up to `bytes` bytes would not fit beside the
// present one (the file system's free space, this process's limit on a
// file's size); empty when it fits. QSettings writes a file that does not
// fit cut short and says nothing, losing the settings after the cut.
QString SettingsRoomFailure(const QString& settingsFile, qint64 bytes);

}  // namespace Registry
