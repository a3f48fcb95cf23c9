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
  // The file as one shell word, for a shell's script.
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
      // double quotes, only before $ ` " backslash and a line's end.
      {"viewer 'a \"b\" \\c' it\\'s a\\ b \"\\$\\x\"", {"viewer", "a \"b\" \\c", "it's", "a b", "$\\x", file}},
      {"sh -c 'exec \"$0\" \"$1\"' prog %f", {"sh", "-c", "exec \"$0\" \"$1\"", "prog", file}},
      {"sh -c 'exec mousepad \"$0\"' %f", {"sh", "-c", "exec mousepad \"$0\"", file}},
      // A program that is not a shell gets the file itself, also from
      // double quotes.
      {"mousepad \"%f\"", {"mousepad", file}},
      {"viewer \"--file=%f\"", {"viewer", "--file=" + file}},
      {"python3 -c 'import sys' %f", {"python3", "-c", "import sys", file}},
      // A shell's script gets it as one shell word, wherever the file code
      // joins the script, inside or outside the line's quotes.
      {"sh -c \"cat %f > out\"", {"sh", "-c", "cat " + word + " > out"}},
      {"sh -c \"cat \\\"$HOME\\\" 'x' %u; wc %F 2>&1 | sort\"",
       {"sh", "-c", "cat \"$HOME\" 'x' " + word + "; wc " + word + " 2>&1 | sort"}},
      {"sh -c 'cat '%f", {"sh", "-c", "cat " + word}},
      {"sh -c 'cat '\"%f\"' > out'", {"sh", "-c", "cat " + word + " > out"}},
      {"sh -c 'cat \\\n'%f", {"sh", "-c", "cat \\\n" + word}},
      {"sh -c 'true\ncat '%f", {"sh", "-c", "true\ncat " + word}},
      {"sh -c \"cat \\\n%f\"", {"sh", "-c", "cat " + word}},
      {"sh -c \"exec %f\"", {"sh", "-c", "exec " + word}},
      {"sh -c", {"sh", "-c", word}},
      {"bash -e --norc -c \"cat --file=%f\" -- %f",
       {"bash", "-e", "--norc", "-c", "cat --file=" + word, "--", file}},
      {"sh -c \"cat %f 2>&1 >%f.log\"", {"sh", "-c", "cat " + word + " 2>&1 >" + word + ".log"}},
      {"bash -o pipefail -c 'cat '%f' | sort'",
       {"bash", "-o", "pipefail", "-c", "cat " + word + " | sort"}},
      {"env FOO=1 bash -c \"cat %f\"", {"env", "FOO=1", "bash", "-c", "cat " + word}},
      {"/usr/bin/env -i -u X FOO=1 /bin/dash -c 'cat '%f",
       {"/usr/bin/env", "-i", "-u", "X", "FOO=1", "/bin/dash", "-c", "cat " + word}},
      {"nohup busybox sh -c 'exec cat '%f", {"nohup", "busybox", "sh", "-c", "exec cat " + word}},
      {"sh -c 'exec python3 app.py '%f", {"sh", "-c", "exec python3 app.py " + word}},
      {"sh -c 'for f in '%f'; do cat \"$f\"; done'",
       {"sh", "-c", "for f in " + word + "; do cat \"$f\"; done"}},
  };
  for (const auto& c : cases) {
    const auto argv = SysOperations::ExpandExecLine(c.exec, file);
    ASSERT_TRUE(argv.has_value()) << c.exec;
    EXPECT_EQ(*argv, c.argv) << c.exec;
  }
  // Unbalanced quotes, a lone last backslash, a file code inside single
  // quotes, and file codes where a shell would read the path again or could
  // not be shown to read it as data: inside the shell's own quotes,
  // backquotes or substitutions, after a backslash, in arithmetic, a
  // subscript, a here-document or a comment, for eval, an alias, a builtin
  // that reads a name, an assignment, a shell's or env's options, a nested
  // shell, an interpreter's code, a script that could read the path again
  // after it, or beside text that reads as a command line.
  for (const char* bad :
       {"", "   ", "viewer \"unbalanced %f", "viewer 'unbalanced", "viewer \\", "sh -c 'cat %f'",
        "viewer '%f'", "sh -c \"cat '%f'\"", "sh -c \"cat \\\"%f\\\"\"", "sh -c \"cat $'%f'\"",
        "sh -c \"echo \\`cat %f\\`\"", "sh -c \"echo \\\"$(cat %f)\\\"\"", "sh -c \"cat \\\\%f\"",
        "sh -c \"cat <<E\n%f\nE\"", "sh -c \"cat <<<%f\"", "sh -c \"true # %f\"",
        "sh -c \"true # a\n cat %f\"", "sh -c \"echo `true` %f\"", "sh -c \"echo $(true) %f\"",
        "sh -c \"echo $((0 + %f))\"", "sh -c 'echo $((0 + '%f'))'", "bash -c \"echo $[%f]\"",
        "bash -c \"((%f))\"", "bash -c \"a[%f]=1\"", "bash -c \"[[ -e %f ]]\"",
        "sh -c \"eval cat %f\"", "sh -c 'eval cat '%f", "sh -c \"command eval cat %f\"",
        "sh -c \"alias c=cat\nc %f\"", "bash -c \"cat $'\\\\'' %f '\"", "bash -c \"cat $'x' %f\"",
        "bash -c \"declare x=%f\"", "bash -c \"printf -v %f x\"", "sh -c \"read x <%f; cat %f\"",
        "sh -c \"x=%f cat\"", "sh -c \"{ cat %f; }\"", "sh -c \"cat ${x}%f\"", "sh -c \"$cmd %f\"",
        "sh -c \"cat *%f\"", "sh -c \"cat %f; eval x\"", "sh -c \"cat %f; sh -c \\\"$_\\\"\"",
        "sh -c 'for f in '%f'; do sh -c \"$f\"; done'", "sh -c \"cat %f; echo $(date)\"",
        "sh -c \"cat %f'a b'\"", "sh -c \"sh -c %f\"", "sh -c \"nohup bash -c 'cat '%f\"",
        "sh -c \"exec python3 -c %f\"", "env FOO=1 bash -c 'eval '%f",
        "env FOO=1 bash -c \"cat $((%f))\"", "env -S 'sh -c' %f", "env -u %f sh",
        "bash --rcfile %f", "sh -o %f", "bash -i -c 'cat '%f", "bash -O expand_aliases -c 'cat '%f",
        "bash -o histexpand -c 'cat '%f", "zsh --emulate sh -c %f", "fish -c %f",
        "fish -c \"cat %f\"", "python3 -c %f", "perl -e %f", "xterm -e \"less %f\"",
        "viewer \"--title=a b%f\"", "viewer --a=b\\ c%f",
        // bash reads a descriptor's word again where it is not a number.
        "bash -c \"cat >&%f\"", "bash -c \"cat 2>&1%f\"", "bash -c \"cat %f; cat <&$_\""}) {
    EXPECT_FALSE(SysOperations::ExpandExecLine(bad, file).has_value()) << bad;
  }
  // A line of megabytes is no launcher's; one of some thousand characters is.
  const QString path = "/data/" + QString(60 * 1024, 'a');
  EXPECT_EQ(SysOperations::ExpandExecLine("viewer --x=" + path + " %f", file),
            (QStringList{"viewer", "--x=" + path, file}));
  EXPECT_FALSE(
      SysOperations::ExpandExecLine("viewer --x=" + path + path + " %f", file).has_value());
}

// A path holding shell syntax reaches the program exactly, whatever the Exec
// line's quoting, and nothing in it runs; an entry where a shell would read
// the path again is passed over for the next one. The programs really run.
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
    const char* exec;  // as the entry's file holds it; @R@ stands for the recorder
    const char* prefix;
    bool used;  // false: passed over for the next entry
  } lines[] = {
      {"@R@ %f", "", true},
      {"@R@ --file=%f", "--file=", true},
      {"@R@ \"%f\"", "", true},
      {"@R@ \"--file=%f\"", "--file=", true},
      {"sh -c \"@R@ %f > /dev/null\"", "", true},
      {"sh -c 'exec \"$0\" \"$1\"' @R@ %f", "", true},
      {"sh -c '@R@ '%f", "", true},
      {"sh -c '@R@ \\\\\\n'%f", "", true},     // a backslash and a line's end
      {"sh -c 'true\\n@R@ '%f", "", true},      // the script's second line
      {"sh -c \"@R@ \\\\\\n%f\"", "", true},  // continued inside double quotes
      {"env FOO=1 bash -c \"@R@ %f\"", "", true},
      {"env FOO=1 bash -c '@R@ '%f", "", true},
      {"nohup sh -c '@R@ '%f", "", true},
      {"sh -c \"true; @R@ $((0 + %f))\"", "", false},
      {"bash -c \"@R@ $[%f]\"", "", false},
      {"bash -c \"((%f)) || @R@ %f\"", "", false},
      {"bash -c \"a[%f]=1; @R@ %f\"", "", false},
      {"sh -c \"eval @R@ %f\"", "", false},
      {"bash -c \"@R@ %f; eval \\\"$_\\\"\"", "", false},  // the last argument read again
      {"bash -c \"@R@ %f 2>&1%f\"", "", false},  // a descriptor's word read again
      {"sh -c \"@R@ $'\\\\\\\\'' %f '\"", "", false},  // bash's $'\'', unknown to sh
  };
  for (const auto& line : lines) {
    TestDesktop desktop;
    const QString recorder = desktop.recorder("recorder");
    const QString fallback = desktop.recorder("fallback");
    desktop.write(TestDesktop::UserApplications, "t.desktop",
                  TestDesktop::entry("T", QByteArray(line.exec).replace("@R@", recorder.toUtf8())));
    desktop.write(TestDesktop::UserApplications, "fallback.desktop",
                  TestDesktop::entry("Fallback", fallback.toUtf8() + " %f"));
    desktop.write(TestDesktop::UserConfig, "mimeapps.list",
                  TestDesktop::defaults("text/plain", "t.desktop;fallback.desktop;"));
    for (const QString& name : names) {
      SCOPED_TRACE(std::string(line.exec) + " with " + name.toStdString());
      QFile::remove(desktop.recordFile("recorder"));
      QFile::remove(desktop.recordFile("fallback"));
      const QString path = dir + '/' + name;
      QDir().mkpath(QFileInfo(path).path());
      QFile text(path);
      ASSERT_TRUE(text.open(QIODevice::WriteOnly)) << path.toStdString();
      text.write("text\n");
      text.close();
      const auto command = SysOperations::ResolveAssociatedCommand(path);
      ASSERT_TRUE(command.has_value());
      EXPECT_EQ(command->program == fallback, !line.used);
      QProcess run;
      // A shell that came to read commands from its input finds none.
      run.setStandardInputFile(QProcess::nullDevice());
      run.start(command->program, command->arguments);
      // Only a bound for a hang: the programs end at once.
      ASSERT_TRUE(run.waitForFinished(60000));
      // Each records before it ends, so the one not expected has not run.
      if (line.used) {
        EXPECT_EQ(desktop.recorded("recorder", 0), QStringList{line.prefix + path});
        EXPECT_EQ(desktop.recorded("fallback", 0), std::nullopt);
      } else {
        EXPECT_EQ(desktop.recorded("fallback", 0), QStringList{path});
        EXPECT_EQ(desktop.recorded("recorder", 0), std::nullopt);
      }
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
