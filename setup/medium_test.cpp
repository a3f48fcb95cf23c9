// The installation medium as `make dist` lays it out: the programs and
// libraries the installed programs use, stripped, and nothing else; and the
// install step puts exactly those files in place.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <set>

#include "platform/com/registration.h"
#include "testsupport/test_environment.h"

namespace {

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
  QProcess p;
  // No screen for the install step's closing box: nobody would close it.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  p.waitForFinished(120000);
  if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAll());
}

QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool isElf(const QString& path) {
  QFile f(path);
  return !QFileInfo(path).isSymLink() && f.open(QIODevice::ReadOnly) && f.read(4) == "\x7f" "ELF";
}

// Every file and link below `root`, as paths relative to it.
std::set<QString> tree(const QString& root) {
  std::set<QString> files;
  QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files.insert(QDir(root).relativeFilePath(it.next()));
  return files;
}

std::set<QString> manifest() {
  std::set<QString> names;
  for (const QString& line : readAll(SORTAVO_SOURCE_DIR "/setup/medium_files.txt").split('\n')) {
    const QString name = line.trimmed();
    if (!name.isEmpty() && !name.startsWith('#')) names.insert(name);
  }
  return names;
}

QString buildDir() { return QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath(); }

// The medium, laid out once for the tests of this program.
struct LaidOut {
  QString dist;
  int exitCode = -1;
  QString output;
};
const LaidOut& medium() {
  static const LaidOut laid = [] {
    LaidOut l;
    l.dist = testsupport::makeScratchDir("dist") + "/medium";
    l.output = run(SORTAVO_SOURCE_DIR "/scripts/make-dist.sh", {buildDir(), l.dist}, &l.exitCode);
    return l;
  }();
  return laid;
}

class Medium : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(medium().exitCode, 0) << medium().output.toStdString();
    dist_ = medium().dist;
  }
  QString dist_;
};

TEST_F(Medium, HoldsTheNamedFilesOfTheProgramFolderAndNoOthers) {
  std::set<QString> top;
  for (const QString& name : QDir(dist_ + "/Sortavo").entryList(QDir::AllEntries | QDir::Hidden |
                                                                QDir::System | QDir::NoDotAndDotDot))
    top.insert(name);
  std::set<QString> expected = manifest();
  expected.insert("sortavo.png");
  EXPECT_EQ(top, expected);
  for (const char* beside : {"setup", "setup_report", "English/Setup", "Dutch/Setup"})
    EXPECT_TRUE(QFileInfo(dist_ + '/' + beside).isExecutable()) << beside;
  const QStringList root = QDir(dist_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  EXPECT_EQ(std::set<QString>(root.begin(), root.end()),
            std::set<QString>({"Dutch", "English", "Extra", "Sortavo", "setup", "setup_report"}));
}

TEST_F(Medium, ItsProgramsAreStrippedAndNoneIsATestProgram) {
  int elves = 0;
  for (const QString& rel : tree(dist_)) {
    const QString path = dist_ + '/' + rel;
    if (!isElf(path)) continue;
    ++elves;
    const QString sections = run("readelf", {"-S", "-W", path});
    EXPECT_FALSE(sections.contains(".debug_info")) << rel.toStdString() << " keeps its debug information";
    const QString dynamic = run("readelf", {"-d", "-W", path});
    for (const char* testLibrary : {"libgtest", "libgmock", "libbenchmark", "libQt6Test"})
      EXPECT_FALSE(dynamic.contains(QLatin1String(testLibrary)))
          << rel.toStdString() << " is a test program: it links " << testLibrary;
  }
  EXPECT_GE(elves, 17);
}

TEST_F(Medium, EveryLibraryItsProgramsLinkOrLoadByNameIsOnIt) {
  const QString program = dist_ + "/Sortavo";
  for (const QString& rel : tree(program)) {
    const QString path = program + '/' + rel;
    if (!isElf(path)) continue;
    const QString resolved = run("ldd", {path});
    EXPECT_FALSE(resolved.contains("not found")) << rel.toStdString() << ":\n" << resolved.toStdString();
    // Nothing is found in the build's own folders: the medium stands alone.
    EXPECT_FALSE(resolved.contains(buildDir())) << rel.toStdString() << ":\n" << resolved.toStdString();
  }
  // Libraries the programs load by their old names at run time.
  static const QRegularExpression byName(QStringLiteral(R"re("(\w+)\.dll")re"));
  std::set<QString> loaded;
  QDirIterator it(QStringLiteral(SORTAVO_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // The resource library's version block names its file of old, not a library to load.
    if (path.contains("/build") || path.contains("/bench/") || path.endsWith("_test.cpp") ||
        path.endsWith("/version_block.cpp"))
      continue;
    for (auto m = byName.globalMatch(readAll(path)); m.hasNext();) loaded.insert(m.next().captured(1));
  }
  EXPECT_GE(loaded.size(), 5u);
  for (const QString& name : loaded)
    EXPECT_TRUE(QFileInfo::exists(program + "/lib" + name + ".so")) << "lib" << name.toStdString() << ".so";
}

TEST_F(Medium, TheInstallStepInstallsWhatTheMediumHolds) {
  const QString target = testsupport::makeScratchDir("installed") + "/Sortavo";
  int code = 0;
  const QString out = run(dist_ + "/English/Setup", {target}, &code);
  ASSERT_EQ(code, 0) << out.toStdString();
  std::set<QString> expected = tree(dist_ + "/Sortavo");
  expected.insert("Scanbases/Scanbase30.dat");
  EXPECT_EQ(tree(target), expected);
  com::ApplyRegistryScript({{com::ScriptStep::DeleteTree, "CLSID", "", ""}});
}

}  // namespace
