#pragma once
// The program's environment: the switches on the command line, the kind and
// free space of the file system holding a path, file lengths, and the
// system, processor and memory texts of the log header. User-interface
// thread only; no call raises.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace SysInfo {

// --- Command line ---------------------------------------------------------

// Splits an argument text: blanks and tabs separate, an apostrophe quotes
// (an unclosed quote keeps the rest of the line), a "-" and the word after
// it stay one argument whatever blanks lie between. Element 0 is always
// empty; at most `maxCount` arguments follow, the rest of the text is
// ignored.
QStringList ParseCommandArgs(const QString& argumentText, int maxCount = 4);

// The arguments after the program's name as one text. The shell has already
// split and unquoted them; they are joined again by single blanks so that
// the parser above sees the line as typed, for everything but arguments that
// themselves held blanks.
QString CommandLineText();

// ParseCommandArgs over this process's command line.
QStringList GetCommandArgs(int maxCount = 4);

// True when "-" followed by `name` is one of the first five arguments (case
// ignored).
bool HasSwitch(const QString& name);
bool HasSwitch(const QString& name, const QString& argumentText);

// The argument after the switch "-name" among the first five, unless it is
// the last one or the next begins with "-"; the empty text otherwise.
QString GetSwitchValue(const QString& name);
QString GetSwitchValue(const QString& name, const QString& argumentText);

// --- Files and file systems -----------------------------------------------
// A path's "drive" is the file system that holds it, or that holds its
// nearest existing folder when the path does not exist yet.

// "Removable", "Fixed", "Network", "CD-ROM", "RAM Disk", or "Unknown" when
// the path is empty or the file system cannot be examined.
QString GetDriveTypeName(const QString& path);

// The length of a file in bytes; 0 when it is missing, a folder, or cannot
// be measured. Files of 2 GiB or more give 2147483647.
std::int32_t SafeFileLen(const QString& path);

// Bytes free to this user on the path's file system; on failure (logged) the
// older way below.
std::int64_t GetDiskFreeBytes(const QString& path);
// Free bytes from the file system's block counts; -1 when it cannot be
// determined (logged).
double GetDiskFreeBytesLegacy(const QString& path);

// --- System texts ---------------------------------------------------------

// The operating-system codes of the Windows builds: 1 Windows 95, 3 Windows
// 98, 4 Windows ME, 5 Windows NT, 6 Windows 2000, 7 Windows XP, 0 any other.
int WindowsVersionCode(int platformId, int major, int minor);
// "Windows XP 5.1 (Build 2600)" and the like for a Windows version record.
QString WindowsOSName(int platformId, int major, int minor, int build);

// Code 0 (not Windows); the kernel's release numbers go to the out-arguments.
int GetWindowsVersion(std::int32_t& major, std::int32_t& minor, std::int32_t& build);
// The kernel's name, release and version (uname), as
// "Linux 6.1.0-18-amd64 (Build #1 SMP ...)".
QString GetOSName();

// The processor's name and clock from the kernel's cpuinfo:
// "AMD EPYC (2096 MHz)"; an unreadable clock shows as -32768.
QString GetProcessorInfo();
// The same from a given cpuinfo text.
QString ProcessorInfoFromCpuinfo(const QString& cpuinfo);

// Memory figures (sysinfo) as whole kilobytes with the user's thousands
// separator and " KB"; a figure below 1 KB shows no digits (" KB"). The
// virtual figures are memory and swap together.
QString GetTotalPhysMemory();
QString GetAvailPhysMemory();
QString GetTotalVirtualMemory();
QString GetAvailVirtualMemory();
QString FormatMemoryKB(std::int64_t bytes);

}  // namespace SysInfo
