// The installation medium as `make dist` lays it out: the programs and
// libraries the installed programs use, stripped, and nothing else, with no
// link into the build machine; the install step puts exactly those files in
// place, and the installed program recognises text with them. `make dist`
// removes no folder it did not make, keeps an earlier medium when a new one
// fails or is stopped, and tidies up after a run ended by force, or stops
// with nothing touched when it cannot. It reaches into no file system
// mounted in a folder it would remove.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "commandserver/ecf_program_harness.h"
#include "platform/com/registration.h"
#include "platform/ocr/text_pages.h"
#include "testsupport/test_environment.h"

// Readable QStrings in test failure messages (as testsupport/test_child.h has it).
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// `pathFirst`, when given, is searched for programs before the usual PATH.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr,
            const QString& pathFirst = {}) {
  QProcess p;
  // No screen for the install step's closing box: nobody would close it.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  if (!pathFirst.isEmpty()) env.insert("PATH", pathFirst + ':' + env.value("PATH"));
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

bool writeProgram(const QString& path, const QByteArray& script) {
  return writeFile(path, script) &&
         QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString buildDir() { return QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath(); }

QString makeDist(const QString& build, const QString& dist, int* exitCode,
                 const QString& pathFirst = {}) {
  return run(SORTAVO_SOURCE_DIR "/scripts/make-dist.sh", {build, dist}, exitCode, pathFirst);
}

// A build of what `make dist` needs, laid out in a moment: the real
// launcher and its box (they are stripped), a few bytes for each file of
// the program folder, and the icon writer given.
QString smallBuild(const QByteArray& iconWriter) {
  const QString bin = testsupport::makeScratchDir("small-build") + "/bin";
  QDir().mkpath(bin);
  for (const char* program : {"setup", "setup_report"})
    if (!QFile::link(buildDir() + "/bin/" + program, bin + '/' + program)) return {};
  for (const QString& name : manifest())
    if (!writeFile(bin + '/' + name, name.toUtf8())) return {};
  return writeProgram(bin + "/sortavo_write_icon", iconWriter) ? QFileInfo(bin).path() : QString();
}
const QByteArray kIconWriter = "#!/bin/sh\necho icon > \"$1\"\n";
// Fails after everything else was copied.
const QByteArray kFailingIconWriter = "#!/bin/sh\nexit 1\n";

// No process has this number: Linux numbers them below 2^22.
const QString kEndedRun = QStringLiteral("2147483647");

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
  ecftest::writeStartingSettings(testsupport::programSettingsFile());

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

// What a test plants: a user's file, a marker or a look-alike of one (only a
// regular file that is no link marks a folder as one `make dist` made), or
// a link to a marked folder of the user's.
enum class Entry { Letter, Marker, MarkerLink, MarkerHardLink, Pipe, Folder, LinkToMarkedFolder };

// Plants `entry` at `path` below `parent`; what a link points to goes below
// `elsewhere`.
bool plant(const QString& parent, const QString& elsewhere, const QString& path, Entry entry) {
  const QString at = parent + '/' + path;
  const QString target = elsewhere + '/' + QFileInfo(path).fileName();
  QDir().mkpath(QFileInfo(at).path());
  switch (entry) {
    case Entry::Letter:
      return writeFile(at, "mine");
    case Entry::Marker:
      return writeFile(at, "marker");
    case Entry::MarkerLink:
      return writeFile(target, "marker") && QFile::link(target, at);
    case Entry::MarkerHardLink:
      return writeFile(target, "marker") &&
             ::link(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
    case Entry::Pipe:
      return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
    case Entry::Folder:
      return QDir().mkpath(at);
    case Entry::LinkToMarkedFolder:
      return writeFile(target + "/letter.txt", "mine") &&
             writeFile(target + "/.sortavo-medium", "marker") && QFile::link(target, at);
  }
  return false;
}

// A folder `make dist` did not make is never removed nor written into: not
// the medium folder named, nor the debug folder beside it, whatever looks
// like a marker in it.
TEST(MediumFolder, AFolderItDidNotMakeIsRefusedAndKeptAsItWas) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, Entry>> planted;  // below the scratch folder
    const char* letter;                                  // the user's file
  };
  const std::vector<Case> cases{
      {"the medium folder named", {{"medium/letter.txt", Entry::Letter}}, "medium/letter.txt"},
      {"the debug folder beside it",
       {{"medium-debug/letter.txt", Entry::Letter}},
       "medium-debug/letter.txt"},
      {"a marker that is a symbolic link",
       {{"medium/letter.txt", Entry::Letter}, {"medium/.sortavo-medium", Entry::MarkerLink}},
       "medium/letter.txt"},
      {"a debug folder's marker that is a symbolic link",
       {{"medium/.sortavo-medium", Entry::Marker},
        {"medium-debug/letter.txt", Entry::Letter},
        {"medium-debug/.sortavo-medium-debug", Entry::MarkerLink}},
       "medium-debug/letter.txt"},
      {"a marker that is a hard link",
       {{"medium/letter.txt", Entry::Letter}, {"medium/.sortavo-medium", Entry::MarkerHardLink}},
       "medium/letter.txt"},
      {"a marker that is a named pipe",
       {{"medium/letter.txt", Entry::Letter}, {"medium/.sortavo-medium", Entry::Pipe}},
       "medium/letter.txt"},
      {"a marker that is a folder",
       {{"medium/letter.txt", Entry::Letter}, {"medium/.sortavo-medium", Entry::Folder}},
       "medium/letter.txt"},
      {"a link named as the medium folder",
       {{"medium", Entry::LinkToMarkedFolder}},
       "medium/letter.txt"},
  };
  const QString build = smallBuild(kIconWriter);
  ASSERT_FALSE(build.isEmpty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString parent = testsupport::makeScratchDir("planted");
    const QString elsewhere = testsupport::makeScratchDir("elsewhere");
    for (const auto& [path, entry] : c.planted) ASSERT_TRUE(plant(parent, elsewhere, path, entry));
    const std::set<QString> before = tree(parent);
    const std::set<QString> top = entries(parent);
    const std::set<QString> beforeElsewhere = tree(elsewhere);
    int code = 0;
    const QString out = makeDist(build, parent + "/medium", &code);
    EXPECT_NE(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("is not a medium folder make dist made")) << out.toStdString();
    EXPECT_EQ(tree(parent), before);
    EXPECT_EQ(entries(parent), top);
    EXPECT_EQ(tree(elsewhere), beforeElsewhere);
    EXPECT_EQ(readAll(parent + '/' + c.letter), "mine");
  }
}

// An earlier medium and its debug folder are replaced, but only by a
// complete new one: a layout that fails midway leaves them as they were.
// (The medium of the real build is laid out by the tests above; what is
// replaced when does not hang on its size.)
TEST(MediumFolder, AnEarlierMediumIsReplacedOnlyByACompleteOne) {
  const QString parent = testsupport::makeScratchDir("earlier");
  const QString dist = parent + "/medium";
  const QString build = smallBuild(kIconWriter);
  ASSERT_FALSE(build.isEmpty());
  int code = 0;
  QString out = makeDist(build, dist, &code);
  ASSERT_EQ(code, 0) << out.toStdString();
  for (const char* planted : {"medium/Sortavo/old.txt", "medium-debug/old.debug"})
    ASSERT_TRUE(writeFile(parent + '/' + planted, "earlier"));
  const std::set<QString> earlier = tree(dist);
  const std::set<QString> earlierDebug = tree(dist + "-debug");

  const QString failing = smallBuild(kFailingIconWriter);
  ASSERT_FALSE(failing.isEmpty());
  out = makeDist(failing, dist, &code);
  EXPECT_NE(code, 0) << out.toStdString();
  EXPECT_EQ(entries(parent), std::set<QString>({"medium", "medium-debug"}));
  EXPECT_EQ(tree(dist), earlier);
  EXPECT_EQ(tree(dist + "-debug"), earlierDebug);
  EXPECT_EQ(readAll(dist + "/Sortavo/old.txt"), "earlier");

  out = makeDist(build, dist, &code);
  ASSERT_EQ(code, 0) << out.toStdString();
  EXPECT_EQ(entries(parent), std::set<QString>({"medium", "medium-debug"}));
  std::set<QString> expected = earlier;
  expected.erase("Sortavo/old.txt");
  EXPECT_EQ(tree(dist), expected);
  std::set<QString> expectedDebug = earlierDebug;
  expectedDebug.erase("old.debug");
  EXPECT_EQ(tree(dist + "-debug"), expectedDebug);
}

// What a run ended by force (kill -9) left beside the medium is tidied up by
// the next run, even one that fails: an earlier medium it had moved aside
// goes back to its empty place (a second one goes, a medium being there),
// the folders it was laying out go. Whatever is not marked as the script's
// own, or belongs to a run still going or to another medium, stays.
TEST(MediumFolder, WhatARunEndedByForceLeftIsPutBackOrRemovedAndNothingElse) {
  const QString parent = testsupport::makeScratchDir("ended");
  const QString elsewhere = testsupport::makeScratchDir("elsewhere");
  const QString running = QString::number(QCoreApplication::applicationPid());
  struct Left {
    QString folder;
    const char* marker;  // its marker, or nullptr
    Entry entry;
  };
  // Folders of the ended run, which go or go back. The ones named without a
  // number come from earlier versions of the script.
  const std::vector<Left> ours{
      {".medium.old." + kEndedRun + ".a1B2c3", ".sortavo-medium", Entry::Marker},
      {".medium.old." + kEndedRun + ".d4E5f6", ".sortavo-medium", Entry::Marker},
      {".medium-debug.old.g7H8i9", ".sortavo-medium-debug", Entry::Marker},
      {".medium.new." + kEndedRun + ".j1K2l3", ".sortavo-medium", Entry::Marker},
      {".medium-debug.new.k4L5m6", ".sortavo-medium-debug", Entry::Marker},
  };
  const std::vector<Left> others{
      {".medium.new." + kEndedRun + ".n7P8q9", nullptr, Entry::Marker},
      {".medium.new." + kEndedRun + ".r1S2t3", ".sortavo-medium", Entry::MarkerLink},
      {".medium.new." + kEndedRun + ".u4V5w6", ".sortavo-medium", Entry::MarkerHardLink},
      {".medium-debug.new." + kEndedRun + ".x7Y8z9", ".sortavo-medium", Entry::Marker},
      {".medium.new." + running + ".a2B3c4", ".sortavo-medium", Entry::Marker},
      {".medium.new.x.new." + kEndedRun + ".b5C6d7", ".sortavo-medium", Entry::Marker},
  };
  for (const Left& l : ours) {
    ASSERT_TRUE(plant(parent, elsewhere, l.folder + '/' + l.marker, l.entry));
    ASSERT_TRUE(writeFile(parent + '/' + l.folder + "/Sortavo/old.txt", "earlier"));
  }
  std::set<QString> expected{"medium", "medium-debug"};
  for (const Left& l : others) {
    ASSERT_TRUE(plant(parent, elsewhere, l.folder + "/letter.txt", Entry::Letter));
    if (l.marker) {
      ASSERT_TRUE(plant(parent, elsewhere, l.folder + '/' + l.marker, l.entry));
    }
    expected.insert(l.folder);
  }
  ASSERT_TRUE(
      plant(parent, elsewhere, ".medium.new." + kEndedRun + ".e8F9g1", Entry::LinkToMarkedFolder));
  expected.insert(".medium.new." + kEndedRun + ".e8F9g1");
  const std::set<QString> beforeElsewhere = tree(elsewhere);

  const QString failing = smallBuild(kFailingIconWriter);
  ASSERT_FALSE(failing.isEmpty());
  int code = 0;
  const QString out = makeDist(failing, parent + "/medium", &code);
  EXPECT_NE(code, 0) << out.toStdString();
  EXPECT_EQ(entries(parent), expected) << out.toStdString();
  EXPECT_EQ(readAll(parent + "/medium/Sortavo/old.txt"), "earlier");
  EXPECT_EQ(readAll(parent + "/medium-debug/Sortavo/old.txt"), "earlier");
  for (const Left& l : others)
    EXPECT_EQ(readAll(parent + '/' + l.folder + "/letter.txt"), "mine") << l.folder.toStdString();
  EXPECT_EQ(tree(elsewhere), beforeElsewhere);
}

// An earlier debug folder a killed run moved aside goes only once the debug
// folder in place belongs to the medium in place. Beside one of another run
// (here the killed run's own, whose new medium was removed by hand) it is
// kept, and the run says where.
TEST(MediumFolder, AnEarlierDebugFolderGoesOnlyOnceTheOneInPlaceBelongsToTheMedium) {
  const QString parent = testsupport::makeScratchDir("unpaired");
  const QByteArray killedRun = kEndedRun.toUtf8() + ".a1B2c3";
  const QByteArray earlierRun = kEndedRun.toUtf8() + ".d4E5f6";
  const QString oldDebug = ".medium-debug.old." + kEndedRun + ".g7H8i9";
  const QString oldMedium = ".medium.old." + kEndedRun + ".j1K2l3";
  ASSERT_TRUE(writeFile(parent + "/medium-debug/.sortavo-medium-debug",
                        "Debug information\nRun: " + killedRun + '\n'));
  ASSERT_TRUE(writeFile(parent + "/medium-debug/new.debug", "new"));
  ASSERT_TRUE(writeFile(parent + '/' + oldDebug + "/.sortavo-medium-debug",
                        "Debug information\nRun: " + earlierRun + '\n'));
  ASSERT_TRUE(writeFile(parent + '/' + oldDebug + "/old.debug", "earlier"));
  ASSERT_TRUE(writeFile(parent + '/' + oldMedium + "/.sortavo-medium",
                        "Installation medium\nRun: " + earlierRun + '\n'));
  ASSERT_TRUE(writeFile(parent + '/' + oldMedium + "/Sortavo/old.txt", "earlier"));

  const QString failing = smallBuild(kFailingIconWriter);
  ASSERT_FALSE(failing.isEmpty());
  int code = 0;
  const QString out = makeDist(failing, parent + "/medium", &code);
  EXPECT_NE(code, 0) << out.toStdString();
  EXPECT_TRUE(out.contains("make dist: the earlier " + parent + "/medium-debug is kept as " +
                           parent + '/' + oldDebug + '\n'))
      << out.toStdString();
  EXPECT_EQ(entries(parent), std::set<QString>({"medium", "medium-debug", oldDebug}));
  EXPECT_EQ(readAll(parent + "/medium/Sortavo/old.txt"), "earlier");
  EXPECT_EQ(readAll(parent + '/' + oldDebug + "/old.debug"), "earlier");
  EXPECT_EQ(readAll(parent + "/medium-debug/new.debug"), "new");
}

// How a run is stopped: at a call of `tool` whose " $* " matches the shell
// pattern `args`, as the call starts (`before`) or once it is done, after
// `meanwhile` (shell commands) ran.
struct Call {
  const char* tool;
  const char* args;
  bool before;
  const char* meanwhile = "";
};

// `kill PID` reaches the script alone; Ctrl+C and a kill of the whole job
// reach every program in it, cutting the one running short.
struct Signal {
  const char* name;
  const char* whom;  // the script, or its whole process group
  int exitCode;      // none for KILL: the next run tidies up
};
const Signal kKill{"KILL", "0", -1};

// A stand-in for the call's program, in `dir`: the program as usual, but the
// script is stopped by `signal` at that call.
bool writeStopping(const QString& dir, const Call& call, const Signal& signal,
                   const QString& parent) {
  const QString real = QStandardPaths::findExecutable(call.tool);
  if (real.isEmpty()) return false;
  const QString script = QStringLiteral(R"(#!/bin/sh
parent="%1"
read -r _ _ _ _ job _ < /proc/$$/stat
hit=
case " $* " in %2) hit=1 ;; esac
stop() { %3
  kill -%4 %5; }
if [ -n "$hit" ] && [ %6 = 1 ]; then stop; fi
"%7" "$@" || exit
if [ -n "$hit" ] && [ %6 = 0 ]; then stop; fi
)")
                             .arg(parent, call.args, call.meanwhile, signal.name, signal.whom,
                                  call.before ? "1" : "0", real);
  return writeProgram(dir + '/' + call.tool, script.toUtf8());
}

// Stand-ins, in `dir`, for the programs the script adds, removes and renames
// folders with, that change nothing directly in `parent`, as when it is
// immutable (chattr +i, which root too must obey; a read-only folder does
// not stop root). What its folders hold can still go: `rm -rf` of one of
// them empties it and fails on the folder itself.
bool writeImmutableParent(const QString& dir, const QString& parent) {
  const QString rm = QStandardPaths::findExecutable("rm");
  for (const char* tool : {"mkdir", "mv", "rm", "rmdir"}) {
    const QString real = QStandardPaths::findExecutable(tool);
    if (real.isEmpty() || rm.isEmpty()) return false;
    const QString script = QStringLiteral(R"(#!/bin/sh
parent="%1"
refused=
for a in "$@"; do
  case "${a%/}" in "$parent"/*/*|-*) ;; "$parent"/*) refused=$a ;; esac
done
[ -n "$refused" ] || exec "%2" "$@"
[ "${0##*/}" = rm ] || { echo "${0##*/}: cannot change '$refused': Operation not permitted" >&2; exit 1; }
status=0
for a in "$@"; do
  case "${a%/}" in
    -*) ;;
    "$parent"/*/*) "%3" -rf -- "$a" || status=1 ;;
    "$parent"/*)
      [ ! -d "$a" ] || [ -L "$a" ] || "%3" -rf -- "$a"/* "$a"/.[!.]* "$a"/..?*
      echo "rm: cannot remove '$a': Operation not permitted" >&2
      status=1 ;;
  esac
done
exit $status
)")
                               .arg(parent, real, rm);
    if (!writeProgram(dir + '/' + tool, script.toUtf8())) return false;
  }
  return true;
}

// A run of make dist as a job: it leads a process group of its own (setsid),
// with the programs in `standIns` found first. A run takes a second or two;
// one still going after a minute spins, and is killed with its group.
struct Ended {
  bool finished = false;
  bool crashed = false;  // ended by a signal it did not handle
  int exitCode = -1;
  QString out;
  QString errors;
};
Ended runAsJob(const QString& build, const QString& dist, const QString& standIns = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!standIns.isEmpty()) env.insert("PATH", standIns + ':' + env.value("PATH"));
  p.setProcessEnvironment(env);
  // Signals as a terminal leaves them, whatever this program was started with.
  p.setChildProcessModifier([] {
    for (const int sig : {SIGHUP, SIGINT, SIGTERM}) ::signal(sig, SIG_DFL);
  });
  p.start("setsid", {"-w", SORTAVO_SOURCE_DIR "/scripts/make-dist.sh", build, dist});
  Ended e;
  e.finished = p.waitForFinished(60000);
  if (!e.finished && p.processId() > 0) {
    ::kill(-static_cast<pid_t>(p.processId()), SIGKILL);
    p.waitForFinished(10000);
  }
  e.crashed = p.exitStatus() == QProcess::CrashExit;
  e.exitCode = p.exitCode();
  e.out = QString::fromUtf8(p.readAllStandardOutput());
  e.errors = QString::fromUtf8(p.readAllStandardError());
  return e;
}

// What a row leaves at and beside the place before the run it stops, besides
// the earlier pair.
enum class Before {
  Nothing,
  // A run killed once its new debug folder was in, before its medium; then
  // a run on an immutable parent, whose tidy step cannot move that lone
  // debug folder back.
  ARunKilledBetweenItsMovesThenOneOnAnImmutableParent,
  // A run killed once both its new folders were made; then a run on an
  // immutable parent, whose tidy step cannot remove them.
  ARunKilledWithItsNewFoldersThenOneOnAnImmutableParent,
  // Beside the pair, a folder named as the new medium of the run its debug
  // marker names, holding a copy of the medium's marker.
  AFolderNamedAsTheNewMediumOfThePairsRun,
  // A debug marker whose Run line holds ten million digits.
  ADebugMarkerWithALongRunLine,
  // The same, with no medium beside it.
  ALoneDebugMarkerWithALongRunLine,
};

// What is at the place once the run was stopped (and, after a kill, the
// next run tidied up).
enum class Left { Earlier, New, Nothing, EarlierAside, EarlierDebugFolderAlone };

struct Step {
  const char* name;  // in the test's name
  Call call;
  bool earlier;  // an earlier medium is at the place
  Left left;
  Before before = Before::Nothing;
};

void PrintTo(const Step& step, std::ostream* out) { *out << step.name; }
void PrintTo(const Signal& signal, std::ostream* out) { *out << signal.name; }

// Replaces the second line of a marker.
bool writeRunLine(const QString& marker, const QByteArray& line) {
  QFile f(marker);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray first = f.readLine();
  f.close();
  return writeFile(marker, first + line);
}

// Leaves the place as `before` says.
void leave(Before before, const QString& parent, const QString& build) {
  const QString dist = parent + "/medium";
  const QString marker = dist + "/.sortavo-medium";
  const QString debugMarker = dist + "-debug/.sortavo-medium-debug";
  switch (before) {
    case Before::Nothing:
      return;
    case Before::ARunKilledBetweenItsMovesThenOneOnAnImmutableParent:
    case Before::ARunKilledWithItsNewFoldersThenOneOnAnImmutableParent: {
      const Call killedAt =
          before == Before::ARunKilledBetweenItsMovesThenOneOnAnImmutableParent
              ? Call{"mv", R"(*"/medium-debug ")", false}
              : Call{"mkdir", R"(*"/.medium-debug.new."*)", false};
      const QString killing = testsupport::makeScratchDir("killing");
      ASSERT_TRUE(writeStopping(killing, killedAt, kKill, parent));
      const Ended killed = runAsJob(build, dist, killing);
      ASSERT_TRUE(killed.finished && killed.crashed) << killed.errors.toStdString();
      const std::set<QString> left = tree(parent);
      const std::set<QString> leftTop = entries(parent);
      ASSERT_GT(leftTop.size(), 2u);

      // The tidy step fails at its first step, and the run ends there with
      // nothing touched: no folder moved, none emptied, no marker gone.
      const QString immutable = testsupport::makeScratchDir("immutable");
      ASSERT_TRUE(writeImmutableParent(immutable, parent));
      const Ended refused = runAsJob(build, dist, immutable);
      ASSERT_TRUE(refused.finished);
      EXPECT_FALSE(refused.crashed);
      EXPECT_EQ(refused.exitCode, 1) << refused.errors.toStdString();
      EXPECT_TRUE(refused.errors.contains("make dist: " + parent)) << refused.errors.toStdString();
      EXPECT_EQ(refused.out.toStdString(), "");
      EXPECT_EQ(tree(parent), left) << refused.errors.toStdString();
      EXPECT_EQ(entries(parent), leftTop) << refused.errors.toStdString();
      return;
    }
    case Before::AFolderNamedAsTheNewMediumOfThePairsRun: {
      // A run no process has now: the folder is not one of a run going on.
      const QByteArray stamp = kEndedRun.toUtf8() + ".a1B2c3";
      ASSERT_TRUE(writeRunLine(marker, "Run: " + stamp + '\n'));
      ASSERT_TRUE(writeRunLine(debugMarker, "Run: " + stamp + '\n'));
      const QString named = parent + "/.medium.new." + stamp;
      ASSERT_TRUE(QDir().mkpath(named) && QFile::copy(marker, named + "/.sortavo-medium"));
      return;
    }
    case Before::ADebugMarkerWithALongRunLine:
    case Before::ALoneDebugMarkerWithALongRunLine:
      ASSERT_TRUE(writeRunLine(debugMarker, "Run: " + QByteArray(10'000'000, '1') + ".a1B2c3\n"));
      if (before == Before::ALoneDebugMarkerWithALongRunLine) {
        ASSERT_TRUE(QDir(dist).removeRecursively());
      }
      return;
  }
}

// A run stopped at any step leaves a whole pair at the place and nothing of
// its own beside it: the earlier medium and its debug folder until both new
// ones are in, the new ones from then on. It says so in one line, with no
// shell complaint, and exits as stopped. A run killed outright at the same
// step leaves folders beside the place that the next run, even one that
// fails, turns into that same pair. When a folder took the empty place
// meanwhile, that folder is left alone and the run says where the earlier
// medium is. So too after a hostile or failed run before it: a tidy step
// that failed touched nothing, a debug folder beside a medium in place is
// never taken for a lone one, and a marker's long line is read at once.
class ARunStoppedOrKilled : public testing::TestWithParam<std::tuple<Step, Signal>> {};

TEST_P(ARunStoppedOrKilled, LeavesAWholePairAtItsPlace) {
  const auto& [step, signal] = GetParam();
  const QString build = smallBuild(kIconWriter);
  const QString failing = smallBuild(kFailingIconWriter);
  ASSERT_FALSE(build.isEmpty());
  ASSERT_FALSE(failing.isEmpty());
  const QString parent = testsupport::makeScratchDir("stopped");
  const QString dist = parent + "/medium";
  std::set<QString> earlier, earlierDebug;
  if (step.earlier) {
    int code = 0;
    const QString out = makeDist(build, dist, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    // What tells the earlier pair from the new one.
    ASSERT_TRUE(writeFile(dist + "/Sortavo/old.txt", "earlier"));
    ASSERT_TRUE(writeFile(dist + "-debug/old.debug", "earlier"));
    earlier = tree(dist);
    earlierDebug = tree(dist + "-debug");
  }
  ASSERT_NO_FATAL_FAILURE(leave(step.before, parent, build));

  const QString stopping = testsupport::makeScratchDir("stopping");
  ASSERT_TRUE(writeStopping(stopping, step.call, signal, parent)) << step.call.tool;
  const Ended stopped = runAsJob(build, dist, stopping);
  ASSERT_TRUE(stopped.finished) << "the run went on after a minute";
  const QString& errors = stopped.errors;

  QString said;  // what is said of the earlier medium moved aside
  if (signal.exitCode < 0) {
    // The next run tidies up before it fails.
    const Ended next = runAsJob(failing, dist);
    ASSERT_TRUE(next.finished) << "the next run went on after a minute";
    said = next.out + next.errors;
    EXPECT_NE(next.exitCode, 0) << said.toStdString();
  } else {
    EXPECT_FALSE(stopped.crashed);
    EXPECT_EQ(stopped.exitCode, signal.exitCode) << errors.toStdString();
    EXPECT_EQ(stopped.out.toStdString(), "") << "a stopped run said it was done";
    // One line, and nothing else: no shell complaint.
    const QString line = QStringLiteral("make dist: stopped; ");
    switch (step.left) {
      case Left::Earlier:
        EXPECT_EQ(errors.toStdString(), (line + "the earlier medium is kept at " + dist + '\n').toStdString());
        break;
      case Left::New:
        EXPECT_EQ(errors.toStdString(), (line + "the new medium is in place at " + dist + '\n').toStdString());
        break;
      case Left::Nothing:
      case Left::EarlierDebugFolderAlone:
        EXPECT_EQ(errors.toStdString(), (line + "no medium was laid out at " + dist + '\n').toStdString());
        break;
      case Left::EarlierAside:
        EXPECT_TRUE(errors.startsWith(line) && errors.count('\n') == 1) << errors.toStdString();
        said = errors;
        break;
    }
  }

  std::set<QString> expected{"medium", "medium-debug"};
  switch (step.left) {
    case Left::Earlier:
      EXPECT_EQ(tree(dist), earlier);
      EXPECT_EQ(tree(dist + "-debug"), earlierDebug);
      break;
    case Left::New: {
      std::set<QString> laidOut = earlier, laidOutDebug = earlierDebug;
      laidOut.erase("Sortavo/old.txt");
      laidOutDebug.erase("old.debug");
      EXPECT_EQ(tree(dist), laidOut);
      EXPECT_EQ(tree(dist + "-debug"), laidOutDebug);
      break;
    }
    case Left::Nothing:
      expected.clear();
      break;
    case Left::EarlierAside: {
      static const QRegularExpression kept(QStringLiteral("the earlier (.+) is kept as (.+)\n"));
      const auto match = kept.match(said);
      EXPECT_TRUE(match.hasMatch()) << said.toStdString();
      if (match.hasMatch()) {
        EXPECT_EQ(match.captured(1), dist);
        EXPECT_EQ(tree(match.captured(2)), earlier);
        EXPECT_EQ(QFileInfo(match.captured(2)).path(), parent);
        expected.insert(QFileInfo(match.captured(2)).fileName());
      }
      EXPECT_EQ(readAll(dist + "/letter.txt"), "mine");
      EXPECT_EQ(tree(dist + "-debug"), earlierDebug);
      break;
    }
    case Left::EarlierDebugFolderAlone:
      expected = {"medium-debug"};
      EXPECT_EQ(tree(dist + "-debug"), earlierDebug);
      break;
  }
  EXPECT_EQ(entries(parent), expected) << errors.toStdString() << said.toStdString();
}

// The debug marker's stat: the first call of a run that reads the marker.
constexpr const char* kDebugMarkerLookedAt = R"(*"/medium-debug/.sortavo-medium-debug ")";

const Step kSteps[] = {
    {"WhileTheMediumsMarkerIsLookedAt", {"stat", R"(*"/medium/.sortavo-medium ")", true}, true,
     Left::Earlier},
    {"WithBothNewFoldersMade", {"mkdir", R"(*"/.medium-debug.new."*)", false}, true, Left::Earlier},
    {"WhileTheNewMediumIsMeasured", {"du", "*", true}, true, Left::Earlier},
    {"WithTheEarlierDebugFolderMovedAside", {"mv", R"(*"/.medium-debug.old."*)", false}, true,
     Left::Earlier},
    {"WithBothEarlierFoldersMovedAside", {"mv", R"(*"/.medium.old."*)", false}, true, Left::Earlier},
    {"WithTheNewDebugFolderMovedIn", {"mv", R"(*"/medium-debug ")", false}, true, Left::Earlier},
    {"WithBothNewFoldersMovedIn", {"mv", R"(*"/medium ")", false}, true, Left::New},
    {"WhileTheEarlierDebugFolderIsRemoved", {"find", R"(*"/.medium-debug.old."*)", true}, true,
     Left::New},
    {"WithTheEarlierDebugFolderRemoved", {"rm", R"(*"/.medium-debug.old."*[0-9].??????" ")", false},
     true, Left::New},
    {"WithBothEarlierFoldersRemoved", {"rm", R"(*"/.medium.old."*[0-9].??????" ")", false}, true,
     Left::New},
    {"WithNoEarlierMediumAndTheNewDebugFolderMovedIn", {"mv", R"(*"/medium-debug ")", false}, false,
     Left::Nothing},
    {"WithBothEarlierFoldersMovedAsideAndAFolderMadeInTheMediumsPlace",
     {"mv", R"(*"/.medium.old."*)", false,
      R"(mkdir "$parent/medium" && printf mine > "$parent/medium/letter.txt")"},
     true, Left::EarlierAside},
    {"AfterARunKilledBetweenItsMovesThenOneOnAnImmutableParent", {"du", "*", true}, true,
     Left::Earlier, Before::ARunKilledBetweenItsMovesThenOneOnAnImmutableParent},
    {"AfterARunKilledWithItsNewFoldersThenOneOnAnImmutableParent", {"du", "*", true}, true,
     Left::Earlier, Before::ARunKilledWithItsNewFoldersThenOneOnAnImmutableParent},
    {"BesideAFolderNamedAsTheNewMediumOfThePairsRun", {"du", "*", true}, true, Left::Earlier,
     Before::AFolderNamedAsTheNewMediumOfThePairsRun},
    {"WhileADebugMarkerWithALongRunLineIsLookedAt", {"stat", kDebugMarkerLookedAt, true}, true,
     Left::Earlier, Before::ADebugMarkerWithALongRunLine},
    {"WhileALoneDebugMarkerWithALongRunLineIsLookedAt", {"stat", kDebugMarkerLookedAt, true}, true,
     Left::EarlierDebugFolderAlone, Before::ALoneDebugMarkerWithALongRunLine},
};
const Signal kSignals[] = {{"HUP", "$job", 129}, {"INT", "0", 130}, {"TERM", "$job", 143}, kKill};

INSTANTIATE_TEST_SUITE_P(
    MediumFolder, ARunStoppedOrKilled,
    testing::Combine(testing::ValuesIn(kSteps), testing::ValuesIn(kSignals)),
    [](const testing::TestParamInfo<std::tuple<Step, Signal>>& info) {
      return std::string(std::get<1>(info.param).name) + '_' + std::get<0>(info.param).name;
    });

// An earlier folder that cannot go once the new pair is in fails the run,
// which says so once and says that the new medium is in place; the next run
// removes the folder. (The stand-in for rm refuses whatever is below an
// earlier folder moved aside.)
TEST(MediumFolder, AnEarlierFolderThatCannotGoFailsTheRunWhichSaysEachLineOnce) {
  const QString parent = testsupport::makeScratchDir("refusing");
  const QString dist = parent + "/medium";
  const QString build = smallBuild(kIconWriter);
  ASSERT_FALSE(build.isEmpty());
  int code = 0;
  QString out = makeDist(build, dist, &code);
  ASSERT_EQ(code, 0) << out.toStdString();
  const std::set<QString> laidOut = tree(dist);
  const QString refusing = testsupport::makeScratchDir("refusing-rm");
  const QString rm = QStandardPaths::findExecutable("rm");
  ASSERT_FALSE(rm.isEmpty());
  ASSERT_TRUE(writeProgram(refusing + "/rm", QStringLiteral(R"(#!/bin/sh
for a in "$@"; do
  case "$a" in *"/.medium.old."*) echo "rm: refused" >&2; exit 1 ;; esac
done
exec "%1" "$@"
)").arg(rm).toUtf8()));

  const Ended failed = runAsJob(build, dist, refusing);
  ASSERT_TRUE(failed.finished);
  EXPECT_EQ(failed.exitCode, 1) << failed.errors.toStdString();
  EXPECT_EQ(failed.out, QString());
  static const QRegularExpression said(
      QStringLiteral("^rm: refused\nmake dist: (.+) could not be removed\n"
                     "make dist: the new medium is in place at (.+)\n$"));
  const auto match = said.match(failed.errors);
  ASSERT_TRUE(match.hasMatch()) << failed.errors.toStdString();
  EXPECT_EQ(match.captured(2), dist);
  const QString old = QFileInfo(match.captured(1)).fileName();
  EXPECT_TRUE(old.startsWith(".medium.old.")) << old.toStdString();
  EXPECT_EQ(entries(parent), std::set<QString>({"medium", "medium-debug", old}));
  EXPECT_EQ(tree(dist), laidOut);

  out = makeDist(build, dist, &code);
  EXPECT_EQ(code, 0) << out.toStdString();
  EXPECT_EQ(entries(parent), std::set<QString>({"medium", "medium-debug"}));
}

// The mount points at or below `root` (a path with no link in it), from the
// kernel's table, which writes a space, tab, newline and backslash in a
// path as an octal escape.
std::set<QString> mountsBelow(const QString& root) {
  std::set<QString> points;
  const QByteArray table = [] {
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  for (const QByteArray& line : table.split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 5) continue;
    QByteArray point;
    const QByteArray& escaped = fields[4];
    for (qsizetype i = 0; i < escaped.size(); ++i) {
      if (escaped[i] == '\\' && i + 3 < escaped.size()) {
        point += char(escaped.mid(i + 1, 3).toInt(nullptr, 8));
        i += 3;
      } else {
        point += escaped[i];
      }
    }
    const QString path = QFile::decodeName(point);
    if (path == root || path.startsWith(root + '/')) points.insert(path);
  }
  return points;
}

// Where a file system is mounted in a folder at the place before a run, and
// what the run is to do with it: that folder is kept whole, under the name
// `kept` matches (once the run has moved it aside), with the file system
// still mounted in it holding the user's file.
struct MountedIn {
  const char* name;    // in the test's name
  const char* folder;  // below the scratch folder
  const char* within;  // the mount point, below that folder
  const char* kept;    // a pattern of the kept folder's name
  bool bind = false;   // a bind mount of a folder of the same file system, not a tmpfs
  // The folder is a new medium a killed run left, not the earlier one; a
  // new debug folder of another killed run lies beside it.
  bool killedRuns = false;
  Call stop{};                    // where the run is stopped (TERM), if it is
  const char* stopped = nullptr;  // then what its line says is at the place
  // The pair lies in a folder whose name holds a space, a backslash, a tab
  // and a newline, which the kernel's table of mounts writes escaped.
  bool oddPath = false;
};
void PrintTo(const MountedIn& row, std::ostream* out) { *out << row.name; }

const char* const kEarlierMediumAside = R"(\.medium\.old\.[0-9]+\.[A-Za-z0-9]{6})";
const MountedIn kMounts[] = {
    {"ATmpfsAtTheEarlierMediumsExtra", "medium", "Extra", kEarlierMediumAside},
    {"ABindMountOfTheSameFileSystemAtTheEarlierMediumsExtra", "medium", "Extra",
     kEarlierMediumAside, true},
    {"ATmpfsDeepInTheEarlierMedium", "medium", "Sortavo/deep/mounted", kEarlierMediumAside},
    {"ATmpfsInTheEarlierDebugFolder", "medium-debug", "mounted",
     R"(\.medium-debug\.old\.[0-9]+\.[A-Za-z0-9]{6})"},
    {"ATmpfsInTheNewMediumOfAKilledRun", ".medium.new.2147483647.a1B2c3", "Extra",
     R"(\.medium\.new\.2147483647\.a1B2c3)", false, true},
    // The cleanup tidies again what the stopped tidy step had begun.
    {"ATmpfsInTheNewMediumOfAKilledRunInARunStoppedWhileItTidies", ".medium.new.2147483647.a1B2c3",
     "Extra", R"(\.medium\.new\.2147483647\.a1B2c3)", false, true,
     {"stat", R"(*"/.medium-debug.new."*)", true}, "the earlier medium is kept at "},
    {"ATmpfsAtTheEarlierMediumsExtraInARunStoppedOnceItsNewFoldersAreIn", "medium", "Extra",
     kEarlierMediumAside, false, false, {"mv", R"(*"/medium ")", false},
     "the new medium is in place at "},
    {"ATmpfsAtTheEarlierMediumsExtraInAFolderWithAnOddName", "medium", "Extra", kEarlierMediumAside,
     false, false, {}, nullptr, true},
};

// A file system mounted in a folder make dist would remove is the user's:
// no removal reaches into it. The folder holding it is kept whole, the run
// says so in one line, and the new medium is laid out and reported as
// usual; the next run, which finds the kept folder beside the new medium,
// keeps it alike. Mounting needs root, and may be refused in a container:
// the row is skipped then. Whatever a row mounted is unmounted at its end;
// the mounts are made in a mount namespace of this process's own where it
// may have one, so that not even a crash leaves them to the system.
class AFileSystemMountedInAFolderItWouldRemove : public testing::TestWithParam<MountedIn> {
 protected:
  void SetUp() override {
    static const bool ownNamespace =
        ::unshare(CLONE_NEWNS) == 0 &&
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    (void)ownNamespace;
  }
  void TearDown() override {
    for (const QString& root : roots_) {
      for (int round = 0; round < 8; ++round) {
        const std::set<QString> points = mountsBelow(root);
        if (points.empty()) break;
        // The deepest first: one mounted in another goes before it.
        std::vector<QString> byDepth(points.begin(), points.end());
        std::sort(byDepth.begin(), byDepth.end(),
                  [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (const QString& point : byDepth) {
          const QByteArray path = QFile::encodeName(point);
          if (::umount2(path.constData(), 0) != 0) ::umount2(path.constData(), MNT_DETACH);
        }
      }
      EXPECT_EQ(mountsBelow(root), std::set<QString>()) << "left mounted";
    }
  }
  // A folder whose mounts TearDown undoes, by its path with no link in it.
  QString scratch(const QString& hint) {
    const QString dir = QFileInfo(testsupport::makeScratchDir(hint)).canonicalFilePath();
    roots_.push_back(dir);
    return dir;
  }
  std::vector<QString> roots_;
};

TEST_P(AFileSystemMountedInAFolderItWouldRemove, IsLeftAsItWasInTheFolderKeptWhole) {
  const MountedIn& row = GetParam();
  const QString build = smallBuild(kIconWriter);
  ASSERT_FALSE(build.isEmpty());
  const QString parent = scratch("mounted") + (row.oddPath ? "/a \\b\tc\nd" : "");
  const QString elsewhere = scratch("elsewhere");
  const QString dist = parent + "/medium";
  int code = 0;
  const QString first = makeDist(build, dist, &code);
  ASSERT_EQ(code, 0) << first.toStdString();
  const std::set<QString> laidOut = tree(dist), laidOutDebug = tree(dist + "-debug");

  const QString folder = parent + '/' + row.folder;
  if (row.killedRuns) {
    ASSERT_TRUE(QDir().mkpath(folder) &&
                QFile::copy(dist + "/.sortavo-medium", folder + "/.sortavo-medium"));
    const QString debugFolder = parent + "/.medium-debug.new.2147483647.d4E5f6";
    ASSERT_TRUE(QDir().mkpath(debugFolder) && QFile::copy(dist + "-debug/.sortavo-medium-debug",
                                                          debugFolder + "/.sortavo-medium-debug"));
  }
  const QString point = folder + '/' + row.within;
  ASSERT_TRUE(QDir().mkpath(point));
  const QByteArray at = QFile::encodeName(point);
  if (row.bind) {
    ASSERT_TRUE(writeFile(elsewhere + "/intro.mp4", "mine"));
    const QByteArray from = QFile::encodeName(elsewhere);
    if (::mount(from.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0)
      GTEST_SKIP() << "no bind mount can be made here: " << std::strerror(errno);
  } else if (::mount("tmpfs", at.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  }
  ASSERT_EQ(mountsBelow(parent), std::set<QString>({point}));
  ASSERT_TRUE(writeFile(point + "/intro.mp4", "mine"));
  const std::set<QString> before = tree(folder);

  QString stopping;
  if (row.stopped) {
    stopping = testsupport::makeScratchDir("stopping");
    ASSERT_TRUE(writeStopping(stopping, row.stop, {"TERM", "$job", 143}, parent));
  }
  const Ended ended = runAsJob(build, dist, stopping);
  ASSERT_TRUE(ended.finished) << "the run went on after a minute";
  EXPECT_FALSE(ended.crashed);

  // One line says which folder is kept, and where the file system is now.
  const QRegularExpression keptLine(
      QStringLiteral("^make dist: (%1/%2) is kept: a file system is mounted at \\1/%3\n")
          .arg(QRegularExpression::escape(parent), row.kept,
               QRegularExpression::escape(row.within)));
  const auto said = keptLine.match(ended.errors);
  ASSERT_TRUE(said.hasMatch()) << ended.errors.toStdString();
  const QString kept = said.captured(1);
  const QString line = said.captured(0);
  if (row.stopped) {
    EXPECT_EQ(ended.exitCode, 143);
    EXPECT_EQ(ended.errors, line + "make dist: stopped; " + row.stopped + dist + '\n');
    EXPECT_EQ(ended.out, QString());
  } else {
    EXPECT_EQ(ended.exitCode, 0) << ended.errors.toStdString();
    EXPECT_EQ(ended.errors, line);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Installation medium: %1 \\([^\n]+\\)\n$")
                                       .arg(QRegularExpression::escape(dist)))
                    .match(ended.out)
                    .hasMatch())
        << ended.out.toStdString();
  }

  // The new pair is in place; the kept folder beside it is as it was, with
  // the file system mounted in it and the user's file on that.
  const auto checkPlace = [&](const char* run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(tree(dist), laidOut);
    EXPECT_EQ(tree(dist + "-debug"), laidOutDebug);
    EXPECT_EQ(entries(parent),
              std::set<QString>({"medium", "medium-debug", QFileInfo(kept).fileName()}));
    EXPECT_EQ(tree(kept), before);
    EXPECT_EQ(mountsBelow(parent), std::set<QString>({kept + '/' + row.within}));
    EXPECT_EQ(readAll(kept + '/' + row.within + "/intro.mp4"), "mine");
    if (row.bind) {
      EXPECT_EQ(readAll(elsewhere + "/intro.mp4"), "mine");
    }
  };
  checkPlace("the run with the file system mounted");

  // The next run finds the kept folder beside the medium in place, and
  // keeps it alike.
  const Ended next = runAsJob(build, dist);
  ASSERT_TRUE(next.finished) << "the next run went on after a minute";
  EXPECT_EQ(next.exitCode, 0) << next.errors.toStdString();
  EXPECT_EQ(next.errors, line);
  EXPECT_TRUE(next.out.startsWith("Installation medium: " + dist + " (")) << next.out.toStdString();
  checkPlace("the next run");
}

INSTANTIATE_TEST_SUITE_P(
    MediumFolder, AFileSystemMountedInAFolderItWouldRemove, testing::ValuesIn(kMounts),
    [](const testing::TestParamInfo<MountedIn>& info) { return std::string(info.param.name); });

}  // namespace
