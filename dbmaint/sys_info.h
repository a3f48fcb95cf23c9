#pragma once
// The tool's file length and free space. Nothing here logs or raises.

#include <QString>
#include <cstdint>

namespace dbmaint::SysInfo {

// The file's length in bytes (64-bit: files past 2 GiB keep their length);
// 0 when it is missing, a folder or cannot be read.
std::int64_t SafeFileLen(const QString& path);

// Bytes free to this user on the file system of the path's root
// (FileOperations::GetRootPath); the legacy count when that fails.
std::int64_t GetDiskFreeBytes(const QString& path);
// Free bytes of that file system from its block counts; -1 on failure.
double GetDiskFreeBytesLegacy(const QString& path);

}  // namespace dbmaint::SysInfo
