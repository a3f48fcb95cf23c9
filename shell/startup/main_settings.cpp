/*
 * Fetches start-up settings from the per-user registry key, each with a fallback for a missing
 * value, and stores the program's folder and version under that same key. Separately it clears
 * away a leftover PICBCK.$$$ from a temporary folder. The functions share nothing but the key, so
 * none depends on another having run first.
 */
#include "shell/startup/main_settings.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/registry.h"
#include "foundations/sys_info.h"
#include "shell/startup/program_version.h"

namespace shell {
namespace {
QString key() { return QString::fromLatin1(Registry::kSettingsKey); }
}  // namespace

std::int16_t ReadJpgQuality() {
  const std::int32_t q =
      Registry::GetDWORDDefault(HKEY_CURRENT_USER, key(), QStringLiteral("JPGQuality"), -2);
  // The range is tested on the full 32-bit number before narrowing: 65535 would become -1 as 16
  // bits and look valid, but here it gives -2. Both ends, -9 and -1, are accepted.
  return q >= -9 && q <= -1 ? std::int16_t(q) : std::int16_t(-2);
}

std::int32_t ReadCacheSize() {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, key(), QStringLiteral("CacheSize"), 20);
}

QString ReadConfiguredDatabase() {
  return Registry::GetStringDefault(
      HKEY_CURRENT_USER, key(), QStringLiteral("Database"),
      FileOperations::GetAppPath() + QStringLiteral("/Scanbases/Scanbase30.dat"));
}

QString ReadLastExportLocation() {
  return Registry::GetStringDefault(HKEY_CURRENT_USER, key(), QStringLiteral("LastExportLocation"),
                                    FileOperations::GetAppPath());
}

bool MultiExportRequested(const QString& argumentText) {
  // Only the exact text "1" counts, so "01" or "true" is no request.
  return SysInfo::GetSwitchValue(QStringLiteral("multi_export"), argumentText) ==
         QStringLiteral("1");
}

bool MultiExportRequested() {
  return SysInfo::GetSwitchValue(QStringLiteral("multi_export")) == QStringLiteral("1");
}

void WriteProgramPathAndVersion() {
  Registry::SetString(HKEY_CURRENT_USER, key(), QStringLiteral("Path"),
                      FileOperations::GetAppPath());
  Registry::SetString(HKEY_CURRENT_USER, key(), QStringLiteral("Version"),
                      Lanuage::FormatText(QStringLiteral("%s.%s.%s"),
                                          {QString::number(kVersionMajor),
                                           QString::number(kVersionMinor),
                                           QString::number(kVersionRevision)}));
}

bool DeleteStalePicBackup(const QString& tempFolder) {
  const QByteArray path = QFile::encodeName(tempFolder + QStringLiteral("/PICBCK.$$$"));
  struct stat st {};
  // lstat looks at the name itself, so a link whose target is gone still counts as present. When
  // it fails, as for a missing file or folder, nothing is logged.
  if (::lstat(path.constData(), &st) != 0) return false;
  // Removing the name needs no write bit on the file, so a read-only copy
  // goes too; a link is removed itself and never followed.
  ::unlink(path.constData());
  User::WriteLog(QStringLiteral("Sortavo did not end correctly: PICBCK.$$$ deleted!"), true,
                 LOG_ERROR);
  return true;
}

}  // namespace shell
