/*
 * Writes the block that opens a program run in the log: version and launch time, then processor,
 * system, memory and the program's drive. The caller passes folder and free space, so the text can
 * be produced for given values; the overload without arguments looks both up.
 */
#include "shell/startup/log_header.h"

#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/sys_info.h"
#include "shell/startup/program_version.h"

#include <QDateTime>
#include <QLocale>

namespace shell {

void WriteLogHeader(const QString& programFolder, std::int64_t freeBytes) {
  const QLocale locale = QLocale::system();
  const QDateTime now = QDateTime::currentDateTime();
  // Date and time go in through one two-argument call, so a percent sign in either is not taken
  // for a place marker.
  User::WriteLog(QString("Sortavo Version %1.%2.%3 Launched %4 %5")
                     .arg(kVersionMajor)
                     .arg(kVersionMinor)
                     .arg(kVersionRevision)
                     .arg(locale.toString(now.date(), QLocale::ShortFormat),
                          locale.toString(now.time(), QLocale::ShortFormat)),
                 true, LOG_INFO);
  User::WriteLog("", true, LOG_INFO);
  User::WriteLog("CPU Type: " + SysInfo::GetProcessorInfo(), true, LOG_INFO);
  User::WriteLog("Operating system: " + SysInfo::GetOSName(), true, LOG_INFO);
  User::WriteLog("Total physical memory: " + SysInfo::GetTotalPhysMemory(), true, LOG_INFO);
  User::WriteLog("Free physical memory: " + SysInfo::GetAvailPhysMemory(), true, LOG_INFO);
  User::WriteLog("Total virtual memory: " + SysInfo::GetTotalVirtualMemory(), true, LOG_INFO);
  User::WriteLog("Free virtual memory: " + SysInfo::GetAvailVirtualMemory(), true, LOG_INFO);
  // Leaves the line open so that the free space can follow on it.
  User::WriteLog("Sortavo is located on drive " + FileOperations::GetRootPath(programFolder) +
                     " [" + SysInfo::GetDriveTypeName(programFolder) + "] ",
                 false, LOG_INFO);
  // -1 stands for an unknown size and writes no amount.
  if (freeBytes != -1) {
    QLocale grouped = locale;
    // Turns digit grouping on even where the system locale omits it: 5368709120 bytes are 5120 MB,
    // shown as "5,120" in an English locale.
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    User::WriteLog(grouped.toString(static_cast<qlonglong>(freeBytes / 1024 / 1024)) +
                       " MB Available",
                   true, LOG_INFO);
  }
}

void WriteLogHeader() {
  const QString folder = FileOperations::GetAppPath();
  WriteLogHeader(folder, SysInfo::GetDiskFreeBytes(folder));
}

}  // namespace shell
