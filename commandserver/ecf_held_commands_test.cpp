// Every command of the channel beside another program's hold of the
// archive: its main database held whole by a real second process (the
// sqlite3 command's BEGIN EXCLUSIVE, as a compaction or a check holds it),
// or the sub database that holds the pictures of the command's documents.
// Driven by the program's own command table, so that a command added later
// is covered as it is added. A command marked as using the archive, where
// the hold is in its way, waits for it once (the waits counted through the
// lock-wait hook), answers as its clients are told (test_held_answers.h,
// not its row of the table), names the lock once and leaves the archive and
// the program as they stood; a command marked as using none of it, or one
// the hold is not in the way of, answers and changes exactly what it does
// without the hold, and beside a hold of the whole main database waits for
// nothing. The program then serves the next
// command. The main window runs in this process in hidden command mode, a
// real client (ecfclient) in another.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commandserver/ecf_command_table.h"
#include "commandserver/ecf_state.h"
#include "commandserver/test_held_answers.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/ecf_folder_state.h"
#include "foundations/test_colour_log.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "platform/dao/test_lock_wait_count.h"
#include "platform/ocr/text_pages.h"
#include "shell/frm_main.h"
#include "shell/testing/command_mode_window.h"
#include "testsupport/hang_guard.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/program_folder.h"
#include "testsupport/pump_until.h"
#include "testsupport/scoped_variable.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::OtherProgramHold;

// Short bounds: a read gives up after 300 ms, a write after 600 ms.
constexpr dao::LockWaitBounds kBounds{.readMs = 300, .writeMs = 600};

// The replies of one client of this process's server to `commands`; none
// is awaited with `noReply`.
QStringList send(const QStringList& commands, bool noReply = false) {
  const int guard = testsupport::hangGuardMs(60000);
  const QStringList options =
      noReply ? QStringList{"--no-reply"} : QStringList{"--timeout", QString::number(guard)};
  testsupport::TestChild client("ecfclient", options + commands);
  EXPECT_TRUE(client.started());
  EXPECT_TRUE(testsupport::pumpUntil(
      [&] { return client.process().state() == QProcess::NotRunning; }, guard + 10000));
  client.waitFinished(1000);
  return client.lines();
}

// What another program reads of a file: `sql`'s output, or sqlite3's
// `.dump` for the whole file.
QString read(const QString& file, const QString& sql) {
  QProcess p;
  p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file, sql});
  if (!p.waitForFinished(30000)) return QStringLiteral("(no answer)");
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The database files of a folder, by name.
QStringList databaseFiles(const QString& dir) {
  QStringList files;
  for (const QString& name : QDir(dir).entryList({"*.dat", "*.pdb"}, QDir::Files, QDir::Name))
    files << dir + '/' + name;
  return files;
}

// Everything the folder's databases hold, byte for byte as SQL.
QString wholeArchive(const QString& dir) {
  QString text;
  for (const QString& file : databaseFiles(dir))
    text += "-- " + QFileInfo(file).fileName() + '\n' + read(file, ".dump");
  return text;
}

// What is filed, wherever its pictures went: the rows without the
// document dates of the day and the sub database numbers, and the ids of
// all pictures.
QString filed(const QString& dir) {
  QString text;
  QStringList pictures;
  for (const QString& file : databaseFiles(dir)) {
    if (file.endsWith(".dat")) {
      // Not the pages' sizes: the viewer stores them when it could show the
      // pages, which another program's hold of their file or of the main
      // database leaves for a later showing.
      text += read(file,
                   "SELECT ID, Parent, IsFolder, Name, Word1, Word2, Word3, Word4, Word5, Postal, "
                   "Notes, Template1, Template2, Page, length(Content) "
                   "FROM Folders ORDER BY ID");
      text += read(file, "SELECT * FROM Memos ORDER BY Id");
    } else {
      pictures << read(file, "SELECT ID FROM Pictures").split('\n', Qt::SkipEmptyParts);
    }
  }
  pictures.sort();
  return text + "pictures " + pictures.join(' ');
}

// What the program shows and keeps of the archive.
struct State {
  QString database;
  std::int32_t folder = 0;
  std::int32_t ecfFolder = 0;
  bool mixed = false;
  QStringList list;
  QStringList selected;
  QStringList results;
  QList<QList<std::int32_t>> idLists;

  static State of(frmMain& window) {
    State s;
    s.database = g_sOpenDatabase;
    folders::MainFolders& f = window.Folders();
    s.folder = f.GetParent();
    s.ecfFolder = g_lEcfFolderId;
    s.mixed = f.m_bMixedContent;
    for (int i = 0; f.lvFolders && i < f.lvFolders->topLevelItemCount(); ++i)
      s.list << folders::KeyOf(f.lvFolders->topLevelItem(i));
    if (f.lvFolders)
      for (const folders::ListRow* row : f.lvFolders->selectedItems())
        s.selected << folders::KeyOf(row);
    for (int i = 0; f.lvSearchResults && i < f.lvSearchResults->topLevelItemCount(); ++i)
      s.results << folders::KeyOf(f.lvSearchResults->topLevelItem(i));
    s.idLists = {g_alEcfMergeList, g_alEcfPrintList, g_alEcfOcrList, g_alEcfSelectionList};
    return s;
  }
  bool operator==(const State&) const = default;
  friend void PrintTo(const State& s, std::ostream* out) { *out << s.text(); }
  std::string text() const {
    QStringList lists;
    for (const auto& l : idLists) {
      QStringList ids;
      for (std::int32_t id : l) ids << QString::number(id);
      lists << ids.join(',');
    }
    return QStringLiteral(
               "archive %1, folder %2, command folder %3, mixed %4, list [%5], selected "
               "[%6], results [%7], lists [%8]")
        .arg(database)
        .arg(folder)
        .arg(ecfFolder)
        .arg(mixed)
        .arg(list.join(' '), selected.join(' '), results.join(' '), lists.join(" | "))
        .toStdString();
  }
};

// The archive of these tests, made once by the program itself: \Inbox
// holds the pictures alpha and beta, the three-page document gamma and a
// page of text, words; \Doomed holds the picture delta; \Other is empty.
// All pictures lie in one sub database. It is opened in `dir`, where each
// run finds it anew as it was made.
struct Archive {
  QString dir;
  QString path;
  QString sub;
  QString stash;
  QString files;
  std::map<std::string, QString> ids;
  QString failure;  // why it could not be made

  QString id(const std::string& name) const { return ids.at(name); }
  // The archive as it was made, in its folder; the folder's other files go.
  bool restore() const {
    if (!QDir(dir).removeRecursively() || !QDir().mkpath(dir + "/home")) return false;
    for (const QString& name : QDir(stash).entryList(QDir::Files))
      if (!QFile::copy(stash + '/' + name, dir + '/' + name)) return false;
    return true;
  }
};

QString savePicture(const QString& file, int width, int shade) {
  QImage image(width, 160, QImage::Format_RGB32);
  image.fill(QColor(shade, shade, shade));
  QPainter(&image).fillRect(10, 10, width / 3, 40, Qt::black);
  return image.save(file) ? file : QString();
}

const Archive& archive() {
  static const Archive made = [] {
    Archive a;
    const QString root = testsupport::makeScratchDir("heldcommands");
    a.dir = root + "/run";
    a.path = a.dir + "/Archive.dat";
    a.sub = a.dir + "/Archive_1.pdb";
    a.stash = root + "/stash";
    a.files = root + "/files";
    if (!QDir().mkpath(a.dir) || !QDir().mkpath(a.stash) || !QDir().mkpath(a.files)) return a;
    int width = 120;
    for (const char* name : {"alpha", "beta", "g1", "g2", "g3", "delta", "import"})
      savePicture(a.files + '/' + name + ".png", width += 20, 200);
    textpages::render(textpages::englishSample(), 150, 120, 60).save(a.files + "/words.png");

    // The installer's part: the conversion component and the controls.
    a.failure = testsupport::registerInstalledComponents(QCoreApplication::applicationDirPath());
    if (!a.failure.isEmpty()) return a;
    shelltest::CommandModeWindow program;
    program.start(true);
    ColourLog log;
    const auto number = [](const QString& reply) {
      return reply.startsWith("<NUM>") ? reply.mid(5) : QString();
    };
    QStringList folders =
        send({"[8](" + a.path + ")", "[11](\\Inbox)", "[11](\\Doomed)", "[11](\\Other)"});
    if (folders.size() != 4 || folders[0] != "<BOOL>1") {
      a.failure = "the folders: " + folders.join(' ');
      for (const auto& line : log.lines()) a.failure += '\n' + line.first;
      return a;
    }
    a.ids["inbox"] = number(folders[1]);
    a.ids["doomed"] = number(folders[2]);
    a.ids["other"] = number(folders[3]);
    for (const char* name : {"alpha", "beta", "g1", "g2", "g3", "words", "delta"}) {
      const QString folder = QString(name) == "delta" ? "\\Doomed" : "\\Inbox";
      const QStringList imported = send({"[43](" + folder + ")(" + a.files + '/' + name + ".png)"});
      a.ids[name] = number(imported.value(0));
      send({"[25](" + a.ids[name] + ")(" + name + ")"});
    }
    const QStringList merged =
        send({"[70](4)(" + a.id("g1") + ")", "[70](4)(" + a.id("g2") + ")",
              "[70](4)(" + a.id("g3") + ")", "[70](2)(0)(" + a.id("inbox") + ")(gamma)"});
    a.ids["gamma"] = number(merged.value(3));
    send({"[25](" + a.id("gamma") + ")(gamma)"});
    for (const QString& file : databaseFiles(a.dir))
      QFile::copy(file, a.stash + '/' + QFileInfo(file).fileName());
    return a;
  }();
  return made;
}

bool made(const Archive& a) {
  for (const char* name : {"inbox", "doomed", "other", "alpha", "beta", "words", "delta", "gamma"})
    if (a.ids.count(name) == 0 || a.ids.at(name).isEmpty()) return false;
  return QFile::exists(a.stash + "/Archive.dat") && QFile::exists(a.stash + "/Archive_1.pdb");
}

// One form of a command: what is sent first to set it up, its arguments,
// and whether it reads the pictures of its document (then a hold of their
// sub database must be in its way).
struct Form {
  QStringList prep;
  QStringList args;
  bool pictures = false;
};

QString argumentOf(char kind, const Archive& a) {
  switch (kind) {
    case 'L':
      return a.id("alpha");
    case 'T':
      return "\\Inbox";
    case 'O':
      return "0";
    default:
      return "1";
  }
}

// The forms each command is tried in: by the kinds of its arguments in the
// table, a document or a folder of the archive, unless said here.
std::vector<Form> formsOf(const ECF::CommandSpec& spec, const Archive& a) {
  const QString alpha = a.id("alpha");
  const QString words = a.id("words");
  switch (spec.id) {
    case 4:  // hidden again at once: a shown window's boxes wait for the user
      return {{{}, {}}};
    case 5:
      return {{{}, {"31"}}};
    case 8:
      return {{{}, {a.dir + "/New.dat"}}};
    case 9:
      return {{{}, {a.path}}};
    case 11:
      return {{{}, {"\\Inbox\\New"}}};
    case 13:
      return {{{}, {a.id("doomed"), "\\Other", "0"}}};
    case 14:
      return {{{}, {a.id("inbox")}}};
    case 16:
      return {{{}, {alpha, "0"}}, {{}, {alpha, "1"}}};
    case 18:
      return {{{"[16](" + alpha + ")(0)"}, {}}};
    case 20:
      return {{{"[16](" + alpha + ")(0)", "[18]"}, {"1"}}};
    case 21:
      return {{{}, {alpha, "\\Other", "0"}}};
    case 24:
      return {{{}, {"1", alpha}, true}};
    case 29:
      return {{{}, {alpha, "20240315"}}};
    case 36:
      return {{{}, {"0"}}};
    case 38:
      return {{{}, {"8"}}};
    case 39:
      return {{{}, {"150"}}};
    case 41:
      return {{{}, {"\\Inbox", "scanned"}}};
    case 42:
      return {
          {{}, {"\\Inbox", "scanned", "a", "b", "c", "d", "e", "1234 AB", "notes", "20240315"}}};
    case 43:
      return {{{}, {"\\Inbox", a.files + "/import.png"}}};
    case 45:
      return {{{"[46](alpha)"}, {"0", "\\", "1"}}};
    case 49:
      return {{{}, {"20000101", "20301231"}}};
    case 61:
      return {{{}, {words}}};
    case 62:
      return {{{}, {"1", words}, true}, {{}, {"16", words}}};
    case 63:
      return {{{}, {words}, true}};
    case 64:
      return {{{}, {alpha}, true}, {{}, {a.id("gamma")}, true}};
    case 65:
      return {{{}, {alpha, a.dir + "/out.tif"}, true}};
    case 70:
      return {{{}, {"4", alpha}},
              {{"[70](4)(" + alpha + ")", "[70](4)(" + a.id("beta") + ")"},
               {"2", "0", a.id("inbox"), "merged"}}};
    case 71:
      return {{{}, {a.id("gamma")}}};
    case 72:
      return {{{}, {a.id("doomed")}, true}};
    case 77:
      return {{{}, {"alpha", "1"}}};
    case 905:
      return {{{}, {"1", "Yes", "tip"}}};
    default:
      break;
  }
  Form form;
  for (const char kind : spec.args) form.args << argumentOf(kind, a);
  return {form};
}

// The commands a test cannot give: they end the program or wait for the
// user. None of them reads the archive.
std::optional<const char*> notGiven(std::int16_t id) {
  switch (id) {
    case 6:
      return "the About box waits for the user or the next command";
    case 7:
      return "it ends the program";
    case 906:
      return "its answer waits for the user";
    default:
      return std::nullopt;
  }
}

enum class Held { Nothing, MainDatabase, SubDatabase };

struct Outcome {
  QStringList replies;  // the command's, if any
  QStringList next;     // of the command after it, while the hold lasts
  int waits = -1;
  State before;
  State after;
  QString archiveBefore;  // with Look::Unchanged
  QString archiveAfter;
  QString filedAfter;  // with Look::Filed
  QStringList readAfter;  // once the hold has ended
  QString log;
};

// What one run sends: the commands that set it up (after the archive is
// opened), the command itself, whether it has a reply, and the reads that
// show what stands once the hold has ended.
struct Step {
  QStringList prep;
  QString command;
  bool replies = true;
  QStringList reads;
};

// Runs on the archive as it was made, each with a main window of its own.
class EcfHeldRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(made(archive())) << "the archive of these tests could not be made: "
                                 << archive().failure.toStdString();
    // A print without a printer lands in the home folder.
    home_.set(QFile::encodeName(archive().dir + "/home").constData());
  }

  // What a run reads of the archive: the whole of it before and after, to
  // show that nothing changed, or what was filed, to compare it with a run
  // without the hold.
  enum class Look { Unchanged, Filed };

  // One run of `step`, with `held` held by another program while its
  // command runs.
  void run(const Step& step, Held held, Outcome& out, Look look = Look::Unchanged) {
    const Archive& a = archive();
    SCOPED_TRACE(step.command.toStdString());
    ASSERT_TRUE(a.restore());
    shelltest::CommandModeWindow program;
    ASSERT_NO_FATAL_FAILURE(program.start(true));
    // The program shows \Inbox and its documents, as a client left it.
    ASSERT_EQ(send({"[9](" + a.path + ")", "[14](" + a.id("inbox") + ")"}),
              (QStringList{"<BOOL>1", "<BOOL>1"}));
    if (!step.prep.isEmpty()) {
      const QStringList prepared = send(step.prep);
      ASSERT_EQ(prepared.size(), step.prep.size()) << prepared.join(' ').toStdString();
    }
    out.before = State::of(program.window());
    if (look == Look::Unchanged) out.archiveBefore = wholeArchive(a.dir);
    std::optional<OtherProgramHold> other;
    if (held != Held::Nothing) {
      other.emplace(held == Held::MainDatabase ? a.path : a.sub, OtherProgramHold::Hold::Exclusive);
      ASSERT_TRUE(other->held()) << other->output().toStdString();
    }
    ColourLog log;
    {
      daotest::ScopedLockWaitCount waits;
      if (step.replies) {
        out.replies = send({step.command});
      } else {
        send({step.command}, true);
      }
      // The next command is served while the hold lasts.
      out.next = send({"[60]"});
      out.waits = waits.begun();
    }
    out.after = State::of(program.window());
    if (other) {
      ASSERT_TRUE(other->release());
    }
    if (look == Look::Unchanged)
      out.archiveAfter = wholeArchive(a.dir);
    else
      out.filedAfter = filed(a.dir);
    out.readAfter = send(step.reads);
    for (const auto& line : log.lines()) out.log += line.first + '\n';
  }

  daotest::ScopedLockWaitBounds bounds_{kBounds};
  testsupport::ScopedVariable home_{"HOME"};
};

class EcfHeldCommands : public EcfHeldRuns, public ::testing::WithParamInterface<ECF::CommandSpec> {
 protected:
  Step stepOf(const Form& form) const {
    const ECF::CommandSpec& spec = GetParam();
    QString command = QStringLiteral("[%1]").arg(spec.id);
    for (const QString& arg : form.args) command += '(' + arg + ')';
    return {form.prep,
            command,
            spec.reply != ECF::ReplyKind::None,
            {"[12](\\Inbox)", "[30](" + archive().id("beta") + ")"}};
  }
};

TEST_P(EcfHeldCommands, AnswersOnceAndChangesNothingOrWhatItWouldHaveChanged) {
  const ECF::CommandSpec& spec = GetParam();
  const ecftest::Told* told = ecftest::told(spec.id);
  ASSERT_NE(told, nullptr);
  const bool usesArchive = spec.archive != ECF::ArchiveUse::None;
  // A command marked as using the archive is one its clients are told an
  // answer to the hold for; one marked as using none answers as usual. The
  // runs below hold the mark to what the command does.
  EXPECT_EQ(usesArchive, told->held != ecftest::kAsUsual);
  const QString answered = ECF::TraceName(spec) + " was not carried out.";
  for (const Form& form : formsOf(spec, archive())) {
    SCOPED_TRACE(form.args.join(")(").toStdString());
    Outcome free;
    ASSERT_NO_FATAL_FAILURE(run(stepOf(form), Held::Nothing, free, Look::Filed));
    ASSERT_EQ(free.waits, 0);
    ASSERT_FALSE(free.before.list.isEmpty()) << free.before.text();
    ASSERT_EQ(free.next, QStringList{"<NUM>1"});
    for (const Held held : {Held::MainDatabase, Held::SubDatabase}) {
      SCOPED_TRACE(held == Held::MainDatabase ? "the main database held whole"
                                              : "the pictures' sub database held");
      const bool inTheWay = held == Held::MainDatabase ? usesArchive : form.pictures;
      Outcome out;
      ASSERT_NO_FATAL_FAILURE(
          run(stepOf(form), held, out, inTheWay ? Look::Unchanged : Look::Filed));
      EXPECT_EQ(out.next, QStringList{"<NUM>1"});
      if (inTheWay) {
        // One wait, its answer in one place, and nothing changed: the
        // archive, what the program shows.
        EXPECT_EQ(out.waits, 1) << out.log.toStdString();
        EXPECT_EQ(out.replies, QStringList{QString::fromLatin1(told->held)})
            << out.log.toStdString();
        EXPECT_EQ(out.log.count(answered), 1) << out.log.toStdString();
        EXPECT_TRUE(out.log.contains("currently locked")) << out.log.toStdString();
        EXPECT_EQ(out.archiveAfter, out.archiveBefore);
        EXPECT_EQ(out.after, out.before) << out.before.text() << "\n" << out.after.text();
        EXPECT_EQ(out.readAfter, (QStringList{"<NUM>" + archive().id("inbox"), "<STR>beta"}));
        continue;
      }
      // Not in its way: as without the hold.
      if (held == Held::MainDatabase) {
        EXPECT_EQ(out.waits, 0) << out.log.toStdString();
        EXPECT_FALSE(out.log.contains("currently locked")) << out.log.toStdString();
      } else {
        // Showing a document of the held sub database waits once and says
        // so in the viewer; the command goes on.
        EXPECT_LE(out.waits, 1) << out.log.toStdString();
      }
      EXPECT_EQ(out.log.count(answered), 0) << out.log.toStdString();
      EXPECT_EQ(out.replies, free.replies) << out.log.toStdString();
      EXPECT_EQ(out.filedAfter, free.filedAfter);
      EXPECT_EQ(out.after, free.after) << free.after.text() << "\n" << out.after.text();
      EXPECT_EQ(out.readAfter, free.readAfter);
    }
  }
}

// The archive that is open, chosen again ([9]) while another program holds
// its main database whole: one wait, the refusal in the log in the words of
// any held archive, <ERR>3, and the archive stays open and usable, as one
// chosen from another archive does.
TEST_F(EcfHeldRuns, OpeningTheOpenArchiveBesideAHoldWaitsOnceAndKeepsItOpen) {
  const Archive& a = archive();
  const QString other = a.dir + "/Other.dat";
  const struct {
    const char* what;
    QStringList prep;
    QString stays;      // the archive open afterwards
    QString inboxRead;  // [12](\Inbox) of it
  } cases[] = {{"the archive that is open", {}, a.path, "<NUM>" + a.id("inbox")},
               {"from another archive", {"[8](" + other + ")"}, other, "<NUM>-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome out;
    ASSERT_NO_FATAL_FAILURE(run({c.prep, "[9](" + a.path + ")", true, {"[75]", "[12](\\Inbox)"}},
                                Held::MainDatabase, out));
    EXPECT_EQ(out.waits, 1) << out.log.toStdString();
    EXPECT_EQ(out.replies, QStringList{"<ERR>3"});
    EXPECT_TRUE(out.log.contains("The database '" + a.path +
                                 "' cannot be opened now. Another program is using the database. "
                                 "Please try again later."))
        << out.log.toStdString();
    EXPECT_TRUE(out.log.contains("Could not update; currently locked. (3218)"))
        << out.log.toStdString();
    EXPECT_EQ(out.after.database, c.stays);
    EXPECT_EQ(out.after, out.before);
    EXPECT_EQ(out.archiveAfter, out.archiveBefore);
    EXPECT_EQ(out.readAfter, (QStringList{"<STR>" + c.stays, c.inboxRead}));
  }
}

// A folder whose documents' pictures lie in a sub database another program
// holds, deleted ([72]) by a program whose writes wait long: its delete
// waits for that sub database once, a read's four seconds here cut short,
// not once for each of the files it opens; it answers <ERR>31 and the
// folder stays whole.
TEST_F(EcfHeldRuns, AFolderDeleteBesideAHeldSubDatabaseWaitsOnce) {
  const daotest::ScopedLockWaitBounds longWrite({.readMs = 400, .writeMs = 60000});
  const Archive& a = archive();
  Outcome out;
  ASSERT_NO_FATAL_FAILURE(run(
      {{}, "[72](" + a.id("doomed") + ")", true, {"[12](\\Doomed)", "[30](" + a.id("delta") + ")"}},
      Held::SubDatabase, out));
  EXPECT_EQ(out.waits, 1) << out.log.toStdString();
  EXPECT_EQ(out.replies, QStringList{"<ERR>31"});
  EXPECT_EQ(out.next, QStringList{"<NUM>1"});
  EXPECT_TRUE(out.log.contains("Could not update; currently locked.")) << out.log.toStdString();
  EXPECT_EQ(out.archiveAfter, out.archiveBefore);
  EXPECT_EQ(out.readAfter, (QStringList{"<NUM>" + a.id("doomed"), "<STR>delta"}));
}

}  // namespace

namespace ECF {
// A command in the test's messages: its traced word.
void PrintTo(const CommandSpec& spec, std::ostream* out) { *out << TraceName(spec).toStdString(); }
}  // namespace ECF

namespace {

std::string nameOf(const ::testing::TestParamInfo<ECF::CommandSpec>& info) {
  return std::string(info.param.word) + "_" + std::to_string(info.param.id);
}

// Every command of the table but those a test cannot give.
std::vector<ECF::CommandSpec> givenCommands() {
  std::vector<ECF::CommandSpec> given;
  for (const ECF::CommandSpec& spec : ECF::Commands())
    if (!notGiven(spec.id)) given.push_back(spec);
  return given;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, EcfHeldCommands, ::testing::ValuesIn(givenCommands()),
                         nameOf);

}  // namespace
