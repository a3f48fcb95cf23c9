// The installation medium as `make dist` lays it out: the programs and
// libraries the installed programs use, stripped, and nothing else, with no
// link into the build machine; the install step puts exactly those files in
// place, and the installed program recognises text with them. `make dist`
// removes no folder it did not make, and keeps an earlier medium when a new
// one fails.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <set>
#include <vector>

#include "commandserver/ecf_program_harness.h"
#include "platform/com/registration.h"
#include "platform/ocr/text_pages.h"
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

// Every entry below `root` that is a symbolic link, as paths relative to it.
std::set<QString> links(const QString& root) {
  std::set<QString> found;
  QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (QFileInfo(path).isSymLink()) found.insert(QDir(root).relativeFilePath(path));
  }
  return found;
}

// The names in a folder, hidden ones too.
std::set<QString> entries(const QString& folder) {
  const QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  return {names.begin(), names.end()};
}

bool writeFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QString buildDir() { return QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath(); }

QString makeDist(const QString& build, const QString& dist, int* exitCode) {
  return run(SORTAVO_SOURCE_DIR "/scripts/make-dist.sh", {build, dist}, exitCode);
}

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
    l.output = makeDist(buildDir(), l.dist, &l.exitCode);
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
  // The hidden marker tells a later `make dist` that it may replace this folder.
  EXPECT_EQ(entries(dist_), std::set<QString>({".sortavo-medium", "Dutch", "English", "Extra",
                                               "Sortavo", "setup", "setup_report"}));
}

TEST_F(Medium, HoldsNoLinkAndItsLanguageFilesAreOnIt) {
  EXPECT_EQ(links(dist_), std::set<QString>());
  EXPECT_TRUE(QFileInfo(dist_ + "/Sortavo/Ocr/eng.traineddata").isFile());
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

// The installed program in command mode, driven through the real channel,
// recognises a page. The engine is told of no other language folder, and
// the medium holds no link (above), so the languages are the installed
// Ocr folder's own files.
TEST_F(Medium, TheInstalledProgramRecognisesAPageWithTheLanguageFilesItsOcrFolderHolds) {
  const QString target = testsupport::makeScratchDir("recognising") + "/Sortavo";
  int code = 0;
  const QString out = run(dist_ + "/English/Setup", {target}, &code);
  ASSERT_EQ(code, 0) << out.toStdString();
  EXPECT_EQ(links(target), std::set<QString>());
  ASSERT_TRUE(writeFile(testsupport::settingsDir() + "/Velmora/Sortavo 5.conf",
                        "[General]\nLogLevel=dword:00000001\n"));

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", testsupport::makeScratchDir("home"));
  env.insert("TESSDATA_PREFIX", testsupport::makeScratchDir("no-languages"));
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(target + "/sortavo_main", {"-ecf", "-hidden"});
  const auto log = [&] { return readAll(target + "/sortavo.log"); };
  QDeadlineTimer deadline(60000);
  while (!log().contains("ECF: Initialized: listening...") && !deadline.hasExpired() &&
         !program.waitForFinished(20)) {
  }
  ASSERT_TRUE(log().contains("ECF: Initialized: listening..."))
      << log().toStdString() << QString::fromUtf8(program.readAll()).toStdString();

  auto client = ecftest::connected();
  const QString dir = testsupport::makeScratchDir("archive");
  ASSERT_EQ(ecftest::ask(*client, "[8](" + (dir + "/archive.dat").toStdString() + ")"), "<BOOL>1");
  const QString truth = textpages::englishSample();
  const QString page = dir + "/text.png";
  ASSERT_TRUE(textpages::render(truth, 300, 210, 100).save(page));
  const auto doc =
      ecftest::number(ecftest::ask(*client, "[43](\\Ocr)(" + page.toStdString() + ")"));
  ASSERT_TRUE(doc.has_value());
  const std::string text = ecftest::ask(*client, "[63](" + std::to_string(*doc) + ")", 120000);
  ASSERT_EQ(text.rfind("<STR>", 0), 0u) << text << "\n" << log().toStdString();
  const textpages::WordScore score =
      textpages::wordsCorrect(truth, QString::fromStdString(text.substr(5)));
  EXPECT_GT(score.matched * 10, score.total * 8) << text;
  client.reset();
  program.kill();
  program.waitForFinished(10000);
  com::ApplyRegistryScript({{com::ScriptStep::DeleteTree, "CLSID", "", ""}});
}

// A folder `make dist` did not make is never removed nor written into: not
// the medium folder named, nor the debug folder beside it.
TEST(MediumFolder, AFolderItDidNotMakeIsRefusedAndKeptAsItWas) {
  struct Case {
    const char* name;
    const char* planted;  // below the scratch folder
  };
  const std::vector<Case> cases{
      {"the medium folder named", "medium/letter.txt"},
      {"the debug folder beside it", "medium-debug/letter.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString parent = testsupport::makeScratchDir("planted");
    ASSERT_TRUE(writeFile(parent + '/' + c.planted, "mine"));
    const std::set<QString> before = tree(parent);
    const std::set<QString> top = entries(parent);
    int code = 0;
    const QString out = makeDist(buildDir(), parent + "/medium", &code);
    EXPECT_NE(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("is not a medium folder make dist made")) << out.toStdString();
    EXPECT_EQ(tree(parent), before);
    EXPECT_EQ(entries(parent), top);
    EXPECT_EQ(readAll(parent + '/' + c.planted), "mine");
  }
}

// An earlier medium and its debug folder are replaced, but only by a
// complete new one: a layout that fails midway leaves them as they were.
TEST(MediumFolder, AnEarlierMediumIsReplacedOnlyByACompleteOne) {
  const QString parent = testsupport::makeScratchDir("earlier");
  const QString dist = parent + "/medium";
  int code = 0;
  QString out = makeDist(buildDir(), dist, &code);
  ASSERT_EQ(code, 0) << out.toStdString();
  for (const char* planted : {"medium/Sortavo/old.txt", "medium-debug/old.debug"})
    ASSERT_TRUE(writeFile(parent + '/' + planted, "earlier"));
  const std::set<QString> earlier = tree(dist);
  const std::set<QString> earlierDebug = tree(dist + "-debug");

  // A build whose icon writer fails after everything else was copied.
  const QString failing = testsupport::makeScratchDir("failing-build");
  QDir().mkpath(failing + "/bin");
  std::set<QString> needed = manifest();
  needed.insert({"setup", "setup_report"});
  for (const QString& name : needed)
    ASSERT_TRUE(QFile::link(buildDir() + "/bin/" + name, failing + "/bin/" + name))
        << name.toStdString();
  ASSERT_TRUE(writeFile(failing + "/bin/sortavo_write_icon", "#!/bin/sh\nexit 1\n"));
  QFile::setPermissions(failing + "/bin/sortavo_write_icon", QFile::ReadOwner | QFile::ExeOwner);
  out = makeDist(failing, dist, &code);
  EXPECT_NE(code, 0) << out.toStdString();
  EXPECT_EQ(entries(parent), std::set<QString>({"medium", "medium-debug"}));
  EXPECT_EQ(tree(dist), earlier);
  EXPECT_EQ(tree(dist + "-debug"), earlierDebug);
  EXPECT_EQ(readAll(dist + "/Sortavo/old.txt"), "earlier");

  out = makeDist(buildDir(), dist, &code);
  ASSERT_EQ(code, 0) << out.toStdString();
  EXPECT_EQ(entries(parent), std::set<QString>({"medium", "medium-debug"}));
  std::set<QString> expected = earlier;
  expected.erase("Sortavo/old.txt");
  EXPECT_EQ(tree(dist), expected);
  std::set<QString> expectedDebug = earlierDebug;
  expectedDebug.erase("old.debug");
  EXPECT_EQ(tree(dist + "-debug"), expectedDebug);
}

}  // namespace
