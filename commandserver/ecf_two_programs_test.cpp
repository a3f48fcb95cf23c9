// Two programs on one archive, program against program: the real program in
// hidden command mode for two users of this machine (each with settings,
// runtime and temporary folders of its own), each driven through the real
// channel by ecfclient, and a long write of another program on the archive
// (the sqlite3 command in a child process, holding the write as an import
// does). A field command that meets the write waits for it, longer than
// the four seconds a write once waited, and stores; a program that gives
// up sooner (SORTAVO_WRITE_WAIT_MS) answers 31, names the lock in its log
// and leaves the field as it was, and stores once the archive is free.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include "commandserver/ecf_program_harness.h"
#include "platform/ocr/text_pages.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

using ecftest::lineClient;
using ecftest::nextReply;
using ecftest::Program;
using ecftest::programOf;
using ecftest::replies;
using ecftest::secondUser;
using ecftest::trace;
using ecftest::User;
using testsupport::OtherProgramHold;
using testsupport::TestChild;

TEST(EcfTwoPrograms, AFieldWriteWaitsForAnotherProgramsWriteOrAnswers31PastItsWait) {
  const QString archive = testsupport::makeScratchDir("twoprograms") + "/archive.dat";
  const User a;
  const User b = secondUser();
  Program programA(programOf(a));  // waits for another's write as long as the program does
  Program programB(programOf(b, {{"SORTAVO_WRITE_WAIT_MS", "800"}}));
  ASSERT_TRUE(programA.log().contains("ECF: Initialized: listening...")) << programA.log().toStdString();
  ASSERT_TRUE(programB.log().contains("ECF: Initialized: listening...")) << programB.log().toStdString();
  const QStringList made = replies(a, {"[8](" + archive + ")", "[11](\\Inbox\\Letters)"});
  ASSERT_EQ(made.size(), 2);
  ASSERT_EQ(made[0], "<BOOL>1");
  ASSERT_TRUE(made[1].startsWith("<NUM>")) << made[1].toStdString();
  const QString id = made[1].mid(5);
  ASSERT_EQ(replies(b, {"[9](" + archive + ")", "[30](" + id + ")"}),
            (QStringList{"<BOOL>1", "<STR>Letters"}));

  {
    // A's name meets the other program's write and waits for it.
    OtherProgramHold other(archive, OtherProgramHold::Hold::Write);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    const qsizetype before = trace(a).count("ECF_CMD_SETNAME");
    TestChild client("ecfclient", {"--timeout", "60000", "[25](" + id + ")(Waited)"}, a.env);
    QDeadlineTimer running(30000);
    while (trace(a).count("ECF_CMD_SETNAME") == before && !running.hasExpired()) QThread::msleep(20);
    ASSERT_GT(trace(a).count("ECF_CMD_SETNAME"), before);
    // Longer than a write waited before.
    QThread::msleep(4300);
    EXPECT_TRUE(client.lines().isEmpty()) << client.lines().join(' ').toStdString();
    EXPECT_EQ(replies(b, {"[30](" + id + ")"}), QStringList{"<STR>Letters"});
    ASSERT_TRUE(other.release());
    ASSERT_TRUE(client.waitFinished(30000));
    EXPECT_EQ(client.lines(), QStringList{"<BOOL>1"});
  }
  EXPECT_EQ(replies(b, {"[30](" + id + ")"}), QStringList{"<STR>Waited"});

  {
    // B gives up after its 800 ms: 31 for each field write, the lock named
    // in its log, the fields as they were.
    OtherProgramHold other(archive, OtherProgramHold::Hold::Write);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    const qsizetype locked = programB.log().count("Could not update; currently locked. (3218)");
    EXPECT_EQ(replies(b, {"[25](" + id + ")(Refused)", "[26](" + id + ")(1)(word)",
                          "[27](" + id + ")(1234 AB)", "[28](" + id + ")(notes)",
                          "[29](" + id + ")(20240315)"}),
              QStringList(5, "<ERR>31"));
    EXPECT_EQ(programB.log().count("Could not update; currently locked. (3218)") - locked, 5)
        << programB.log().toStdString();
    EXPECT_EQ(replies(a, {"[30](" + id + ")", "[31](" + id + ")(1)", "[32](" + id + ")",
                          "[33](" + id + ")"}),
              (QStringList{"<STR>Waited", "<STR>", "<STR>", "<STR>"}));
  }
  // The archive is free: B stores, and A reads what B stored.
  EXPECT_EQ(replies(b, {"[25](" + id + ")(Refused)", "[28](" + id + ")(notes)"}),
            (QStringList{"<BOOL>1", "<BOOL>1"}));
  EXPECT_EQ(replies(a, {"[30](" + id + ")", "[33](" + id + ")"}),
            (QStringList{"<STR>Refused", "<STR>notes"}));
}

// `count` pages of one grey each, saved as "<stem><n>.png" in dir (n from
// 1), each `step` darker than the one before; empty when one could not be
// saved.
QStringList greyPages(const QString& dir, const QString& stem, int count, int step) {
  QStringList files;
  for (int i = 1; i <= count; ++i) {
    QImage page(120, 160, QImage::Format_Grayscale8);
    page.fill(i * step);
    files << QStringLiteral("%1/%2%3.png").arg(dir, stem).arg(i);
    if (!page.save(files.last())) return {};
  }
  return files;
}

// The rows of a file as another program reads them: `sql`'s output.
QString rowsOf(const QString& file, const QString& sql) {
  QProcess p;
  p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file, sql});
  if (!p.waitForFinished(30000)) return QStringLiteral("(no answer)");
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Every command of the channel that writes the archive, met by another
// program's write, or by its hold of the whole file (a compaction, a check),
// that lasts past the program's wait for a write: each is answered after
// that wait (its first reads wait as long as its writes) with the failure
// listed for it, logs it, leaves the archive as it was, and the program goes
// on to serve the next.
TEST(EcfHeldArchive, EveryWritingCommandAnswersAfterTheWaitAndChangesNothing) {
  const QString dir = testsupport::makeScratchDir("heldarchive");
  const QString archive = dir + "/archive.dat";
  const QStringList pictures = greyPages(dir, "page", 5, 40);
  ASSERT_EQ(pictures.size(), 5);
  const User a;
  Program program(programOf(a, {{"SORTAVO_WRITE_WAIT_MS", "300"}}));
  ASSERT_TRUE(program.log().contains("ECF: Initialized: listening...")) << program.log().toStdString();
  QStringList setup{"[8](" + archive + ")", "[11](\\Inbox\\Sub)", "[11](\\Other\\Deep)"};
  for (const QString& file : pictures) setup << "[43](\\Inbox)(" + file + ")";
  const QStringList made = replies(a, setup);
  ASSERT_EQ(made.size(), 8) << made.join(' ').toStdString();
  QStringList docs;
  for (const QString& reply : made.mid(3)) {
    ASSERT_TRUE(reply.startsWith("<NUM>")) << reply.toStdString();
    docs << reply.mid(5);
  }
  const QString sub = made[1].mid(5);
  const QString deep = made[2].mid(5);
  const QString inbox = replies(a, {"[12](\\Inbox)"}).value(0).mid(5);
  // docs[1] heads a document of two pages.
  ASSERT_EQ(replies(a, {"[70](4)(" + docs[1] + ")", "[70](4)(" + docs[2] + ")",
                        "[70](2)(0)(" + inbox + ")(two pages)"}),
            (QStringList{"<NUM>0", "<NUM>0", "<NUM>" + docs[1]}));
  const QString subDatabase = dir + "/archive_1.pdb";
  const QString rowsSql = QStringLiteral(
      "SELECT ID, Parent, IsFolder, Name, Word1, Postal, Notes, Date, Template1, Template2, Page, "
      "length(Content) FROM Folders ORDER BY ID");
  const QString before = rowsOf(archive, rowsSql);
  const QString picturesBefore = rowsOf(subDatabase, "SELECT ID FROM Pictures ORDER BY ID");
  ASSERT_TRUE(before.contains("two pages")) << before.toStdString();

  struct Case {
    QString command;
    QString reply;
  };
  const QString doc = docs[0];
  const Case cases[] = {
      {"[25](" + doc + ")(name)", "<ERR>31"},
      {"[26](" + doc + ")(1)(word)", "<ERR>31"},
      {"[27](" + doc + ")(1234 AB)", "<ERR>31"},
      {"[28](" + doc + ")(notes)", "<ERR>31"},
      {"[29](" + doc + ")(20240315)", "<ERR>31"},
      {"[11](\\Inbox\\New)", "<ERR>31"},
      {"[13](" + sub + ")(\\Other)(0)", "<ERR>31"},
      {"[21](" + doc + ")(\\Other)(0)", "<ERR>31"},
      {"[64](" + doc + ")", "<BOOL>0"},
      {"[72](" + deep + ")", "<ERR>31"},
      // The documents to merge were listed before the hold.
      {"[70](2)(0)(" + inbox + ")(merged)", "<ERR>3"},
      {"[71](" + docs[1] + ")", "<ERR>7"},
      // A recognised text that cannot be stored is no success.
      {"[62](1)(" + doc + ")", "<ERR>3"},
      {"[43](\\Inbox)(" + pictures[0] + ")", "<NUM>-1"},
  };
  for (const auto hold : {OtherProgramHold::Hold::Write, OtherProgramHold::Hold::Exclusive}) {
    SCOPED_TRACE(hold == OtherProgramHold::Hold::Write ? "another program's write"
                                                       : "another program's hold of the file");
    ASSERT_EQ(replies(a, {"[70](4)(" + doc + ")", "[70](4)(" + docs[3] + ")"}),
              (QStringList{"<NUM>0", "<NUM>0"}));
    const qsizetype locked = program.log().count("Could not update; currently locked.");
    OtherProgramHold other(archive, hold);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command.toStdString());
      const QStringList answer = replies(a, {c.command});
      ASSERT_EQ(answer.size(), 1) << program.log().toStdString();
      EXPECT_EQ(answer[0], c.reply) << program.log().right(2000).toStdString();
      ASSERT_EQ(program.process().state(), QProcess::Running);
    }
    EXPECT_GE(program.log().count("Could not update; currently locked.") - locked, 12)
        << program.log().toStdString();
    ASSERT_TRUE(other.release());
    EXPECT_EQ(rowsOf(archive, rowsSql), before);
    EXPECT_EQ(rowsOf(subDatabase, "SELECT ID FROM Pictures ORDER BY ID"), picturesBefore);
  }
  // The archive is free: the program writes again.
  EXPECT_EQ(replies(a, {"[25](" + doc + ")(name)", "[30](" + doc + ")"}),
            (QStringList{"<BOOL>1", "<STR>name"}));
}

// An archive copied to another folder, whose sub database's row still
// names the old folder's file, while another program writes its main
// database for longer than the program's wait for a write: `[64]` and
// `[72]` of a folder with documents give up after that one wait (the
// path's rewrite is not waited for), while the hold still lasts, and
// change nothing. Once the archive is free they delete, and the path is
// the copy's own.
TEST(EcfHeldArchive, ACopiedArchivesDeletesGiveUpAfterOneWait) {
  const QString dir = testsupport::makeScratchDir("heldcopy");
  const QString archive = dir + "/archive.dat";
  const QStringList pictures = greyPages(dir, "page", 3, 50);
  ASSERT_EQ(pictures.size(), 3);
  constexpr int kWriteMs = 2000;
  const User a;
  Program program(programOf(a, {{"SORTAVO_WRITE_WAIT_MS", QString::number(kWriteMs)}}));
  ASSERT_TRUE(program.log().contains("ECF: Initialized: listening..."))
      << program.log().toStdString();
  const QStringList made =
      replies(a, {"[8](" + archive + ")", "[11](\\Inbox)", "[11](\\Doomed)",
                  "[43](\\Inbox)(" + pictures[0] + ")", "[43](\\Doomed)(" + pictures[1] + ")",
                  "[43](\\Doomed)(" + pictures[2] + ")", "[8](" + dir + "/other.dat)"});
  ASSERT_EQ(made.size(), 7) << made.join(' ').toStdString();
  for (const QString& reply : made.mid(1, 5))
    ASSERT_TRUE(reply.startsWith("<NUM>")) << made.join(' ').toStdString();
  const QString doc = made[3].mid(5);
  const QString doomed = made[2].mid(5);
  const QString copy = testsupport::makeScratchDir("heldcopy-moved") + "/archive.dat";
  ASSERT_TRUE(QFile::copy(archive, copy));
  ASSERT_TRUE(QFile::copy(dir + "/archive_1.pdb", QFileInfo(copy).path() + "/archive_1.pdb"));
  ASSERT_EQ(replies(a, {"[9](" + copy + ")"}), QStringList{"<BOOL>1"});
  const QString rowsSql = QStringLiteral("SELECT ID, Parent, Name FROM Folders ORDER BY ID");
  const QString before = rowsOf(copy, rowsSql);
  ASSERT_TRUE(before.contains("page2")) << before.toStdString();
  const QString stored = rowsOf(copy, "SELECT Database FROM Databases");
  ASSERT_EQ(stored, dir + "/archive_1.pdb\n");

  auto client = lineClient(a);
  ASSERT_TRUE(client->started());
  const struct {
    QString command;
    const char* traced;
    QString reply;
  } cases[] = {{"[64](" + doc + ")", "ECF_CMD_DELETEDOC", "<BOOL>0"},
               {"[72](" + doomed + ")", "ECF_CMD_DELETEFOLDER", "<ERR>31"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.toStdString());
    OtherProgramHold other(copy, OtherProgramHold::Hold::Write);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    const qsizetype tracedBefore = trace(a).count(c.traced);
    ecftest::send(*client, c.command);
    QDeadlineTimer running(testsupport::hangGuardMs(30000));
    while (trace(a).count(c.traced) == tracedBefore && !running.hasExpired()) QThread::msleep(20);
    ASSERT_GT(trace(a).count(c.traced), tracedBefore);
    // The hold lasts two and a half of the program's waits: a command that
    // waited once answers while it lasts, one that waited again would
    // outlast it and delete.
    const QString answer = nextReply(*client, kWriteMs * 5 / 2);
    ASSERT_TRUE(other.release());
    EXPECT_EQ(answer.toStdString(), c.reply.toStdString())
        << nextReply(*client).toStdString() << program.log().right(3000).toStdString();
    EXPECT_EQ(rowsOf(copy, rowsSql).toStdString(), before.toStdString());
    EXPECT_EQ(rowsOf(copy, "SELECT Database FROM Databases").toStdString(), stored.toStdString());
  }
  // The archive is free: the path becomes the copy's, and both delete.
  EXPECT_EQ(ecftest::reply(*client, "[64](" + doc + ")"), "<BOOL>1");
  EXPECT_EQ(ecftest::reply(*client, "[72](" + doomed + ")"), "<BOOL>1");
  EXPECT_EQ(rowsOf(copy, "SELECT Database FROM Databases"),
            QFileInfo(copy).path() + "/archive_1.pdb\n");
  EXPECT_EQ(rowsOf(copy, "SELECT COUNT(*) FROM Folders WHERE ID = " + doc + " OR ID = " + doomed +
                             " OR Parent = " + doomed),
            "0\n");
}

// Another program holds the whole archive (its compaction, a check; the
// sqlite3 command's BEGIN EXCLUSIVE) for longer than a read waits: an
// import, a text recognition and the deletion of a document and of a
// folder, given to two programs of two users at once, wait for it as long as
// a write waits, their first reads included, and store once it is over. The
// second program was given a SORTAVO_WRITE_WAIT_MS it cannot use: it keeps
// the write's wait, and its log says so.
TEST(EcfHeldArchive, WritingCommandsWaitForAHoldOfTheWholeFileAndStore) {
  const QString dir = testsupport::makeScratchDir("heldwhole");
  const QString archive = dir + "/archive.dat";
  const QString text = dir + "/text.png";
  ASSERT_TRUE(textpages::render(textpages::englishSample(), 300, 210, 80).save(text));
  const QStringList plain = greyPages(dir, "plain", 2, 60);
  ASSERT_EQ(plain.size(), 2);
  const User a;
  const User b = secondUser();
  Program programA(programOf(a));
  Program programB(programOf(b, {{"SORTAVO_WRITE_WAIT_MS", "abc"}}));
  ASSERT_TRUE(programA.log().contains("ECF: Initialized: listening..."))
      << programA.log().toStdString();
  ASSERT_TRUE(programB.log().contains("ECF: Initialized: listening..."))
      << programB.log().toStdString();
  EXPECT_TRUE(programB.log().contains(
      "SORTAVO_WRITE_WAIT_MS \"abc\" is not a number of milliseconds from 0 to 2147483647 and is "
      "ignored: a write waits 120000 ms for another program."))
      << programB.log().toStdString();
  const QStringList made = replies(
      a, {"[8](" + archive + ")", "[11](\\Inbox)", "[11](\\Doomed\\Deep)",
          "[43](\\Inbox)(" + text + ")", "[43](\\Inbox)(" + plain[0] + ")", "[12](\\Doomed)"});
  ASSERT_EQ(made.size(), 6) << made.join(' ').toStdString();
  for (const QString& reply : made.mid(1))
    ASSERT_TRUE(reply.startsWith("<NUM>")) << reply.toStdString();
  const QString inbox = made[1].mid(5);
  const QString recognise = made[3].mid(5);
  const QString doomedDocument = made[4].mid(5);
  const QString doomed = made[5].mid(5);
  ASSERT_EQ(replies(b, {"[9](" + archive + ")"}), QStringList{"<BOOL>1"});
  auto clientA = lineClient(a);
  auto clientB = lineClient(b);
  ASSERT_TRUE(clientA->started());
  ASSERT_TRUE(clientB->started());

  // Each program runs one command while the other program holds the file
  // for longer than a read waits; the replies once it has let go.
  const auto whileHeld = [&](const QString& forA, const char* tracedA, const QString& forB,
                             const char* tracedB) {
    OtherProgramHold other(archive, OtherProgramHold::Hold::Exclusive);
    EXPECT_TRUE(other.held()) << other.output().toStdString();
    const qsizetype beforeA = trace(a).count(tracedA);
    const qsizetype beforeB = trace(b).count(tracedB);
    ecftest::send(*clientA, forA);
    ecftest::send(*clientB, forB);
    QDeadlineTimer running(30000);
    while ((trace(a).count(tracedA) == beforeA || trace(b).count(tracedB) == beforeB) &&
           !running.hasExpired())
      QThread::msleep(20);
    EXPECT_GT(trace(a).count(tracedA), beforeA);
    EXPECT_GT(trace(b).count(tracedB), beforeB);
    // Longer than a read waits.
    QThread::msleep(4500);
    EXPECT_TRUE(other.release());
    return QStringList{nextReply(*clientA, 180000), nextReply(*clientB, 180000)};
  };
  const QStringList first = whileHeld("[43](\\Inbox)(" + plain[1] + ")", "ECF_CMD_IMPORT",
                                      "[64](" + doomedDocument + ")", "ECF_CMD_DELETEDOC");
  ASSERT_EQ(first.size(), 2);
  ASSERT_TRUE(first[0].startsWith("<NUM>")) << programA.log().right(3000).toStdString();
  const QString imported = first[0].mid(5);
  EXPECT_GT(imported.toInt(), 0) << first[0].toStdString();
  EXPECT_EQ(first[1], "<BOOL>1") << programB.log().right(3000).toStdString();
  EXPECT_EQ(whileHeld("[62](1)(" + recognise + ")", "ECF_CMD_OCRPROCESS", "[72](" + doomed + ")",
                      "ECF_CMD_DELETEFOLDER"),
            (QStringList{"<BOOL>1", "<BOOL>1"}))
      << programA.log().right(3000).toStdString() << programB.log().right(3000).toStdString();

  EXPECT_EQ(rowsOf(archive, "SELECT Parent FROM Folders WHERE ID = " + imported), inbox + "\n");
  EXPECT_EQ(rowsOf(archive, "SELECT COUNT(*) FROM Folders WHERE ID = " + doomedDocument), "0\n");
  EXPECT_EQ(rowsOf(archive,
                   "SELECT COUNT(*) FROM Folders WHERE ID = " + doomed + " OR Parent = " + doomed),
            "0\n");
  EXPECT_EQ(rowsOf(archive, "SELECT length(Content) > 20 FROM Folders WHERE ID = " + recognise),
            "1\n");
}

}  // namespace
