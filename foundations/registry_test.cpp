#include "foundations/registry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundations/program_end.h"
#include "foundations/test_log.h"
#include "testsupport/child_test.h"
#include "testsupport/file_opens.h"
#include "testsupport/test_environment.h"

namespace {

const QString kKey = QString::fromLatin1(Registry::kSettingsKey);

// Points the settings at a folder of the test's own.
class Settings : public testing::Test {
 protected:
  void SetUp() override { useFolder(testsupport::makeScratchDir("settings")); }
  void TearDown() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, testsupport::settingsDir());
  }
  void useFolder(const QString& folder) {
    folder_ = folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_);
  }
  QString settingsFile() const { return folder_ + "/Velmora/Sortavo 5.conf"; }
  // What the settings file holds, read around our own layer.
  QStringList storedKeys() const {
    QSettings raw(settingsFile(), QSettings::IniFormat);
    return raw.allKeys();
  }

  QString folder_;
};

TEST_F(Settings, NumbersAndTextsReadBackAsWritten) {
  const std::int32_t numbers[] = {0, 1, -1, 7, 2147483647, -2147483647 - 1, -32767};
  for (std::int32_t n : numbers) {
    ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Number", n));
    EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Number"), n);
  }
  const char* texts[] = {"C:\\Scans\\a b.dat", "/home/us er/\"quoted\" 'x'",
                         "a;b, c=d [e]",       "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
                         "@ByteArray(x)",      "dword:00000007",
                         "sz:plain",           "SZ:dword:00000001",
                         "line\r\nnext"};
  for (const char* t : texts) {
    const QString text = QString::fromUtf8(t);
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, kKey + "\\Geometry", "Text", text));
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey + "\\Geometry", "Text"), text) << t;
  }
}

TEST_F(Settings, OddKeyAndValueNamesKeepTheirValues) {
  const char* names[] = {"with blank", "a=b;c", "[x]", "%41", "\xC3\xA9t\xC3\xA9", "#1"};
  int n = 0;
  for (const char* name : names) {
    const QString key = kKey + "\\Sub Key " + QString::fromUtf8(name);
    ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, key, QString::fromUtf8(name), ++n)) << name;
  }
  n = 0;
  for (const char* name : names) {
    const QString key = kKey + "\\sub key " + QString::fromUtf8(name).toUpper();
    EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, key, QString::fromUtf8(name).toUpper()), ++n)
        << name;
  }
  EXPECT_EQ(storedKeys().size(), std::size(names));
}

TEST_F(Settings, NamesMatchWithoutRegardToCase) {
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey + "\\Ocr", "Language", 3));
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey + "\\OCR", "LANGUAGE"), 3);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, "software\\VELMORA\\sortavo 5\\ocr", "language"),
            3);
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey + "\\oCR", "LANGuage", 4));
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey + "\\Ocr", "Language"), 4);
  // One subkey and one value, under the first spelling written.
  EXPECT_EQ(storedKeys(), QStringList{"Ocr/Language"});
}

TEST_F(Settings, MissingMarkersAndDefaultsWrittenBack) {
  // An absent key path is created when the default is written.
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey + "\\New\\Deep", "Width"), -32768);
  EXPECT_EQ(Registry::GetDWORDDefault(HKEY_CURRENT_USER, kKey + "\\New\\Deep", "Width", 640), 640);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey + "\\New\\Deep", "Width"), 640);
  // A stored -32768 counts as missing and is overwritten.
  Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "LogLevel", -32768);
  EXPECT_EQ(Registry::GetDWORDDefault(HKEY_CURRENT_USER, kKey, "LogLevel", 0), 0);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "LogLevel"), 0);
  // A stored value is returned as it is.
  EXPECT_EQ(Registry::GetDWORDDefault(HKEY_CURRENT_USER, kKey, "LogLevel", 5), 0);

  // An empty text counts as missing; an empty default is written again.
  Registry::SetString(HKEY_CURRENT_USER, kKey, "Database", "");
  EXPECT_EQ(Registry::GetStringDefault(HKEY_CURRENT_USER, kKey, "Database", "/x/Scanbase.dat"),
            "/x/Scanbase.dat");
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "Database"), "/x/Scanbase.dat");
  EXPECT_EQ(Registry::GetStringDefault(HKEY_CURRENT_USER, kKey, "Empty", ""), "");
  EXPECT_TRUE(storedKeys().contains("Empty"));
}

TEST_F(Settings, TextsOf1024BytesOrMoreReadAsMissing) {
  struct Case {
    QString text;
    bool readable;
  };
  const Case cases[] = {
      {QString(1023, 'a'), true},
      {QString(1024, 'a'), false},
      {QString(5000, 'a'), false},
      {QString(511, QChar(0xE9)) + "a", true},  // 1023 bytes in UTF-8
      {QString(512, QChar(0xE9)), false},       // 1024 bytes
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, kKey, "Long", c.text));
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "Long"), c.readable ? c.text : "")
        << c.text.size();
  }
  // The too-long text is replaced by the default on the next defaulted read.
  EXPECT_EQ(Registry::GetStringDefault(HKEY_CURRENT_USER, kKey, "Long", "short"), "short");
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "Long"), "short");
}

// The query steps tell why a read found nothing: no value, or a text longer
// than the buffer; the value is left alone then.
TEST_F(Settings, QueryStepsGiveTheResultCodes) {
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Number", 42));
  ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, kKey, "Text", "seven"));
  ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, kKey, "Long", QString(1100, 'a')));
  ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, kKey, "Full", QString(1023, 'a')));
  struct Case {
    const char* name;
    long numberCode;
    std::int32_t number;
    long textCode;
    QString text;
  };
  const Case cases[] = {
      {"Number", 0, 42, 0, "*"},  // 42 = '*', then NUL bytes
      {"Text", 0, 's' | 'e' << 8 | 'v' << 16 | 'e' << 24, 0, "seven"},
      {"Long", 0, 0x61616161, Registry::kErrorMoreData, "unchanged"},
      {"Full", 0, 0x61616161, 0, QString(1023, 'a')},  // 1024 bytes with its NUL: fits
      {"Missing", Registry::kErrorFileNotFound, -1, Registry::kErrorFileNotFound, "unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t number = -1;
    QString text = "unchanged";
    EXPECT_EQ(Registry::QueryDWORDValue(HKEY_CURRENT_USER, kKey, c.name, number), c.numberCode);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(Registry::QueryStringValue(HKEY_CURRENT_USER, kKey, c.name, text), c.textCode);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(Settings, AValueReadAsTheOtherKindGivesItsDataBytes) {
  Registry::SetString(HKEY_CURRENT_USER, kKey, "Seven", "7");
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Seven"), 55);  // '7' and its NUL
  Registry::SetString(HKEY_CURRENT_USER, kKey, "Word", "ABCDEF");
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Word"), 0x44434241);
  Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Letters", 0x00434241);
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "Letters"), "ABC");
  {
    // Binary data written by another tool: its first four bytes.
    QSettings raw(settingsFile(), QSettings::IniFormat);
    raw.setValue("Binary", QByteArray("\x01\x02\x03\x04\x05", 5));
  }
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Binary"), 0x04030201);
}

TEST_F(Settings, PlacesWithoutAHomeReadMissingAndRefuseWrites) {
  struct Case {
    RootKey root;
    const char* keyPath;
    const char* valueName;
  };
  const Case cases[] = {
      {HKEY_LOCAL_MACHINE, "HARDWARE\\Description\\System\\CentralProcessor\\0", "~Mhz"},
      {HKEY_CLASSES_ROOT, "CLSID\\{00120000-B1BA-11CE-ABC6-F5B2E79D9E3F}", "Path"},
      {HKEY_LOCAL_MACHINE, Registry::kSettingsKey, "LogLevel"},
      {HKEY_CURRENT_USER, "Software\\Velmora", "Outside"},
      {HKEY_CURRENT_USER, "Software\\Other\\Sortavo 5", "Outside"},
      {HKEY_CURRENT_USER, Registry::kSettingsKey, ""},
      {HKEY_CURRENT_USER, Registry::kSettingsKey, "a/b"},
      {HKEY_CURRENT_USER, "Software\\Velmora\\Sortavo 5\\x/y", "Name"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Registry::SetDWORD(c.root, c.keyPath, c.valueName, 1)) << c.keyPath;
    EXPECT_FALSE(Registry::SetString(c.root, c.keyPath, c.valueName, "x")) << c.keyPath;
    EXPECT_EQ(Registry::GetDWORD(c.root, c.keyPath, c.valueName), -32768) << c.keyPath;
    EXPECT_EQ(Registry::GetDWORDDefault(c.root, c.keyPath, c.valueName, 9), 9) << c.keyPath;
    EXPECT_EQ(Registry::GetStringDefault(c.root, c.keyPath, c.valueName, "d"), "d") << c.keyPath;
  }
  EXPECT_TRUE(storedKeys().isEmpty());
}

TEST_F(Settings, ASettingsFileThatCannotBeWrittenFailsTheWrites) {
  // A folder where the file should be, then a file where the folder should
  // be: neither can take the settings, whoever runs the test.
  ASSERT_TRUE(QDir().mkpath(settingsFile()));
  const QString blockedByFile = testsupport::makeScratchDir("settings-file");
  QFile blocker(blockedByFile + "/Velmora");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  const struct {
    QString folder;
    QString reason;
  } cases[] = {{folder_, "it is a folder"}, {blockedByFile, "'" + blockedByFile + "/Velmora' is not a folder"}};
  for (const auto& c : cases) {
    useFolder(c.folder);
    TestLog log;
    EXPECT_FALSE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Width", 1));
    EXPECT_FALSE(Registry::SetString(HKEY_CURRENT_USER, kKey, "Name", "x"));
    EXPECT_EQ(Registry::GetDWORDDefault(HKEY_CURRENT_USER, kKey, "Width", 7), 7);
    EXPECT_EQ(Registry::GetStringDefault(HKEY_CURRENT_USER, kKey, "Name", "d"), "d");
    // Nothing failed to be written lingers as if it had been.
    EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Width"), -32768);
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "Name"), "");
    // Each refused write says so, with the reason.
    EXPECT_EQ(log.text().count("Settings not saved: the settings file '" + settingsFile() +
                               "' cannot be written: " + c.reason + "."),
              4)
        << log.text().toStdString();
  }
}

TEST_F(Settings, ABatchWritesTheFileOnceAtItsEndAndReadsItsOwnWrites) {
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Before", 1));
  {
    Registry::WriteBatch batch;
    {
      Registry::WriteBatch inner;  // nested: only the outermost writes
      EXPECT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey + "\\Geometry", "Width", 640));
      EXPECT_TRUE(inner.end());
    }
    EXPECT_TRUE(Registry::SetString(HKEY_CURRENT_USER, kKey, "Name", "batch"));
    EXPECT_EQ(Registry::GetDWORDDefault(HKEY_CURRENT_USER, kKey, "Height", 480), 480);
    // Read back through the layer inside the batch...
    EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey + "\\Geometry", "Width"), 640);
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "Name"), "batch");
    EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Before"), 1);
    // ...while the file on disk still holds only what was there before (read
    // as bytes: another settings object would share the pending writes).
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("Before"));
    EXPECT_FALSE(bytes.contains("Width") || bytes.contains("Name") || bytes.contains("Height"));
    EXPECT_TRUE(batch.end());
  }
  QStringList keys = storedKeys();
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"Before", "Geometry/Width", "Height", "Name"}));
}

// The start-up pumps events between its steps; the settings object's own
// write on the next event loop pass must not run while a batch is open.
TEST_F(Settings, ABatchWritesNothingWhileEventsArePumped) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Before", 1));
  Registry::WriteBatch batch;
  EXPECT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Width", 640));
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QFile file(settingsFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("Width"));
  EXPECT_TRUE(batch.end());
  EXPECT_TRUE(storedKeys().contains("Width"));
}

// What Qt's own writer puts into its lock: this live process's number,
// name and host. Made by a real lock elsewhere, then given up: a process
// that no longer writes, as one whose number was reused by a live program.
QByteArray liveProcessLockContents(const QString& folder) {
  QLockFile probe(folder + "/probe.lock");
  if (!probe.tryLock(0)) return {};
  QFile f(folder + "/probe.lock");
  const QByteArray contents = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  probe.unlock();
  return contents;
}

// A writer killed between making the settings lock and writing its name
// into it leaves an empty lock, and one killed later leaves its name in it;
// either is taken away (an empty one once old), whatever it names, and never
// while a live writer holds it.
TEST_F(Settings, ALockNoWriterHoldsIsTakenWhateverItNames) {
  const QByteArray liveProcess = liveProcessLockContents(folder_);
  ASSERT_TRUE(liveProcess.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
  struct Case {
    const char* what;
    QByteArray contents;
    qint64 ageMs;
    bool heldByAWriter;
    bool removed;
  };
  const Case cases[] = {
      {"empty and old", "", 60000, false, true},
      {"empty and just made: watched until old", "", 0, false, true},
      {"empty, its time an hour ahead of ours", "", -3600000, false, true},
      {"naming a writer that is gone", "4242\nsortavo_main\nhost\n", 60000, false, true},
      {"naming a live program that is not writing", liveProcess, 0, false, true},
      {"naming its writer, who holds it", liveProcess, 60000, true, false},
      {"empty and old, a live writer holding it", "", 60000, true, false},
  };
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Before", 1));
  const QString lock = settingsFile() + ".lock";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.contents);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addMSecs(-c.ageMs),
                              QFileDevice::FileModificationTime));
    // A writer holds a file lock on its lock file while it writes, as QSettings' does.
    if (c.heldByAWriter) {
      ASSERT_EQ(::flock(f.handle(), LOCK_EX | LOCK_NB), 0);
    }
    EXPECT_EQ(Registry::ClearDeadWriterLock(settingsFile(), 300), c.removed);
    EXPECT_EQ(QFile::exists(lock), !c.removed);
    f.close();
    QFile::remove(lock);
  }
}

// Nothing but a plain file is taken for a dead writer's lock, and a just
// made lock that a writer names or removes while it is watched is left for
// the next look.
TEST_F(Settings, AnyOtherLockIsLeftAsItIs) {
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Before", 1));
  const QString lock = settingsFile() + ".lock";
  const QString old = folder_ + "/old-empty";
  {
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                              QFileDevice::FileModificationTime));
  }
  ASSERT_TRUE(QFile::link(old, lock));
  EXPECT_FALSE(Registry::ClearDeadWriterLock(settingsFile(), 100));
  EXPECT_TRUE(QFileInfo(lock).isSymLink());
  EXPECT_TRUE(QFile::exists(old));
  ASSERT_TRUE(QFile::remove(lock));

  ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);  // must not block
  EXPECT_FALSE(Registry::ClearDeadWriterLock(settingsFile(), 100));
  ASSERT_TRUE(QFile::remove(lock));
  ASSERT_TRUE(QDir().mkdir(lock));
  EXPECT_FALSE(Registry::ClearDeadWriterLock(settingsFile(), 100));
  ASSERT_TRUE(QDir().rmdir(lock));

  // A writer names itself, or ends, while its just-made lock is watched.
  for (const bool names : {true, false}) {
    SCOPED_TRACE(names ? "named meanwhile" : "removed meanwhile");
    {
      QFile f(lock);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (!names) {
        QFile::remove(lock);
        return;
      }
      QFile f(lock);
      if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write("4242\nsortavo_main\nhost\n");
    });
    EXPECT_FALSE(Registry::ClearDeadWriterLock(settingsFile(), 60000));
    writer.join();
    EXPECT_EQ(QFile::exists(lock), names);
    QFile::remove(lock);
  }
}

// A write that finds a dead writer's lock just made waits for it a moment,
// not QSettings' half minute, and leaves no lock.
TEST_F(Settings, AWritePastADeadWritersLockWaitsOnlyAMoment) {
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Before", 1));
  const QString lock = settingsFile() + ".lock";
  for (const bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "a batch" : "a single write");
    {
      QFile f(lock);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QElapsedTimer timer;
    timer.start();
    if (batched) {
      Registry::WriteBatch batch;
      EXPECT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "InBatch", 3));
      EXPECT_TRUE(batch.end());
    } else {
      EXPECT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "After", 2));
    }
    EXPECT_LT(timer.elapsed(), 20000);  // QSettings alone waits 30 s
    EXPECT_FALSE(QFile::exists(lock));
  }
  EXPECT_TRUE(storedKeys().contains("After"));
  EXPECT_TRUE(storedKeys().contains("InBatch"));
}

// Held by this process on a descriptor of its own, as a live writer holds
// its lock while it writes.
class HeldLock {
 public:
  explicit HeldLock(const QString& path, const QByteArray& contents) : file_(path) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file_.write(contents);
    file_.flush();
    held_ = ::flock(file_.handle(), LOCK_EX | LOCK_NB) == 0;
  }
  bool held() const { return held_; }

 private:
  QFile file_;
  bool held_ = false;
};

// A lock nothing can clear: a folder, a link to nothing, a live writer's
// that it does not give up. In a child, whose writes would otherwise wait
// for it without end: each write fails after a moment, saying so in the
// log, a batch too, nothing failed lingers as if stored, and the lock stays.
TEST_F(Settings, AWriteALockKeepsOutFailsAfterAMomentAndTheLockStays) {
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Before", 1));
  const QString lock = settingsFile() + ".lock";
  struct Case {
    const char* what;
    std::function<bool()> make;
    std::function<bool()> stands;
  };
  std::unique_ptr<HeldLock> writer;
  const Case cases[] = {
      {"a folder", [&] { return QDir().mkdir(lock); }, [&] { return QFileInfo(lock).isDir(); }},
      {"a link to nothing", [&] { return QFile::link(folder_ + "/nothing", lock); },
       [&] { return QFileInfo(lock).isSymLink(); }},
      {"a live writer's",
       [&] {
         writer = std::make_unique<HeldLock>(lock, "4242\nsortavo_main\nhost\n");
         return writer->held();
       },
       [&] { return QFileInfo(lock).isFile() && QFileInfo(lock).size() > 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.make());
    const auto child = testsupport::runChildTest("RegistryChild.DISABLED_WritesPastAStuckLock",
                                                 60000, {"SORTAVO_TEST_SETTINGS=" + folder_});
    EXPECT_TRUE(child.passed()) << child.output.toStdString();
    EXPECT_TRUE(c.stands());
    writer.reset();
    ASSERT_TRUE(QFile::remove(lock) || QDir().rmdir(lock));
    // Gone: writes reach the file again.
    EXPECT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "After", 2));
    EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "After"), 2);
    ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "After", 0));
  }
}

TEST(RegistryChild, DISABLED_WritesPastAStuckLock) {
  const QString folder = qEnvironmentVariable("SORTAVO_TEST_SETTINGS");
  ASSERT_FALSE(folder.isEmpty());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
  TestLog log;
  EXPECT_FALSE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "First", 1));
  // The same lock again: refused at once, not waited for once more.
  EXPECT_FALSE(Registry::SetString(HKEY_CURRENT_USER, kKey, "Second", "two"));
  {
    Registry::WriteBatch batch;
    EXPECT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Batched", 3));
    EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Batched"), 3);
    EXPECT_FALSE(Registry::Flush());
    EXPECT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Batched", 4));
    EXPECT_FALSE(batch.end());
  }
  for (const char* name : {"First", "Second", "Batched"}) {
    EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, name), -32768) << name;
  }
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Before"), 1);
  const QString lock = folder + "/Velmora/Sortavo 5.conf.lock";
  EXPECT_EQ(log.text().count("Settings not saved: the settings lock '" + lock + "'"), 4)
      << log.text().toStdString();
}

struct EndingProgram {
  static inline bool ending = false;
  EndingProgram() {
    ending = true;
    Registry::SetEndRequestedCheck([] { return ending; });
  }
  ~EndingProgram() {
    ending = false;
    Registry::SetEndRequestedCheck(nullptr);
  }
};

// A program asked to end (a termination signal) waits for a lock no longer
// than any write does: an hour's wait is cut at the bound, and a lock that
// nothing can clear (a folder, a link) refuses the write at once.
TEST_F(Settings, AWaitForALockEndsAtTheWriteBoundWhenTheProgramIsAskedToEnd) {
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Before", 1));
  const QString lock = settingsFile() + ".lock";
  TestLog log;
  std::unique_ptr<HeldLock> writer;
  const struct {
    const char* what;
    std::function<bool()> make;
  } cases[] = {
      {"just made", [&] { return QFile(lock).open(QIODevice::WriteOnly); }},
      {"a live writer's",
       [&] {
         writer = std::make_unique<HeldLock>(lock, "4242\nsortavo_main\nhost\n");
         return writer->held();
       }},
      {"a folder", [&] { return QDir().mkdir(lock); }},
      {"a link to nothing", [&] { return QFile::link(folder_ + "/nothing", lock); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.make());
    {
      EndingProgram ending;
      // An hour's wait, were it not cut.
      EXPECT_FALSE(Registry::MakeWayForWrite(settingsFile(), 3600000));
    }
    EXPECT_TRUE(QFileInfo::exists(lock) || QFileInfo(lock).isSymLink());
    writer.reset();
    ASSERT_TRUE(QFile::remove(lock) || QDir().rmdir(lock));
  }
  EXPECT_EQ(log.text().count("stands and the program is ending."), 2) << log.text().toStdString();
  EXPECT_EQ(log.text().count("is held by another writer or cannot be cleared."), 2)
      << log.text().toStdString();
}

// Two programs ended together each find the other's lock of a moment: the
// write of a program asked to end waits for a live writer as any write
// does and is stored once the writer is done; a dead writer's lock is
// cleared. Nothing is refused.
TEST_F(Settings, AProgramAskedToEndWritesOnceALiveWriterIsDone) {
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Before", 1));
  const QString lock = settingsFile() + ".lock";
  TestLog log;
  {
    QFile dead(lock);
    ASSERT_TRUE(dead.open(QIODevice::WriteOnly));
    ASSERT_TRUE(dead.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                 QFileDevice::FileModificationTime));
  }
  {
    EndingProgram ending;
    EXPECT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "PastADeadWriter", 2));
  }
  EXPECT_FALSE(QFileInfo::exists(lock));

  auto writer = std::make_unique<HeldLock>(lock, "4242\nsortavo_main\nhost\n");
  ASSERT_TRUE(writer->held());
  // A write that waits opens the lock at each look.
  testsupport::FileOpens looks(lock);
  ASSERT_TRUE(looks.watching());
  std::atomic<bool> done{false};
  // The writer is done once the write has looked at its lock more than once
  // (a write that does not wait looks once): its lock goes, then its hold.
  std::thread finish([&] {
    while (looks.wait(20) < 2 && !done) {
    }
    QFile::remove(lock);
    writer.reset();
  });
  bool written = false;
  {
    EndingProgram ending;
    written = Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "PastALiveWriter", 3);
    done = true;
  }
  finish.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "PastADeadWriter"), 2);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "PastALiveWriter"), 3);
  EXPECT_FALSE(log.text().contains("Settings not saved")) << log.text().toStdString();
}

// One writer after another: a write that waits finds one live writer's
// lock, and when that one is done the next writer's lock in its place. Each
// lock gets the write's whole wait: the write goes through once the second
// is done, though both together stood longer than one wait.
TEST_F(Settings, EachWritersLockGetsAWholeWait) {
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Before", 1));
  const QString lock = settingsFile() + ".lock";
  constexpr qint64 kWaitMs = 8000;
  TestLog log;
  auto writer = std::make_unique<HeldLock>(lock, "4242\nsortavo_main\nhost\n");
  ASSERT_TRUE(writer->held());
  QElapsedTimer clock;
  clock.start();
  std::atomic<bool> done{false};
  bool swapped = false;
  // The first writer hands over to the next past half the wait: the next
  // one's lock takes its place at once (made beside it, then renamed over
  // it), so that no moment passes without a lock. The next writer is done
  // past the wait counted from the first lock, well within its own.
  std::thread writers([&] {
    const auto until = [&](qint64 ms) {
      while (clock.elapsed() < ms && !done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    until(kWaitMs / 2);
    if (done) return;
    auto next = std::make_unique<HeldLock>(lock + ".next", "4343\nsortavo_reader\nhost\n");
    swapped = next->held() && ::rename(QFile::encodeName(lock + ".next").constData(),
                                       QFile::encodeName(lock).constData()) == 0;
    writer.reset();
    until(kWaitMs + kWaitMs / 4);
    QFile::remove(lock);
    next.reset();
  });
  const bool madeWay = Registry::MakeWayForWrite(settingsFile(), kWaitMs);
  done = true;
  writers.join();
  EXPECT_TRUE(swapped);
  EXPECT_TRUE(madeWay) << log.text().toStdString();
  EXPECT_FALSE(log.text().contains("Settings not saved")) << log.text().toStdString();
}

constexpr uid_t kOtherUser = 65534;

// Lets another user reach `dir` (and read it) through this test's folders.
bool openToOthers(const QString& dir) {
  for (QString at = dir; at.startsWith(testsupport::processRoot()); at = QFileInfo(at).path()) {
    struct stat st {};
    if (::stat(QFile::encodeName(at).constData(), &st) != 0 ||
        ::chmod(QFile::encodeName(at).constData(), (st.st_mode & 07777) | 0755) != 0)
      return false;
    if (at == testsupport::processRoot()) break;
  }
  return true;
}

// Runs `child` in a child process and answers its exit code; -1 when it
// did not end within a minute (it is killed) or ended otherwise.
int exitCodeOfChild(const std::function<int()>& child) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) ::_exit(child());
  int status = -1;
  for (int i = 0; i < 600 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An empty lock of another user that this one may not read (mode 000)
// cannot be told from a live writer's: the write fails after a moment and
// the lock stays. Run as another user when the test runs as root, whom no
// permission bit stops.
TEST_F(Settings, AnUnreadableLockOfAnotherUserFailsTheWriteAfterAMoment) {
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Before", 1));
  const QString lock = settingsFile() + ".lock";
  {
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0), 0);
  const bool asRoot = ::geteuid() == 0;
  constexpr uid_t kOther = kOtherUser;
  if (asRoot) {
    // The other user may reach and write the settings, not read the lock.
    const QString velmora = folder_ + "/Velmora";
    for (const QString& path : {velmora, settingsFile()})
      ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOther, kOther), 0);
    ASSERT_TRUE(openToOthers(folder_));
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (asRoot && (::setgroups(0, nullptr) != 0 || ::setgid(kOther) != 0 || ::setuid(kOther) != 0))
      ::_exit(3);
    if (::access(QFile::encodeName(lock).constData(), R_OK) == 0) ::_exit(4);  // readable after all
    const bool written = Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Width", 7);
    const bool kept = QFileInfo::exists(lock);
    ::_exit(written ? 1 : kept ? 0 : 2);
  }
  // Loose: the write waits a moment, QSettings alone without end.
  int status = -1;
  for (int i = 0; i < 600 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the write waited for the lock for a minute";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Width"), -32768);
}

// A settings folder this user may not write (another user's, or made
// read-only) and a full disk (here a limit on the size of a file, which the
// rewritten settings pass): the writes fail, and the log says why, once for
// a batch.
TEST_F(Settings, AWriteTheFileCannotTakeSaysWhyInTheLog) {
  // Large enough that a rewrite passes the limit that the log lines fit in.
  ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, kKey, "Padding", QString(900, 'p')));
  ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, kKey + "\\Ocr", "Padding", QString(900, 'p')));
  constexpr rlim_t kFileLimit = 1024;
  ASSERT_GT(QFileInfo(settingsFile()).size(), qint64(kFileLimit));
  TestLog log;
  const bool asRoot = ::geteuid() == 0;
  const QByteArray velmora = QFile::encodeName(folder_ + "/Velmora");
  const QByteArray file = QFile::encodeName(settingsFile());
  // Whoever runs the test, the child writes the log.
  ASSERT_TRUE(openToOthers(folder_));
  ASSERT_TRUE(openToOthers(QFileInfo(g_sLogFile).path()));
  ASSERT_EQ(::chmod(QFile::encodeName(g_sLogFile).constData(), 0666), 0);
  const struct {
    const char* what;
    bool readOnly;
    std::function<bool()> inChild;
    QString reason;
  } cases[] = {
      {"a folder this user may not write", true,
       [&] {
         if (asRoot)
           return ::setgroups(0, nullptr) == 0 && ::setgid(kOtherUser) == 0 &&
                  ::setuid(kOtherUser) == 0;
         return true;
       },
       "Permission denied"},
      {"a full disk", false,
       [&] {
         ::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{kFileLimit, kFileLimit};
         return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
       },
       "File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.readOnly) {
      ASSERT_EQ(::chmod(velmora.constData(), asRoot ? 0755 : 0555), 0);
      ASSERT_EQ(::chmod(file.constData(), asRoot ? 0644 : 0444), 0);
    }
    const int code = exitCodeOfChild([&] {
      if (!c.inChild()) return 3;
      const bool single = Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Width", 7);
      Registry::WriteBatch batch;
      Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "InBatch", 1);
      Registry::SetString(HKEY_CURRENT_USER, kKey, "Name", "x");
      return single || batch.end() ? 1 : 0;
    });
    if (c.readOnly) {
      ASSERT_EQ(::chmod(velmora.constData(), 0755), 0);
      ASSERT_EQ(::chmod(file.constData(), 0644), 0);
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log.text().count("Settings not saved: the settings file '" + settingsFile() +
                               "' cannot be written: " + c.reason + "."),
              2)
        << log.text().toStdString();
    for (const char* name : {"Width", "InBatch"})
      EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, name), -32768) << name;
    // The settings that were there stay whole.
    const QString kept = Registry::GetString(HKEY_CURRENT_USER, kKey + "\\Ocr", "Padding");
    EXPECT_TRUE(kept == QString(900, 'p')) << kept.size();
  }
}

// A number written into the file by hand, as a plain decimal, reads as that
// number where a number is read, and as its text where a text is read.
TEST_F(Settings, APlainDecimalWrittenByHandReadsAsItsNumber) {
  ASSERT_TRUE(QDir().mkpath(folder_ + "/Velmora"));
  {
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\n"
            "LogLevel=1\n"
            "Spaced = 3 \n"
            "Negative=-5\n"
            "Padded=007\n"
            "Largest=4294967295\n"
            "TooLarge=4294967296\n"
            "Mixed=1x\n"
            "Hex=0x10\n"
            "Stored=dword:00000002\n"
            "\n[Ocr]\nPrimLanguage=12\n");
  }
  struct Case {
    const char* name;
    std::int32_t number;
    const char* text;
  };
  const Case cases[] = {
      {"LogLevel", 1, "1"},
      {"Spaced", 3, "3"},
      {"Negative", -5, "-5"},
      {"Padded", 7, "007"},
      {"Largest", -1, "4294967295"},
      {"TooLarge", '4' | '2' << 8 | '9' << 16 | '4' << 24, "4294967296"},  // its bytes
      {"Mixed", '1' | 'x' << 8, "1x"},
      {"Hex", '0' | 'x' << 8 | '1' << 16 | '0' << 24, "0x10"},
      {"Stored", 2, "\x02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, c.name), c.number);
    EXPECT_EQ(Registry::GetDWORDDefault(HKEY_CURRENT_USER, kKey, c.name, 9), c.number);
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, c.name), QString::fromLatin1(c.text));
  }
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey + "\\OCR", "primlanguage"), 12);
  // A text of the program's own that looks like a number stays a text.
  ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, kKey, "Label", "12"));
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "Label"), "12");
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Label"), '1' | '2' << 8);
}

TEST_F(Settings, ABatchOnAFileThatCannotBeWrittenFailsItsWrites) {
  ASSERT_TRUE(QDir().mkpath(settingsFile()));
  TestLog log;
  Registry::WriteBatch batch;
  EXPECT_FALSE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Width", 1));
  EXPECT_FALSE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Height", 2));
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Width"), -32768);
  EXPECT_FALSE(batch.end());
  // Said once for the batch.
  EXPECT_EQ(log.text().count("Settings not saved: the settings file '" + settingsFile() +
                             "' cannot be written: it is a folder."),
            1)
      << log.text().toStdString();
}

TEST_F(Settings, KindsSurviveIntoANewProcess) {
  Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Count", 7);
  Registry::SetString(HKEY_CURRENT_USER, kKey + "\\Mru", "Label", "7");
  Registry::SetString(HKEY_CURRENT_USER, kKey, "Tricky", "dword:00000001");
  Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Negative", -5);

  const auto child = testsupport::runChildTest("RegistryChild.DISABLED_ReadsAndWritesTypedValues",
                                               30000, {"SORTAVO_TEST_SETTINGS=" + folder_});
  ASSERT_TRUE(child.passed()) << child.output.toStdString();
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "FromChild"), 42);
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "TextFromChild"), "42");
}

// The program ending at once (the updater, a missing component) keeps the
// writes its open batch gathered.
TEST_F(Settings, AProgramEndingAtOnceKeepsTheGatheredWrites) {
  testsupport::runChildTest("RegistryChild.DISABLED_EndsInsideABatch", 30000,
                            {"SORTAVO_TEST_SETTINGS=" + folder_});
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Gathered"), 9);
}

TEST(RegistryChild, DISABLED_EndsInsideABatch) {
  const QString folder = qEnvironmentVariable("SORTAVO_TEST_SETTINGS");
  ASSERT_FALSE(folder.isEmpty());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
  Registry::WriteBatch batch;
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "Gathered", 9));
  EndProgram(0);
}

TEST(RegistryChild, DISABLED_ReadsAndWritesTypedValues) {
  const QString folder = qEnvironmentVariable("SORTAVO_TEST_SETTINGS");
  ASSERT_FALSE(folder.isEmpty());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Count"), 7);
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "Count"), QString(QChar(7)));
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey + "\\MRU", "label"), "7");
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey + "\\MRU", "label"), 55);
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "Tricky"), "dword:00000001");
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "Negative"), -5);
  EXPECT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "FromChild", 42));
  EXPECT_TRUE(Registry::SetString(HKEY_CURRENT_USER, kKey, "TextFromChild", "42"));
}

}  // namespace
