// The desktop's associated program: Exec lines as argument vectors, and the
// default application found through this process's own XDG folders.

#include "foundations/associated_program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QProcess>
#include <string>
#include <vector>

#include "foundations/sys_operations.h"
#include "foundations/test_desktop.h"
#include "foundations/test_hang_guard.h"
#include "foundations/test_viewer.h"

namespace {

TEST(ExecLine, ArgumentVectors) {
  const QString file = QStringLiteral("/data/it's \"a\" $(x); b %f.pdf");
  // The file as one shell word, for a shell inside double quotes.
  const QString word = QStringLiteral("'/data/it'\\''s \"a\" $(x); b %f.pdf'");
  const struct {
    const char* exec;
    QStringList argv;
  } cases[] = {
      {"viewer %f", {"viewer", file}},
      {"viewer --a %U --icon %i %c %k", {"viewer", "--a", file, "--icon"}},
      {"viewer", {"viewer", file}},  // no file code: the file goes last
      {"\"my viewer\" \"--opt=a b\" %F", {"my viewer", "--opt=a b", file}},
      {"viewer 100%% --file=%u", {"viewer", "100%", "--file=" + file}},
      {"\"v\\\"q\\\\\" %f", {"v\"q\\", file}},
      {"  viewer\t%f  ", {"viewer", file}},
      {"viewer %i%c", {"viewer", file}},
      {"viewer \"%i\" '' \"\" 100% %f", {"viewer", "", "", "100%", file}},
      {"%f", {"%f", file}},  // the program takes no field codes
      // Shell quoting: single quotes, backslashes outside quotes and, inside
      // double quotes, only before $ ` " and backslash.
      {"viewer 'a \"b\" \\c' it\\'s a\\ b \"\\$\\x\"", {"viewer", "a \"b\" \\c", "it's", "a b", "$\\x", file}},
      {"sh -c 'exec \"$0\" \"$1\"' prog %f", {"sh", "-c", "exec \"$0\" \"$1\"", "prog", file}},
      // A file code inside double quotes is a shell word for the shell there.
      {"sh -c \"cat %f > out\"", {"sh", "-c", "cat " + word + " > out"}},
      {"sh -c \"cat \\\"$HOME\\\" 'x' %u; `true` $(true) # a\n wc %F\"",
       {"sh", "-c", "cat \"$HOME\" 'x' " + word + "; `true` $(true) # a\n wc " + word}},
      {"viewer \"--file=%f\"", {"viewer", "--file=" + word}},
  };
  for (const auto& c : cases) {
    const auto argv = SysOperations::ExpandExecLine(c.exec, file);
    ASSERT_TRUE(argv.has_value()) << c.exec;
    EXPECT_EQ(*argv, c.argv) << c.exec;
  }
  // Unbalanced quotes, a lone last backslash, and file codes where a shell
  // would not read a quoted word as data: inside single quotes, inside the
  // shell's own quotes, backquotes or substitutions, after a backslash, in a
  // here-document or a comment.
  for (const char* bad :
       {"", "   ", "viewer \"unbalanced %f", "viewer 'unbalanced", "viewer \\", "sh -c 'cat %f'",
        "sh -c \"cat '%f'\"", "sh -c \"cat \\\"%f\\\"\"", "sh -c \"cat $'%f'\"",
        "sh -c \"echo \\`cat %f\\`\"", "sh -c \"echo \\\"$(cat %f)\\\"\"", "sh -c \"cat \\\\%f\"",
        "sh -c \"cat <<E\n%f\nE\"", "sh -c \"true # %f\""}) {
    EXPECT_FALSE(SysOperations::ExpandExecLine(bad, file).has_value()) << bad;
  }
}

// A path holding shell syntax reaches the program exactly, whatever the Exec
// line's quoting, and nothing in it runs. The programs really run.
TEST(AssociatedProgram, HostilePathsReachTheProgramAsData) {
  const QString dir = testsupport::makeScratchDir("hostile");
  const QString canary = dir + "/canary";
  // A "/" in a name makes folders, so the commands name the canary in full.
  const QStringList names = {
      "a b.txt",
      "it's.txt",
      "say \"hi\".txt",
      "back\\slash\\.txt",
      "x$(touch " + canary + ").txt",
      "x`touch " + canary + "`.txt",
      "x;touch " + canary + ";.txt",
      "new\nline.txt",
      "all ' \" \\\" $(touch " + canary + ") `touch " + canary + "` ;touch " + canary + "; \\.txt",
  };
  const struct {
    const char* exec;  // @R@ stands for the recorder
    const char* prefix;
  } lines[] = {
      {"@R@ %f", ""},
      {"@R@ --file=%f", "--file="},
      {"sh -c \"@R@ %f > /dev/null\"", ""},
      {"sh -c 'exec \"$0\" \"$1\"' @R@ %f", ""},
  };
  for (const auto& line : lines) {
    for (const QString& name : names) {
      SCOPED_TRACE(std::string(line.exec) + " with " + name.toStdString());
      TestDesktop desktop;
      const QString recorder = desktop.recorder("recorder");
      desktop.write(TestDesktop::UserApplications, "t.desktop",
                    TestDesktop::entry("T", QByteArray(line.exec).replace("@R@", recorder.toUtf8())));
      desktop.write(TestDesktop::UserConfig, "mimeapps.list",
                    TestDesktop::defaults("text/plain", "t.desktop"));
      const QString path = dir + '/' + name;
      QDir().mkpath(QFileInfo(path).path());
      QFile text(path);
      ASSERT_TRUE(text.open(QIODevice::WriteOnly)) << path.toStdString();
      text.write("text\n");
      text.close();
      const auto command = SysOperations::ResolveAssociatedCommand(path);
      ASSERT_TRUE(command.has_value());
      QProcess run;
      run.start(command->program, command->arguments);
      ASSERT_TRUE(run.waitForFinished(-1));
      EXPECT_EQ(desktop.recorded("recorder"), QStringList{line.prefix + path});
      EXPECT_FALSE(QFileInfo::exists(canary));
      QFile::remove(canary);
    }
  }
}

// A list, cache or entry that is a named pipe, a link to one or to /dev/zero
// is passed over at once, one of endless length is read only so far, and the
// program is what the other files say; a link to a plain file is read.
TEST(AssociatedProgram, ListsAreReadOnlyFromPlainFilesAndOnlySoFar) {
  using D = TestDesktop;
  const struct {
    D::Folder folder;
    const char* name;
    const char* text;  // when it is a link to a plain file: naming program B
  } places[] = {
      {D::UserConfig, "mimeapps.list", "[Default Applications]\ntext/plain=b.desktop\n"},
      {D::SystemApplications, "defaults.list", "[Default Applications]\ntext/plain=b.desktop\n"},
      {D::SystemApplications, "mimeinfo.cache", "[MIME Cache]\ntext/plain=b.desktop;\n"},
      // Named by the user's list, and in a folder without a cache.
      {D::UserApplications, "z.desktop", "[Desktop Entry]\nExec=@B@ %f\nMimeType=text/plain;\n"},
  };
  enum Kind { Pipe, LinkToPipe, LinkToZero, Endless, LinkToFile };
  const QString files = testsupport::makeScratchDir("files");
  for (const auto& place : places) {
    for (const Kind kind : {Pipe, LinkToPipe, LinkToZero, Endless, LinkToFile}) {
      for (const bool others : {true, false}) {
        if (kind == LinkToFile && !others) continue;
        SCOPED_TRACE(std::string(place.name) + " kind " + std::to_string(kind) +
                     (others ? " with" : " without") + " the other files");
        D desktop;
        const QString a = desktop.recorder("a");
        const QString b = desktop.recorder("b");
        if (others) {
          desktop.write(D::SystemApplications, "a.desktop",
                        "[Desktop Entry]\nExec=" + a.toUtf8() + " %f\nMimeType=text/plain;\n");
          desktop.write(D::SystemApplications, "b.desktop", "[Desktop Entry]\nExec=" + b.toUtf8() + " %f\n");
          desktop.write(D::SystemApplications, "mimeinfo.cache", "[MIME Cache]\ntext/plain=a.desktop;\n");
          desktop.write(D::UserConfig, "mimeapps.list", "[Default Applications]\ntext/plain=z.desktop\n");
          desktop.write(D::SystemApplications, "defaults.list",
                        "[Default Applications]\ntext/plain=z.desktop\n");
          QFile::remove(desktop.folder(place.folder) + '/' + place.name);
        }
        const QString scratch = testsupport::makeScratchDir("target");
        if (kind == Pipe) {
          desktop.pipe(place.folder, place.name);
        } else if (kind == LinkToPipe) {
          ::mkfifo(QFile::encodeName(scratch + "/pipe").constData(), 0600);
          desktop.link(place.folder, place.name, scratch + "/pipe");
        } else if (kind == LinkToZero) {
          desktop.link(place.folder, place.name, QStringLiteral("/dev/zero"));
        } else if (kind == Endless) {
          // 64 GiB of zeros without a line end, taking no room on the disk.
          QFile endless(desktop.write(place.folder, place.name, ""));
          ASSERT_TRUE(endless.resize(qint64(64) << 30));
        } else {
          QFile::link(desktop.write(D::UserConfig, "linked", QByteArray(place.text).replace("@B@", b.toUtf8())),
                      desktop.folder(place.folder) + '/' + place.name);
        }
        std::optional<SysOperations::AssociatedCommand> command;
        {
          HangGuard guard("the program lookup");
          command = SysOperations::ResolveAssociatedCommand(files + "/notes.txt");
        }
        // A plain file of zeros is the folder's cache all the same, and declares nothing.
        const bool emptyCache = kind == Endless && QLatin1String(place.name) == "mimeinfo.cache";
        if (!others || emptyCache) {
          EXPECT_FALSE(command.has_value());
        } else if (!command) {
          ADD_FAILURE() << "no program";
        } else {
          EXPECT_EQ(command->program, kind == LinkToFile ? b : a);
        }
      }
    }
  }
}

// However many types a folder's cache lists, its last one is found: a
// cache of 100,000 types is read whole, as the desktop's own opener reads it.
TEST(AssociatedProgram, ALongCacheIsReadToItsEnd) {
  TestDesktop desktop;
  const QString program = desktop.recorder("program");
  desktop.write(TestDesktop::SystemApplications, "program.desktop",
                TestDesktop::entry("Program", program.toUtf8() + " %f"));
  QByteArray cache = "[MIME Cache]\n";
  for (int i = 0; i < 100000; ++i) {
    cache += "application/x-type-" + QByteArray::number(100000 + i) + "=program-" +
             QByteArray::number(10000 + i % 5000) + ".desktop;\n";
  }
  // The cache is sorted by type, so text/ comes late.
  cache += "text/plain=program.desktop;\n";
  desktop.write(TestDesktop::SystemApplications, "mimeinfo.cache", cache);
  const auto command =
      SysOperations::ResolveAssociatedCommand(testsupport::makeScratchDir("files") + "/notes.txt");
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->program, program);
}

TEST(AssociatedProgram, DefaultApplicationOfTheFileType) {
  TestDesktop desktop;
  TestViewer viewer;
  const QString dir = testsupport::makeScratchDir("files");
  EXPECT_EQ(SysOperations::FindAssociatedProgram(dir + "/report.pdf"), viewer.program());
  const auto command = SysOperations::ResolveAssociatedCommand(dir + "/-report.PDF");
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->arguments, (QStringList{"--view", dir + "/-report.PDF"}));
  // An entry whose program is missing, a type without a default, no path.
  EXPECT_EQ(SysOperations::FindAssociatedProgram(dir + "/letter.rtf"), "");
  EXPECT_EQ(SysOperations::FindAssociatedProgram(dir + "/data.sortavo-unknown"), "");
  EXPECT_EQ(SysOperations::FindAssociatedProgram(""), "");
}

// Where no mimeapps list names a program, an application whose entry
// declares the type opens the file, as most systems register their browser.
TEST(AssociatedProgram, ApplicationsDeclaringTheType) {
  using D = TestDesktop;
  struct File {
    D::Folder folder;
    const char* name;
    const char* text;  // @A@ and @B@ stand for the two programs
  };
  const char* const html = "[Desktop Entry]\nType=Application\nName=A\nExec=@A@ %u\nMimeType=text/html;\n";
  const char* const htmlB = "[Desktop Entry]\nType=Application\nName=B\nExec=@B@ %u\nMimeType=text/html;\n";
  const struct {
    const char* what;
    std::vector<File> files;
    char program;  // 'a', 'b', or 0 for none
  } cases[] = {
      {"the cache of the system's folder",
       {{D::SystemApplications, "a.desktop", html},
        {D::SystemApplications, "mimeinfo.cache", "[MIME Cache]\ntext/html=a.desktop;\n"}},
       'a'},
      {"the entries of a folder without a cache", {{D::UserApplications, "a.desktop", html}}, 'a'},
      {"a default before the declared ones",
       {{D::SystemApplications, "a.desktop", html},
        {D::SystemApplications, "mimeinfo.cache", "[MIME Cache]\ntext/html=a.desktop;\n"},
        {D::UserApplications, "b.desktop", "[Desktop Entry]\nExec=@B@ %f\n"},
        {D::UserConfig, "mimeapps.list", "[Default Applications]\ntext/html=b.desktop\n"}},
       'b'},
      {"a removed association",
       {{D::SystemApplications, "a.desktop", html},
        {D::SystemApplications, "b.desktop", htmlB},
        {D::SystemApplications, "mimeinfo.cache", "[MIME Cache]\ntext/html=a.desktop;b.desktop;\n"},
        {D::UserConfig, "mimeapps.list", "[Removed Associations]\ntext/html=a.desktop;\n"}},
       'b'},
      {"a removal in a later folder leaves an earlier one's entry",
       {{D::UserApplications, "a.desktop", html},
        {D::SystemApplications, "mimeapps.list", "[Removed Associations]\ntext/html=a.desktop;\n"}},
       'a'},
      {"an entry gone or needing a terminal is passed over",
       {{D::SystemApplications, "t.desktop",
         "[Desktop Entry]\nExec=@A@ %f\nTerminal=true\nMimeType=text/html;\n"},
        {D::SystemApplications, "b.desktop", htmlB},
        {D::SystemApplications, "mimeinfo.cache",
         "[MIME Cache]\ntext/html=gone.desktop;t.desktop;b.desktop;\n"}},
       'b'},
      {"the user's hidden entry hides the system's one",
       {{D::SystemApplications, "a.desktop", html},
        {D::SystemApplications, "mimeinfo.cache", "[MIME Cache]\ntext/html=a.desktop;\n"},
        {D::UserApplications, "a.desktop", "[Desktop Entry]\nHidden=true\n"}},
       0},
      {"nothing declares the type",
       {{D::SystemApplications, "a.desktop",
         "[Desktop Entry]\nExec=@A@ %f\nMimeType=image/png;\n"},
        {D::SystemApplications, "mimeinfo.cache", "[MIME Cache]\nimage/png=a.desktop;\n"}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDesktop desktop;
    const QString a = desktop.recorder("a");
    const QString b = desktop.recorder("b");
    for (const File& f : c.files) {
      desktop.write(f.folder, f.name,
                    QByteArray(f.text).replace("@A@", a.toUtf8()).replace("@B@", b.toUtf8()));
    }
    const QString page = testsupport::makeScratchDir("page") + "/page.htm";
    const auto command = SysOperations::ResolveAssociatedCommand(page);
    if (c.program == 0) {
      EXPECT_FALSE(command.has_value()) << command->program.toStdString();
      continue;
    }
    if (!command) {
      ADD_FAILURE() << "no program";
      continue;
    }
    EXPECT_EQ(command->program, c.program == 'a' ? a : b);
    EXPECT_EQ(command->arguments, QStringList{page});
  }
}

}  // namespace
