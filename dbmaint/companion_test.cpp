// The companion library as the tool loads it: by name, from the program
// folder.

#include "dbmaint/companion.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/globals.h"
#include "dbmaint/tools.h"
#include "platform/dao/database.h"
#include "platform/files/library_loader.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace {

using dbmaint::Tools::LoadResString;

// The texts the tool asks for, with the number of arguments its callers
// pass to each.
int argumentsOf(int id) {
  switch (id) {
    case 40:
    case 63:
    case 77:
    case 82:
    case 97:
    case 99:
      return 2;
    case 53:
    case 75:
    case 80:
    case 109:
      return 3;
    case 24:
    case 39:
    case 44:
    case 60:
    case 62:
    case 64:
    case 65:
    case 71:
    case 73:
    case 74:
    case 76:
    case 78:
    case 79:
    case 96:
    case 98:
    case 108:
    case 111:
      return 1;
    default:
      return 0;
  }
}

bool listed(int id) {
  const int gaps[] = {21, 22, 23, 28, 57, 70, 84};
  return id >= 1 && id <= 111 && std::find(std::begin(gaps), std::end(gaps), id) == std::end(gaps);
}

TEST(Companion, HasATextForEveryListedIdWithOnePlaceholderPerArgument) {
  LoadedLibrary library(QString::fromLatin1(dbmaint::kCompanionLibrary));
  ASSERT_TRUE(library.isLoaded());
  const auto load = library.function<dbmaint::LoadStringFn>("ResLoadString");
  ASSERT_NE(load, nullptr);
  for (int id = 0; id <= 112; ++id) {
    char16_t buffer[1024] = {};
    const int count = load(id, buffer, 1024);
    if (!listed(id)) {
      EXPECT_EQ(count, 0) << id;
      continue;
    }
    ASSERT_GT(count, 0) << id;
    const QString text = QString::fromUtf16(buffer, count);
    EXPECT_EQ(text.count(QRegularExpression("%[sS]")), argumentsOf(id))
        << id << " " << text.toStdString();
    EXPECT_EQ(text.count(QRegularExpression("%[iI]")), 0) << id;
  }
  // The reader's buffer bounds the copy and is always terminated.
  char16_t small[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(load(1, small, 4), 3);
  EXPECT_EQ(small[3], 0);
  EXPECT_EQ(load(1, nullptr, 10), 0);
  EXPECT_EQ(load(1, small, 0), 0);
}

TEST(Companion, ToolsReadTextsWithTheirDefaults) {
  EXPECT_EQ(LoadResString(1), "Sortavo Database Maintenance");
  EXPECT_EQ(LoadResString(21), "Resources not found");
  EXPECT_EQ(LoadResString(103, "Niet gevonden"), "Not found");
  EXPECT_EQ(LoadResString(57, "mine"), "mine");
}

// The texts keep the library loaded: a load and an unload for every text
// made each row of a long problem list cost both. Once loaded, the library
// stays for the rest of the process, so only a fresh process can show the
// first text loading it: the check runs in a child (below).
TEST(Companion, ToolsKeepTheLibraryLoadedAfterTheFirstText) {
  const auto child =
      testsupport::runChildTest("CompanionChild.DISABLED_FirstTextKeepsTheLibraryLoaded");
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST(CompanionChild, DISABLED_FirstTextKeepsTheLibraryLoaded) {
  const QByteArray lib =
      QFile::encodeName(LoadedLibrary::resolve(QString::fromLatin1(dbmaint::kCompanionLibrary)));
  ASSERT_EQ(::dlopen(lib.constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);  // not loaded yet
  EXPECT_EQ(LoadResString(1), "Sortavo Database Maintenance");
  void* still = ::dlopen(lib.constData(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr);
  if (still) ::dlclose(still);
  // A text the library lacks still gives the caller's default.
  EXPECT_EQ(LoadResString(57, "mine"), "mine");
  EXPECT_EQ(LoadResString(2), "&Options");
}

// Runs in a program folder of its own (see below): prints what the texts
// read there.
TEST(CompanionChild, DISABLED_PrintTexts) {
  std::printf("TEXT1=%d:%s\n", int(LoadResString(1).size()), qPrintable(LoadResString(1).left(20)));
  std::printf("TEXT2=%s\n", qPrintable(LoadResString(2, "fallback")));
}

TEST(Companion, MissingLibraryGivesDefaultsAndLongTextsAreCut) {
  const QString bin = QCoreApplication::applicationDirPath();
  const QString bare = testsupport::makeScratchDir("nolib");
  const auto none =
      testsupport::runChildTestInProgramFolder("CompanionChild.DISABLED_PrintTexts", bare);
  ASSERT_TRUE(none.passed()) << none.output.toStdString();
  EXPECT_TRUE(none.output.contains("TEXT1=19:Resources not found")) << none.output.toStdString();
  EXPECT_TRUE(none.output.contains("TEXT2=fallback")) << none.output.toStdString();

  const QString longFolder = testsupport::makeScratchDir("longlib");
  const auto cut = testsupport::runChildTestInProgramFolder(
      "CompanionChild.DISABLED_PrintTexts", longFolder,
      {{bin + "/testlibs/dbmaint-longtext/libdbmaint.so", "libdbmaint.so"}});
  ASSERT_TRUE(cut.passed()) << cut.output.toStdString();
  EXPECT_TRUE(cut.output.contains("TEXT1=1023:LLLLLLLLLLLLLLLLLLLL")) << cut.output.toStdString();
  EXPECT_TRUE(cut.output.contains("TEXT2=&Options")) << cut.output.toStdString();
}

TEST(Companion, CompactsWithTheBarePasswordAndStaysLoaded) {
  const QString folder = testsupport::makeScratchDir("compact");
  const QString source = folder + "/Archive_1.pdb";
  archive::writeTemplate(archive::Template::Pictures, source);
  const QString log = folder + "/Archive.log";
  const QString lib = QCoreApplication::applicationDirPath() + "/libdbmaint.so";
  {
    LoadedLibrary library(QString::fromLatin1(dbmaint::kCompanionLibrary));
    ASSERT_TRUE(library.isLoaded());
    auto state = library.function<dbmaint::GetThreadStateFn>("GetThreadState");
    auto enable = library.function<dbmaint::EnableLogFn>("EnableLog");
    auto compact = library.function<dbmaint::CompactFn>("Compact");
    auto disable = library.function<dbmaint::DisableLogFn>("DisableLog");
    ASSERT_TRUE(state && enable && compact && disable);
    EXPECT_EQ(state(), 0);  // a fresh load
    const auto runTo = [&](const QString& destination, const QString& password) {
      enable(log.toUtf8().constData());
      compact(source.toUtf8().constData(), destination.toUtf8().constData(),
              password.toUtf8().constData());
      QElapsedTimer timer;
      timer.start();
      int s = state();
      while (s == -1 && timer.elapsed() < 30000) {
        QThread::msleep(5);
        s = state();
      }
      disable();
      return s;
    };
    const QString destination = folder + "/Archive_1.compacted";
    EXPECT_EQ(runTo(destination, dbmainttest::version5()), 0);
    EXPECT_NO_THROW(dao::Database::open(destination, false, true,
                                        archive::connectString(dbmainttest::version5())));
    // The destination exists now; a wrong password fails with the layer's number.
    EXPECT_EQ(runTo(destination, dbmainttest::version5()), 3204);
    EXPECT_EQ(runTo(folder + "/other.pdb", "wrong"), 3031);
    EXPECT_FALSE(QFile::exists(folder + "/other.pdb"));
    const QString text = dbmainttest::readText(log);
    EXPECT_EQ(text.count("Compact: Executing thread "), 3);
    EXPECT_TRUE(text.contains("Compact: Done executing thread return value = 0\r\n"));
    EXPECT_TRUE(text.contains("Compact: Done executing thread return value = 3031\r\n"));
  }
  // Freed by its loader, the library stays mapped: its worker's code is never unloaded.
  void* still = ::dlopen(QFile::encodeName(lib).constData(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr);
  if (still) ::dlclose(still);
}

}  // namespace

namespace {

TEST(Companion, WorksInAHostWithoutAnApplicationObject) {
  const QString folder = testsupport::makeScratchDir("host");
  const QString source = folder + "/Archive_1.pdb";
  archive::writeTemplate(archive::Template::Pictures, source);
  const QString bin = QCoreApplication::applicationDirPath();
  QProcess host;
  host.start(bin + "/dbmaint_companion_host",
             {bin + "/libdbmaint.so", source, folder + "/Archive_1.compacted",
              dbmainttest::version5(), folder + "/Archive.log"});
  ASSERT_TRUE(host.waitForFinished(30000));
  const QString out = QString::fromUtf8(host.readAllStandardOutput());
  EXPECT_EQ(host.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("TEXT=28\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("FRESH=0\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("STATE=0\n")) << out.toStdString();
  EXPECT_TRUE(QFile::exists(folder + "/Archive_1.compacted"));
  EXPECT_TRUE(
      dbmainttest::readText(folder + "/Archive.log").contains("Compact: Executing thread "));
}

}  // namespace
