/*
 * Asks the Linux kernel about the machine, through statfs, statvfs, stat, sysfs, uname, sysinfo
 * and /proc/cpuinfo, and turns the answers into the texts and numbers of the log header and the
 * disk checks. The drive and free-space queries first climb to an existing folder, so a target
 * that is yet to be created gets an answer too. Nothing is cached, and a failed query ends in a
 * fixed fallback value instead of an error.
 */
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <cmath>

#include "foundations/log_writer.h"
#include "foundations/sys_info.h"

namespace SysInfo {
namespace {

// The path itself when it exists, else its nearest existing folder; empty
// for the empty path.
QString nearestExisting(const QString& path) {
  if (path.isEmpty()) return {};
  QString place = QFileInfo(path).absoluteFilePath();
  // With only /data present, "/data/new/a.txt" climbs to /data/new and then to /data. The root is
  // its own parent, which is what ends the loop if nothing is found.
  while (!QFileInfo::exists(place)) {
    const QString parent = QFileInfo(place).path();
    if (parent == place) return {};
    place = parent;
  }
  return place;
}

// File system magic numbers (statfs f_type) that tell the kind of drive.
constexpr unsigned long kNetworkFileSystems[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFE534D42,  // SMB2
    0xFF534D42,  // CIFS
    0x73757245,  // Coda
    0x5346414F,  // AFS
    0x01021997,  // 9P
    0x00C36400,  // Ceph
    0x564C,      // NCP
};
constexpr unsigned long kOpticalFileSystems[] = {0x9660 /* ISO 9660 */, 0x15013346 /* UDF */};
constexpr unsigned long kMemoryFileSystems[] = {0x01021994 /* tmpfs */, 0x858458F6 /* ramfs */};

template <std::size_t N>
bool oneOf(unsigned long type, const unsigned long (&types)[N]) {
  for (unsigned long t : types) {
    if (t == type) return true;
  }
  return false;
}

// The block device holding `place` says whether its medium is removable
// (sysfs: the disk's "removable" flag; a partition asks its disk).
bool onRemovableMedium(const QString& place) {
  struct stat st;
  if (::stat(QFile::encodeName(place).constData(), &st) != 0) return false;
  // The sysfs entry is a link; its canonical path is the device's real folder, where a partition
  // lies inside its disk's. It is empty when the file system has no block device behind it.
  const QString device =
      QFileInfo(QStringLiteral("/sys/dev/block/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev)))
          .canonicalFilePath();
  if (device.isEmpty()) return false;
  // The first flag file that opens decides. A partition such as sda1 has none of its own, so the
  // second path reads the one of sda.
  for (const QString& flag : {device + "/removable", device + "/../removable"}) {
    QFile file(flag);
    if (file.open(QIODevice::ReadOnly)) return file.readAll().trimmed() == "1";
  }
  return false;
}

// "6.1.0-18-amd64" gives 6, 1 and 0; the later numbers are ignored. Numbers that are absent stay
// 0, as do all three when uname fails.
void kernelReleaseNumbers(std::int32_t& major, std::int32_t& minor, std::int32_t& build) {
  struct utsname name;
  major = minor = build = 0;
  if (::uname(&name) != 0) return;
  const QStringList numbers =
      QString::fromLocal8Bit(name.release).split(QRegularExpression("[^0-9]+"), Qt::SkipEmptyParts);
  if (numbers.size() > 0) major = numbers[0].toInt();
  if (numbers.size() > 1) minor = numbers[1].toInt();
  if (numbers.size() > 2) build = numbers[2].toInt();
}

QByteArray readKernelFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

struct Memory {
  std::int64_t totalPhysical = 0, availablePhysical = 0, totalVirtual = 0, availableVirtual = 0;
};

Memory memoryStatus() {
  struct sysinfo info;
  if (::sysinfo(&info) != 0) return {};
  // The kernel counts memory in units of this many bytes; 0 is taken as 1 so that the figures do
  // not all become 0.
  const std::int64_t unit = info.mem_unit ? info.mem_unit : 1;
  Memory m;
  // Widened before multiplying, since unsigned long may have 32 bits: 4194304 units of 4096 bytes
  // are 17179869184.
  m.totalPhysical = static_cast<std::int64_t>(info.totalram) * unit;
  // The page cache is not added, so this can be well below what programs could still obtain.
  m.availablePhysical = static_cast<std::int64_t>(info.freeram + info.bufferram) * unit;
  m.totalVirtual = m.totalPhysical + static_cast<std::int64_t>(info.totalswap) * unit;
  m.availableVirtual = m.availablePhysical + static_cast<std::int64_t>(info.freeswap) * unit;
  return m;
}

}  // namespace

QString GetDriveTypeName(const QString& path) {
  const QString place = nearestExisting(path);
  struct statfs st;
  if (place.isEmpty() || ::statfs(QFile::encodeName(place).constData(), &st) != 0) {
    return QStringLiteral("Unknown");
  }
  // Where f_type is a signed 32-bit field, a number such as 0xFF534D42 arrives negative; the cast
  // lets it match the unsigned tables.
  const auto type = static_cast<unsigned long>(st.f_type);
  if (oneOf(type, kNetworkFileSystems)) return QStringLiteral("Network");
  if (oneOf(type, kOpticalFileSystems)) return QStringLiteral("CD-ROM");
  if (oneOf(type, kMemoryFileSystems)) return QStringLiteral("RAM Disk");
  if (onRemovableMedium(place)) return QStringLiteral("Removable");
  // Also the answer when sysfs says nothing about the device.
  return QStringLiteral("Fixed");
}

std::int32_t SafeFileLen(const QString& path) {
  const QFileInfo info(path);
  // QFileInfo reports a size for folders too, hence the isFile test. A symbolic link is followed,
  // so its target is measured.
  if (path.isEmpty() || !info.isFile()) return 0;
  // A length past the 32-bit range is kept at its largest value: callers
  // compare it with size limits, which a wrapped or zero length would pass.
  return static_cast<std::int32_t>(std::min<qint64>(info.size(), INT32_MAX));
}

std::int64_t GetDiskFreeBytes(const QString& path) {
  const QString place = nearestExisting(path);
  struct statvfs st;
  if (!place.isEmpty() && ::statvfs(QFile::encodeName(place).constData(), &st) == 0) {
    // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize: 262144
    // blocks of 4096 bytes are 1073741824 bytes.
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
  }
  // With no place found statvfs was not called and errno would be stale, so ENOENT stands in.
  // errno is saved before the logging below can change it.
  const int error = place.isEmpty() ? ENOENT : errno;
  User::WriteLog("GetDiskFreeSpaceEx API Failed (" + QString::number(error) +
                     "): Using GetDiskFreeSpace instead",
                 true, LOG_INFO);
  // The -1 of a failed fallback comes through here as well, so callers must expect it.
  return static_cast<std::int64_t>(GetDiskFreeBytesLegacy(path));
}

double GetDiskFreeBytesLegacy(const QString& path) {
  const QString place = nearestExisting(path);
  struct statfs st;
  // A failed query reports -1 (cannot be determined) rather than no free
  // space at all.
  if (place.isEmpty() || ::statfs(QFile::encodeName(place).constData(), &st) != 0 ||
      st.f_bsize <= 0 || st.f_bsize > INT32_MAX) {
    User::WriteLog(QStringLiteral("GetDiskFreeSpace API Failed"), true, LOG_INFO);
    return -1;
  }
  return static_cast<double>(st.f_bavail) * static_cast<double>(st.f_bsize);
}

int WindowsVersionCode(int platformId, int major, int minor) {
  if (platformId == 1) {
    if (major > 4) return 3;
    if (major < 4) return 0;
    if (minor == 0) return 1;
    if (minor == 10) return 3;
    if (minor == 90) return 4;
    return 0;
  }
  if (platformId == 2) {
    if (major <= 4) return 5;
    // Past major 4 the minor number alone decides: 5.0 gives 6, 5.1 gives 7.
    return minor == 0 ? 6 : 7;
  }
  return 0;
}

QString WindowsOSName(int platformId, int major, int minor, int build) {
  QString name;
  switch (WindowsVersionCode(platformId, major, minor)) {
    case 1:
      name = QStringLiteral("Windows 95 ");
      break;
    case 3:
      name = QStringLiteral("Windows 98 ");
      break;
    case 4:
      name = QStringLiteral("Windows ME ");
      break;
    case 5:
      name = QStringLiteral("Windows NT ");
      break;
    case 6:
      name = QStringLiteral("Windows 2000 ");
      break;
    case 7:
      name = QStringLiteral("Windows XP ");
      break;
    default:
      name = QStringLiteral("Undefined OS ");
      break;
  }
  return name + QStringLiteral("%1.%2 (Build %3)").arg(major).arg(minor).arg(build);
}

int GetWindowsVersion(std::int32_t& major, std::int32_t& minor, std::int32_t& build) {
  kernelReleaseNumbers(major, minor, build);
  return 0;
}

QString GetOSName() {
  struct utsname name;
  if (::uname(&name) != 0) return QStringLiteral("Undefined OS");
  return QString::fromLocal8Bit(name.sysname) + ' ' + QString::fromLocal8Bit(name.release) +
         " (Build " + QString::fromLocal8Bit(name.version) + ')';
}

QString GetProcessorInfo() {
  return ProcessorInfoFromCpuinfo(QString::fromLocal8Bit(readKernelFile("/proc/cpuinfo")));
}

QString ProcessorInfoFromCpuinfo(const QString& cpuinfo) {
  QString name;
  QString clock = QStringLiteral("-32768");
  bool haveClock = false;
  // The first processor's lines; "Processor" names the CPU on older ARM
  // kernels.
  for (const QString& line : cpuinfo.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) continue;
    const QString field = line.left(colon).trimmed();
    const QString value = line.mid(colon + 1).trimmed();
    // The comparison minds case, so the "processor : 0" counter lines of x86 are not taken for a
    // name. The first value that is not empty stays.
    if (name.isEmpty() && (field == "model name" || field == "Processor")) name = value;
    if (!haveClock && field == "cpu MHz") {
      bool ok = false;
      const double mhz = value.toDouble(&ok);
      // A clock that does not parse leaves the search open for the next processor's line;
      // "2095.998" becomes 2096.
      if (ok) {
        clock = QString::number(std::llround(mhz));
        haveClock = true;
      }
    }
  }
  return name + " (" + clock + " MHz)";
}

QString FormatMemoryKB(std::int64_t bytes) {
  const std::int64_t kilobytes = bytes / 1024;
  // 1023 bytes end here, 1536 give "1 KB". A failed sysinfo call, which leaves zeros, also shows
  // as " KB".
  if (kilobytes == 0) return QStringLiteral(" KB");
  QLocale locale;
  // The C locale omits separators by default, so they are switched on: 17179869184 bytes read
  // "16,777,216 KB" in US English.
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return locale.toString(static_cast<qlonglong>(kilobytes)) + " KB";
}

QString GetTotalPhysMemory() { return FormatMemoryKB(memoryStatus().totalPhysical); }
QString GetAvailPhysMemory() { return FormatMemoryKB(memoryStatus().availablePhysical); }
QString GetTotalVirtualMemory() { return FormatMemoryKB(memoryStatus().totalVirtual); }
QString GetAvailVirtualMemory() { return FormatMemoryKB(memoryStatus().availableVirtual); }

}  // namespace SysInfo
