/*
 * Checks the SysInfo functions, mostly by running tables of inputs against results written out
 * beside them. Parsing and formatting functions get their text or numbers as arguments, so their
 * cases give the same answer on every machine. Functions that ask the running system are checked
 * for shape instead: a prefix, a suffix, a sign or membership of a list. The Drives tests share a
 * fixture with a scratch folder and a captured log, because the disk functions report failures
 * through the log as well as through their result.
 */
#include "foundations/sys_info.h"

#include <gtest/gtest.h>

#include "foundations/test_log.h"
#include <sys/statfs.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "foundations/log_writer.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/test_environment.h"

namespace {

using namespace SysInfo;

// Outside apostrophes, blanks and tabs separate arguments. An opening apostrophe also ends the
// argument before it, while a closing one does not end its own: in x'b c'd the x stands alone and
// the d joins "b c" to give "b cd". Blanks after a lone hyphen are dropped, so "- ecf" reads as
// "-ecf".
TEST(CommandLine, ParsesAsTyped) {
  struct Case {
    const char* text;
    int maximum;
    QStringList arguments;  // element 0 left out
  };
  const Case cases[] = {
      {"-ecf -hidden", 4, {"-ecf", "-hidden"}},
      {"a 'b c' d", 4, {"a", "b c", "d"}},
      {"x'b c'd", 4, {"x", "b cd"}},
      {"'b c'd", 4, {"b c", "d"}},
      {"- ecf", 4, {"-ecf"}},
      {"-  \t multi_export 1", 4, {"-multi_export", "1"}},
      {"a b c", 2, {"a", "b"}},
      {"a 'b c' d", 2, {"a", "b c"}},
      {"a b 'c d'", 2, {"a", "b"}},
      {"  a\t\tb  ", 4, {"a", "b"}},
      {"", 4, {}},
      {"a", 0, {}},
      // Unbalanced apostrophes: the open quote keeps the rest of the line.
      {"-x 'it s", 4, {"-x", "it s"}},
      {"'", 4, {""}},
      {"a''b", 4, {"a", "b"}},
      {"''' '", 4, {"", " "}},
      {"/home/u/\xC3\xA9t\xC3\xA9 [1].tif", 4, {"/home/u/\xC3\xA9t\xC3\xA9", "[1].tif"}},
      {"1 2 3 4 5 6 7", 4, {"1", "2", "3", "4"}},
  };
  for (const Case& c : cases) {
    // The parser's list starts with an element ahead of the arguments, so even an empty line gives
    // one entry. QString compares null and empty as equal, so this placeholder matches either.
    QStringList expected{QString()};
    for (const QString& a : c.arguments) expected.append(a);
    EXPECT_EQ(ParseCommandArgs(QString::fromUtf8(c.text), c.maximum), expected) << c.text;
  }
}

// The name is given without its hyphen and matched in any letter case. A value is the argument
// after the switch, unless that is itself a switch. In "-x -y -x 2" the first -x has no value, so
// the search goes on to the second and finds 2, whereas "-x 1 -x 2" stops at 1.
TEST(CommandLine, SwitchesAndTheirValues) {
  struct Case {
    const char* line;
    const char* name;
    bool present;
    const char* value;
  };
  const Case cases[] = {
      {"-ecf -hidden", "ecf", true, ""},
      {"-ecf -hidden", "HIDDEN", true, ""},
      {"-ECF", "ecf", true, ""},
      {"-ecf -hidden", "debug", false, ""},
      {"ecf", "ecf", false, ""},
      {"-multi_export 1", "multi_export", true, "1"},
      {"-multi_export 'a b'", "multi_export", true, "a b"},
      {"-multi_export -debug", "multi_export", true, ""},
      {"-multi_export", "multi_export", true, ""},
      {"-x 1 -x 2", "x", true, "1"},
      {"-x -y -x 2", "x", true, "2"},
      // Only the first five arguments are looked at.
      {"a b c d e -debug", "debug", false, ""},
      {"a b c d -debug", "debug", true, ""},
      {"a b c -multi_export 1", "multi_export", true, "1"},
      {"a b c d -multi_export 1", "multi_export", true, ""},
      {"'-ecf", "ecf", true, ""},
  };
  // An empty value is expected both for an absent switch and for one without a value, so each line
  // is put to both functions. With "a b c d -multi_export 1" the switch is the fifth argument and
  // is found, but its value would be the sixth and is not read.
  for (const Case& c : cases) {
    EXPECT_EQ(HasSwitch(c.name, c.line), c.present) << c.line << " / " << c.name;
    EXPECT_EQ(GetSwitchValue(c.name, c.line), c.value) << c.line << " / " << c.name;
  }
}

// On platform 1 the minor number decides, but only from major 4 up: 3.95 is undefined although 95
// is above 90, and 5.0 still gives code 3. On platform 2 a major below 5 gives code 5; for 5 and 6
// the minor picks 6 or 7. Other platforms give 0.
TEST(WindowsVersion, CodeAndNameTable) {
  struct Case {
    int platform, major, minor, build;
    int code;
    const char* name;
  };
  const Case cases[] = {
      {1, 4, 0, 950, 1, "Windows 95 4.0 (Build 950)"},
      {1, 4, 10, 2222, 3, "Windows 98 4.10 (Build 2222)"},
      {1, 4, 90, 3000, 4, "Windows ME 4.90 (Build 3000)"},
      {1, 4, 3, 1, 0, "Undefined OS 4.3 (Build 1)"},
      {1, 5, 0, 1, 3, "Windows 98 5.0 (Build 1)"},
      {1, 3, 95, 1, 0, "Undefined OS 3.95 (Build 1)"},
      {2, 3, 51, 1057, 5, "Windows NT 3.51 (Build 1057)"},
      {2, 4, 0, 1381, 5, "Windows NT 4.0 (Build 1381)"},
      {2, 5, 0, 2195, 6, "Windows 2000 5.0 (Build 2195)"},
      {2, 5, 1, 2600, 7, "Windows XP 5.1 (Build 2600)"},
      {2, 6, 0, 6000, 6, "Windows 2000 6.0 (Build 6000)"},
      {2, 6, 1, 7601, 7, "Windows XP 6.1 (Build 7601)"},
      {0, 3, 1, 0, 0, "Undefined OS 3.1 (Build 0)"},
      {3, 5, 1, 0, 0, "Undefined OS 5.1 (Build 0)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsVersionCode(c.platform, c.major, c.minor), c.code) << c.name;
    EXPECT_EQ(WindowsOSName(c.platform, c.major, c.minor, c.build), c.name);
  }
}

TEST(SystemTexts, ComeFromTheKernel) {
  // Starting at -1 makes an output that was left unwritten fail the checks on major and minor
  // below.
  std::int32_t major = -1, minor = -1, build = -1;
  EXPECT_EQ(GetWindowsVersion(major, minor, build), 0);
  EXPECT_GT(major, 0);
  EXPECT_GE(minor, 0);
  EXPECT_TRUE(
      GetOSName().startsWith("Linux " + QString::number(major) + "." + QString::number(minor)))
      << GetOSName().toStdString();
  EXPECT_TRUE(GetProcessorInfo().endsWith(" MHz)")) << GetProcessorInfo().toStdString();
  for (const QString& figure : {GetTotalPhysMemory(), GetAvailPhysMemory(), GetTotalVirtualMemory(),
                                GetAvailVirtualMemory()}) {
    EXPECT_TRUE(figure.endsWith(" KB"));
    // The suffix alone is three characters, and an amount under 1 KB is formatted as just that
    // suffix, so a longer text proves that a number came out.
    EXPECT_GT(figure.size(), 3) << "no digits in " << figure.toStdString();
  }
}

// The first processor's entry counts: 2096.523 rounds to 2097, and the later "Other" at 1000 is
// ignored. A capitalised "Processor" line can supply the name, while the lower-case "processor :
// 0" does not. Without a "cpu MHz" line the figure is -32768; BogoMIPS does not replace it.
TEST(SystemTexts, ProcessorLineFromCpuinfo) {
  struct Case {
    const char* cpuinfo;
    const char* text;
  };
  const Case cases[] = {
      {"processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC\ncpu MHz\t\t: "
       "2096.523\n\nprocessor\t: 1\nmodel name\t: Other\ncpu MHz\t\t: 1000.000\n",
       "AMD EPYC (2097 MHz)"},
      {"Processor\t: ARMv7 Processor rev 4 (v7l)\nBogoMIPS\t: 38.40\n",
       "ARMv7 Processor rev 4 (v7l) (-32768 MHz)"},
      {"cpu MHz : 800\n", " (800 MHz)"},
      {"", " (-32768 MHz)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProcessorInfoFromCpuinfo(c.cpuinfo), c.text);
}

TEST(SystemTexts, MemoryFiguresInTheUsersFormat) {
  struct Case {
    QLocale::Language language;
    std::int64_t bytes;
    const char* text;
  };
  // Bytes are divided by 1024 and cut, not rounded: 1023 gives no digits at all, where rounding
  // would give 1. A zero result leaves the number blank. 1536000 / 1024 is 1500, grouped with the
  // separator of the default locale.
  const Case cases[] = {
      {QLocale::C, 0, " KB"},
      {QLocale::C, 1023, " KB"},
      {QLocale::C, 1024, "1 KB"},
      {QLocale::C, 1535, "1 KB"},
      {QLocale::C, 1536000, "1,500 KB"},
      {QLocale::C, 25769803776, "25,165,824 KB"},  // beyond 32 bits
      {QLocale::Dutch, 1536000, "1.500 KB"},
  };
  for (const Case& c : cases) {
    QLocale::setDefault(QLocale(c.language));
    EXPECT_EQ(FormatMemoryKB(c.bytes), c.text);
  }
  // The default locale is shared by the whole process, so the Dutch setting of the last row must
  // not reach later tests.
  QLocale::setDefault(QLocale::system());
}

class Drives : public testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::makeScratchDir("drive"); }
  QString log() const { return log_.text(); }
  TestLog log_;
  QString dir_;
};

TEST_F(Drives, FileLengths) {
  QFile small(dir_ + "/ten thousand 'x'.bin");
  ASSERT_TRUE(small.open(QIODevice::WriteOnly));
  small.write(QByteArray(10000, 'x'));
  small.close();
  // Resizing without writing needs hardly any disk space, yet the length is 3221225472, above the
  // largest 32-bit signed value. The result is expected to stop at 2147483647 rather than wrap to
  // a negative number.
  QFile big(dir_ + "/big.pdb");  // sparse, 3 GiB
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(3LL * 1024 * 1024 * 1024));
  big.close();

  EXPECT_EQ(SafeFileLen(small.fileName()), 10000);
  EXPECT_EQ(SafeFileLen(big.fileName()), 2147483647);
  EXPECT_EQ(SafeFileLen(dir_ + "/missing.dat"), 0);
  EXPECT_EQ(SafeFileLen(dir_), 0);
  EXPECT_EQ(SafeFileLen(""), 0);
}

TEST_F(Drives, FreeSpaceOfThePathsFileSystem) {
  EXPECT_GT(GetDiskFreeBytes(dir_), 0);
  // A path not made yet is measured on the folder that will hold it.
  EXPECT_GT(GetDiskFreeBytes(dir_ + "/not/yet/made.dat"), 0);
  EXPECT_GT(GetDiskFreeBytesLegacy(dir_), 0);
  EXPECT_EQ(log(), "");
  // An empty path has no folder to fall back on, so the first method fails, the legacy one is
  // tried and fails too, and -1 comes back. The log must hold both messages in that order.
  EXPECT_EQ(GetDiskFreeBytes(""), -1);
  EXPECT_EQ(log(),
            "GetDiskFreeSpaceEx API Failed (2): Using GetDiskFreeSpace instead\r\n"
            "GetDiskFreeSpace API Failed\r\n");
}

TEST_F(Drives, DriveTypes) {
  const QStringList names{"Removable", "Fixed", "Network", "CD-ROM", "RAM Disk"};
  EXPECT_TRUE(names.contains(GetDriveTypeName(dir_)));
  EXPECT_EQ(GetDriveTypeName(dir_ + "/not/yet/made.dat"), GetDriveTypeName(dir_));
  EXPECT_EQ(GetDriveTypeName(""), "Unknown");
  struct statfs shm;
  // The RAM disk case runs only where /dev/shm exists and really is tmpfs; elsewhere it is skipped
  // instead of failing.
  if (::statfs("/dev/shm", &shm) == 0 && shm.f_type == 0x01021994 /* tmpfs */) {
    EXPECT_EQ(GetDriveTypeName("/dev/shm/none"), "RAM Disk");
  }
}

}  // namespace
