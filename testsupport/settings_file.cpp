/*
 * Replaces a settings file in one step while holding its lock, and reports the first step that
 * fails as text.
 */
#include "testsupport/settings_file.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include "testsupport/hang_guard.h"

namespace testsupport {

QString replaceSettingsFile(const QString& file, const QByteArray& contents) {
  if (!QDir().mkpath(QFileInfo(file).absolutePath()))
    return QStringLiteral("the folder of '%1' cannot be made").arg(file);
  // A program's write holds the lock for moments; the bound only guards
  // against a hang.
  QLockFile lock(file + QStringLiteral(".lock"));
  if (!lock.tryLock(hangGuardMs(60000)))
    return QStringLiteral("the settings lock of '%1' was not free (error %2)")
        .arg(file)
        .arg(int(lock.error()));
  // The bytes go to a temporary file that commit() renames over the old one, so a failed or short
  // write leaves the old file as it was. The lock is declared earlier and so outlives this object.
  QSaveFile replacement(file);
  if (!replacement.open(QIODevice::WriteOnly) || replacement.write(contents) != contents.size() ||
      !replacement.commit())
    return QStringLiteral("'%1' cannot be written: %2").arg(file, replacement.errorString());
  return {};
}

}  // namespace testsupport
