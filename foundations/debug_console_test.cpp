// The debug window's command line: the rule table, the template files, the
// properties lines, the recognised text in the user's text editor, and quit.

#include "foundations/debug_console.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "foundations/file_operations.h"
#include "foundations/private_temp.h"
#include "foundations/frm_debug.h"
#include "foundations/test_colour_log.h"
#include "foundations/test_desktop.h"
#include "platform/dao/database.h"
#include "testsupport/child_test.h"
#include "testsupport/own_program_folder.h"
#include "testsupport/test_environment.h"

namespace {

// The archive's empty files, as the start-up hands them to the console.
void installTemplates() {
  // The order follows the struct's fields, pictures before folders; swapped, each file would get
  // the other's bytes.
  DebugConsole::SetTemplates({[] { return archive::templateBytes(archive::Template::Pictures); },
                              [] { return archive::templateBytes(archive::Template::Folders); }});
}

using DebugConsole::Command;
using DebugConsole::Rule;

// A file that cannot be opened reads as empty, so a missing file fails a comparison with expected
// bytes rather than stopping the test.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DebugConsole, RuleTable) {
  struct Case {
    QString text;
    Command command;
  };
  // Several rows hold two command words on purpose: they pin the order in which the rules are
  // tried, so reordering ParseCommand shows up here.
  const QList<Case> cases = {
      {"", {}},
      {"abr create_pdb", {Rule::Abr, {}}},
      {"xabr", {}},
      {"do create_pdb and create_dat", {Rule::CreatePdb, {}}},
      {"create_dat load 5", {Rule::CreateDat, {}}},
      {"Load 17", {}},
      {"load 17", {Rule::Load, 17}},
      {"load17", {Rule::Load, 7}},  // the character after the word is skipped
      {"load", {Rule::Load, {}}},
      {"load ", {Rule::Load, {}}},
      {"load   42  ", {Rule::Load, 42}},
      {"load -1", {Rule::Load, -1}},
      {"load 2147483647", {Rule::Load, 2147483647}},
      {"load 99999999999", {Rule::Load, {}}},
      {"load 1.5", {Rule::Load, {}}},
      {"load ../x", {Rule::Load, {}}},
      {"properties load 3", {Rule::Load, 3}},  // "load" comes before "properties" in the rules
      {"properties", {Rule::Properties, {}}},
      {"quit", {}},
      {" quit", {Rule::Quit, {}}},
      {"xquit", {Rule::Quit, {}}},
      {"quit quit", {}},  // only the first occurrence counts
      {"displaycontent 12", {Rule::DisplayContent, 12}},
      {"displaycontent ../x", {Rule::DisplayContent, {}}},
      {"displaycontent \u00e9\u00e8", {Rule::DisplayContent, {}}},
      {QString(10000, 'x'), {}},
      {"\u00e9load 9", {Rule::Load, 9}},
  };
  for (const Case& c : cases) {
    const Command got = DebugConsole::ParseCommand(c.text);
    // The message is cut to 40 characters because one case is 10000 letters long.
    EXPECT_EQ(int(got.rule), int(c.command.rule)) << c.text.left(40).toStdString();
    EXPECT_EQ(got.id, c.command.id) << c.text.left(40).toStdString();
  }
}

// Drives the real window: each text is typed into the field and sent with Enter, and the field
// must be empty afterwards whether the text ran, matched nothing, lacked a readable id or was
// empty.
TEST(DebugConsole, TheFieldRunsItsCommandOnEnterAndIsAlwaysEmptied) {
  QList<std::int32_t> loaded;
  DebugConsole::SetEffects({[&](std::int32_t id) { loaded << id; }, {}, {}, {}, {}});
  frmDebug* window = frmDebug::Load();
  for (const QString& text : {QString("load 17"), QString("nonsense"), QString("load x"), QString()}) {
    window->txtCommand->setText(text);
    QTest::keyClick(window->txtCommand, Qt::Key_Return);
    EXPECT_TRUE(window->txtCommand->text().isEmpty());
  }
  // Of the four texts only "load 17" names both the rule and a number; "load x" matches the rule
  // but carries no id, so the callback is not reached.
  EXPECT_EQ(loaded, (QList<std::int32_t>{17}));
  frmDebug::Unload();
  // The callback refers to the local list, so it must be removed before the list goes out of
  // scope.
  DebugConsole::SetEffects({});
}

// The console writes the empty files into the program folder: this test's
// own.
TEST(DebugConsole, TemplatesReplaceTheFilesAndTheirLinksWithExactBytes) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  installTemplates();
  const QString app = FileOperations::GetAppPath();
  // The file a link in the program folder will point to. It stands for data elsewhere that writing
  // through the link would destroy.
  const QString outside = testsupport::makeScratchDir("outside") + "/victim";
  {
    QFile v(outside);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("victim");
  }
  // QFile::link does not overwrite, so a file left under the name would make the link below fail.
  QFile::remove(app + "/Empty.dat");
  QFile::remove(app + "/Empty.pdb");
  ASSERT_TRUE(QFile::link(outside, app + "/Empty.dat"));
  // The first round replaces a link and creates a file where none was; the second replaces two
  // ordinary files, so leftovers of the first would show.
  for (int i = 0; i < 2; ++i) {
    DebugConsole::Run("create_dat");
    DebugConsole::Run("create_pdb");
  }
  EXPECT_FALSE(QFileInfo(app + "/Empty.dat").isSymLink());
  EXPECT_EQ(read(app + "/Empty.dat"), archive::templateBytes(archive::Template::Folders));
  EXPECT_EQ(read(app + "/Empty.pdb"), archive::templateBytes(archive::Template::Pictures));
  EXPECT_EQ(read(outside), "victim");
  // The temporary neighbours are named like Empty.dat.XXXXXX with the X's filled in. The pattern
  // asks for two dots, so it finds those but not Empty.dat or Empty.pdb themselves.
  EXPECT_TRUE(QDir(app).entryList({"Empty.*.*"}, QDir::Files | QDir::Hidden).isEmpty());
  QFile::remove(app + "/Empty.dat");
  QFile::remove(app + "/Empty.pdb");
}

TEST(DebugConsole, PropertiesAreFiveRedLinesOrOne) {
  {
    ColourLog log;
    // With every callback empty, the properties rule must report that it has nothing instead of
    // calling an unset function.
    DebugConsole::SetEffects({});
    DebugConsole::Run("properties");
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.has("No properties available", LOG_ERROR));
  }
  ColourLog log;
  // The values follow the field order of ImageProperties: width, height, bits per pixel, repaint,
  // then the two resolutions. 300 and 200 differ so that swapped resolutions would be noticed.
  DebugConsole::SetEffects({{}, [] {
                              return std::optional<DebugConsole::ImageProperties>({640, 480, 24, true, 300, 200});
                            }, {}, {}, {}});
  DebugConsole::Run("properties");
  DebugConsole::SetEffects({});
  // ASSERT rather than EXPECT, since the loop below indexes five lines and must not run on a
  // shorter list.
  ASSERT_EQ(log.lines().size(), 5);
  const QStringList expected = {"Size: 640 x 480", "Bits per Pixel: 24", "AutoRepaint: On", "XRes: 300",
                                "YRes: 200"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(log.lines()[i].first, expected[i]);
    EXPECT_EQ(log.lines()[i].second, LOG_ERROR);
  }
}

// A text editor that records its arguments, made the text/plain default on
// a private desktop, so none of the machine's editors is started.
class RecordingEditor {
 public:
  RecordingEditor() : dir_(testsupport::makeScratchDir("editor")) {
    const QString program = dir_ + "/record-editor";
    // The script ends each argument with a NUL, which keeps blanks and line breaks inside an
    // argument apart from the gaps between them. It writes to a .part file and then renames it, so
    // the waiting test never sees a half-written record.
    write(program, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + QFile::encodeName(record()) +
                       ".part\"\nmv \"" + QFile::encodeName(record()) + ".part\" \"" +
                       QFile::encodeName(record()) + "\"\n");
    // Without the owner's execute permission the script could not be started as a program.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString apps =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
    QDir().mkpath(apps);
    desktopFile_ = apps + "/sortavo-record-editor.desktop";
    // The fixed --edit before %f lets the test see that the entry's own arguments are passed on
    // ahead of the path.
    write(desktopFile_, TestDesktop::entry("Editor", QFile::encodeName(program) + " --edit %f"));
    mimeapps_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/mimeapps.list";
    write(mimeapps_, TestDesktop::defaults("text/plain", "sortavo-record-editor.desktop"));
  }
  // Removes the association again, so that later lookups do not lead to this script.
  ~RecordingEditor() {
    QFile::remove(desktopFile_);
    QFile::remove(mimeapps_);
  }
  QString record() const { return dir_ + "/args"; }
  // The recorded arguments once the editor ran (started, not waited for).
  QStringList waitForArguments() const {
    // The wait's result is dropped on purpose: after 60 seconds without a record the list comes
    // back empty and the caller's comparison fails.
    static_cast<void>(QTest::qWaitFor([this] { return QFile::exists(record()); }, 60000));
    QStringList args = QString::fromUtf8(read(record())).split(QChar(0));
    // The last argument also ends in a NUL, so the split leaves one empty piece behind it.
    if (!args.isEmpty()) args.removeLast();
    return args;
  }

 private:
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
  // Members are built in the order they are declared, so this must stay first: the scratch folder
  // and the constructor's body come after it.
  EnsuredDesktop desktop_;  // before anything looks up the folders
  QString dir_, desktopFile_, mimeapps_;
};

// Takes recognised text from a real database row through the callback and the temporary file to
// the associated editor, with a link planted at the file's name beforehand.
TEST(DebugConsole, DisplayContentOpensTheRecognisedTextInTheUsersEditor) {
  const QString dir = testsupport::makeScratchDir("archive");
  archive::writeTemplate(archive::Template::Folders, dir + "/A.dat");
  dao::Database db = dao::Database::open(dir + "/A.dat", false, false,
                                         archive::connectString(archive::PasswordRole::Version5));
  // The two rows are later asked for as ids 1 and 2, so their order matters: the first has text,
  // the second leaves Content Null.
  db.execute("INSERT INTO Folders (Parent, IsFolder, Name, Content) VALUES (0, ?1, 'a', ?2)",
             {false, QString("Recognised \u00e9 text")});
  db.execute("INSERT INTO Folders (Parent, IsFolder, Name) VALUES (0, ?1, 'b')", {false});
  // The third place in Effects is documentContent. The callback holds the database by reference,
  // so it is cleared at the end of the test, before the database closes.
  DebugConsole::SetEffects({{}, {}, [&](std::int32_t id) -> std::optional<QString> {
                              dao::Recordset rs = db.openRecordset(
                                  "SELECT Content FROM Folders WHERE ID = ?1", {id});
                              // A missing row and a Null text both become nullopt, which makes the
                              // command stop before it writes a file.
                              if (rs.eof() || rs.value("Content").isNull()) return std::nullopt;
                              return rs.value("Content").toString();
                            }, {}, {}});
  RecordingEditor editor;
  const QString file = DebugConsole::ContentFilePath(1);
  EXPECT_EQ(file, PrivateTemp::Folder() + "/Content1.txt");
  const QString victim = testsupport::makeScratchDir("outside") + "/victim";
  {
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("victim");
  }
  // Placed where the command will write, so that following the link would overwrite the victim.
  ASSERT_TRUE(QFile::link(victim, file));
  // No row, Null text, no number: nothing is written.
  for (const char* command : {"displaycontent 99", "displaycontent 2", "displaycontent ../x"})
    DebugConsole::Run(command);
  // Both folders are searched because ContentFilePath falls back to the general temporary folder
  // when there is no private one.
  for (const QString& folder : {FileOperations::GetTempDir(), PrivateTemp::Folder()}) {
    EXPECT_FALSE(QFile::exists(folder + "/Content99.txt"));
    EXPECT_FALSE(QFile::exists(folder + "/Content2.txt"));
  }
  DebugConsole::Run("displaycontent 1");
  EXPECT_EQ(editor.waitForArguments(), (QStringList{"--edit", file}));
  // The console adds one CR LF to the stored text, and the accented letter must arrive as UTF-8.
  EXPECT_EQ(read(file), QString("Recognised \u00e9 text\r\n").toUtf8());
  EXPECT_FALSE(QFileInfo(file).isSymLink());
  EXPECT_EQ(read(victim), "victim");
  DebugConsole::SetEffects({});
}

TEST(DebugConsole, DISABLED_QuitChild) {
  // Flushed by hand, as _Exit need not write out stdio buffers and the parent could miss the line.
  DebugConsole::SetEffects({{}, {}, {}, [] { printf("main window closed\n"); fflush(stdout); }, {}});
  DebugConsole::Run("please quit");
  // Reached only when Run returns, which a working quit does not do; the failure then makes the
  // child's result differ.
  ADD_FAILURE() << "still running";
}

TEST(DebugConsole, QuitClosesTheMainWindowThenEndsTheProcess) {
  const testsupport::ChildResult child = testsupport::runChildTest("DebugConsole.DISABLED_QuitChild");
  // The exit code shows the process ended through _Exit(0), and the printed line shows the window
  // callback ran before that.
  EXPECT_EQ(child.exitCode, 0);
  EXPECT_TRUE(child.output.contains("main window closed")) << child.output.toStdString();
  EXPECT_FALSE(child.output.contains("still running"));
}

// The debug window is a window of its own, outside the busy state's reach:
// while a long operation pumps events its commands are refused, each with a
// red line, and none of their effects runs.
// Run in a program folder of its own, where "create_dat" writes.
TEST(DebugConsole, CommandsAreRefusedWhileTheProgramIsBusy) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  // The busy callback reads this by reference, so the test can switch the state without
  // registering the effects again.
  bool busy = true;
  QStringList effects;
  DebugConsole::Effects e;
  e.loadPicture = [&](std::int32_t id) { effects << QString("load %1").arg(id); };
  e.imageProperties = [&]() -> std::optional<DebugConsole::ImageProperties> {
    effects << "properties";
    return std::nullopt;
  };
  e.documentContent = [&](std::int32_t id) -> std::optional<QString> {
    effects << QString("content %1").arg(id);
    return std::nullopt;
  };
  e.busy = [&] { return busy; };
  DebugConsole::SetEffects(e);
  // Without templates create_dat would write nothing in either state, and the missing file would
  // prove nothing about the refusal.
  installTemplates();
  const QString app = FileOperations::GetAppPath();
  QFile::remove(app + "/Empty.dat");
  const QStringList commands = {"load 5", "properties", "displaycontent 3", "create_dat"};
  {
    ColourLog log;
    for (const QString& command : commands) DebugConsole::Run(command);
    EXPECT_TRUE(effects.isEmpty()) << effects.join(", ").toStdString();
    EXPECT_FALSE(QFile::exists(app + "/Empty.dat"));
    // One line for each refused command, in the order they were run; the loop below relies on
    // equal lengths.
    ASSERT_EQ(log.lines().size(), commands.size());
    for (int i = 0; i < commands.size(); ++i) {
      EXPECT_TRUE(log.lines()[i].first.contains("busy")) << log.lines()[i].first.toStdString();
      EXPECT_TRUE(log.lines()[i].first.contains(commands[i]));
      EXPECT_EQ(log.lines()[i].second, LOG_ERROR);
    }
    // A text that is no command is not answered.
    DebugConsole::Run("nonsense");
    EXPECT_EQ(log.lines().size(), commands.size());
  }
  busy = false;
  for (const QString& command : commands) DebugConsole::Run(command);
  // Three entries for four commands: create_dat has no callback in this list and is judged by its
  // file instead.
  EXPECT_EQ(effects, (QStringList{"load 5", "properties", "content 3"}));
  EXPECT_TRUE(QFile::exists(app + "/Empty.dat"));
  QFile::remove(app + "/Empty.dat");
  DebugConsole::SetEffects({});
}

TEST(DebugConsole, DISABLED_BusyQuitChild) {
  DebugConsole::Effects e;
  e.closeMainWindow = [] {
    printf("main window closed\n");
    fflush(stdout);
  };
  // Stays busy throughout, so quit must be turned away before it reaches the callback or _Exit.
  e.busy = [] { return true; };
  DebugConsole::SetEffects(e);
  DebugConsole::Run("please quit");
  // Printed only if Run came back, which is how the parent learns that the process was not ended.
  printf("still running\n");
  fflush(stdout);
}

TEST(DebugConsole, QuitWhileBusyIsRefusedToo) {
  const testsupport::ChildResult child =
      testsupport::runChildTest("DebugConsole.DISABLED_BusyQuitChild");
  EXPECT_TRUE(child.output.contains("still running")) << child.output.toStdString();
  // Checked separately, since closing the window while leaving the process alive would also be
  // wrong in the middle of a long operation.
  EXPECT_FALSE(child.output.contains("main window closed"));
}

}  // namespace
