// The command server end to end: the real program in hidden command mode
// on the offscreen platform, driven from this process through the real
// channel, as an outside program drives it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>

#include "commandlib/client/ecf_client.h"
#include "commandlib/ecf_protocol.h"
#include "commandserver/ecf_program_harness.h"
#include "platform/ocr/text_pages.h"
#include "platform/winmsg/winmsg.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

using ecftest::ask;
using ecftest::connected;
using ecftest::ended;
using ecftest::expectReplies;
using ecftest::kReplyMs;
using ecftest::number;
using ecftest::Program;
using ecftest::readAll;

TEST(EcfProgram, GatesByDatabaseAndAnswersEveryTextOnce) {
  Program program;
  ASSERT_TRUE(program.log().contains("ECF: Initialized: listening..."));
  auto client = connected();
  const QString dir = testsupport::makeScratchDir("ecfdb");
  const std::string db = (dir + "/archive.dat").toStdString();
  QFile::link(dir + "/nowhere.dat", dir + "/dangling.dat");
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo.dat").constData(), 0600), 0);
  QFile other(dir + "/notes.txt");
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("not an archive");
  other.close();
  QFile broken(dir + "/broken.dat");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write(QByteArray(4096, 'x'));
  broken.close();

  expectReplies(*client, {
      // Without a database: the global group only; everything else is 13.
      {"[5](0)", "(none)"},
      {"[60]", "<NUM>1"},
      {"[75]", "<STR>"},
      {"[10](\\)(0)", "<ERR>13"},
      {"[99]", "<ERR>13"},
      {"[0]", "<ERR>13"},
      {"[70](8)", "<ERR>13"},
      {"[71](5)", "<ERR>13"},
      {"[9](" + db + ")", "<ERR>11"},
      {"[9](" + dir.toStdString() + ")", "<ERR>11"},
      {"[9](" + dir.toStdString() + "/fifo.dat)", "<ERR>11"},
      {"[8](" + dir.toStdString() + "/dangling.dat)", "<ERR>11"},
      {"[59](yes)", "<BOOL>1"},
      {"[8](" + db + ")", "<BOOL>1"},
      {"[8](" + db + ")", "<ERR>11"},
      {"[75]", "<STR>" + db},
      // With one: both groups; unknown ids are 9.
      {"[15]", "<NUM>0"},
      {"[99]", "<ERR>9"},
      {"[37]", "<ERR>9"},
      {"[66]", "<ERR>9"},
      {"[-1]", "<ERR>9"},
      {"[65535]", "<ERR>9"},
      {"[65546](\\)(0)", "<NUM>-1"},  // read as [10]: OPENINBOX of the top level
      {"[5x]", "<ERR>8"},  // read as [5] without its argument
      {"[", "<ERR>9"},
      {"[24](4", "<ERR>8"},  // read as [24](4)
      // Arguments: missing 8, not a number or too big 7.
      {"[24]", "<ERR>8"},
      {"[24]()", "<ERR>8"},
      {"[24](abc)", "<ERR>7"},
      {"[24](1e999)", "<ERR>7"},
      {"[24](-32769)", "<ERR>7"},
      {"[24](4)(99999999999)", "<ERR>7"},
      {"[24](4)", "<ERR>8"},
      {"[24](4)(5)", "<BOOL>1"},
      {"[24](2.5)(5)", "<ERR>14"},  // mode 2 prints the list: id 5 is no document
      {"[24](3)", "<BOOL>1"},
      {"[24](8)", "<BOOL>1"},
      {"[62](4)(7)", "<BOOL>1"},
      {"[62](8)", "<BOOL>1"},
      {"[62](0)", "<BOOL>1"},
      {"[70](2)", "<ERR>14"},
      {"[70](5)", "<ERR>7"},
      {"[70](8)", "<NUM>0"},
      {"[46](" + std::string(60, 'n') + ")", "<BOOL>1"},
      {"[46](\xff\xfe broken)", "<BOOL>1"},
      {std::string("[46](a\0b)", 9), "<ERR>7"},
      {"[67](1)", "<BOOL>1"},
      {"[12](\\A\\B)", "<NUM>-1"},
      {"[11](\\A\\B)", "<NUM>2"},
      {"[12](\\A\\B)", "<NUM>2"},
      {"[12](\\A)", "<NUM>1"},
      {"[15]", "<NUM>2"},
      // The recognition state: no such row answers 14 itself.
      {"[62](16)(999)", "<ERR>14"},
      {"[62](16)(2)", "<BOOL>0"},
      {"[62](16)", "<ERR>8"},
      {"[" + std::string(70000, '7') + "]", "<ERR>9"},
      // A name the settings refuse, and a file that is no archive, both
      // leave the open database as it was.
      {"[9](" + dir.toStdString() + "/notes.txt)", "<ERR>3"},
      {"[15]", "<NUM>2"},
      {"[9](" + dir.toStdString() + "/broken.dat)", "<ERR>3"},
      {"[15]", "<NUM>2"},
      {"[75]", "<STR>" + db},
      {"[9](" + db + ")", "<BOOL>1"},
      {"[15]", "<NUM>0"},
  });

  const QString log = program.log();
  for (const char* line : {"ECF: Sucessfully executed command.", "ECF: No datbase is loaded.",
                           "ECF: Unknown command [99]!", "ECF: Unknown command [0]!",
                           "ECF: Invalid argument.", "ECF: Missing argument.",
                           "ECF: Document could not be loaded.",
                           "ECF: Unable to execute command. Invalid file.",
                           "ECF: Unable to execute command. The program might be busy."})
    EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
  const QString trace = program.trace();
  for (const char* line : {"]: Callback reveived [0]: desynchronize\r\n",
                           "]: Callback reveived [1]: desynchronize\r\n",
                           "]: Desynchronization complete, dequeue return value: 0\r\n",
                           "]: ECF_CMD_OPENINBOX\r\n", "]: ECF_CMD_NEWDB\r\n", "]: ECF_CMD_PRINT\r\n",
                           // The settings' warning about the name, answered at once.
                           "]: Box answered by default [1024]: "})
    EXPECT_TRUE(trace.contains(QString::fromLatin1(line))) << line;
  EXPECT_TRUE(trace.startsWith("ECF ")) << trace.left(200).toStdString();
}

TEST(EcfProgram, WindowCommandsAboutAndQuit) {
  Program program;
  auto client = connected();
  expectReplies(*client, {
      {"[3]", "<BOOL>1"},
      {"[3]", "<BOOL>1"},
      {"[4]", "<BOOL>1"},
      {"[4]", "<BOOL>1"},
      {"[1]", "(none)"},
      {"[2]", "(none)"},
      {"[905](1)(Ja)(tip)", "(none)"},
      {"[905](3)(x)(y)", "(none)"},
      {"[68](off)", "<BOOL>1"},
      {"[68](on)", "<BOOL>1"},
      // The About box holds the program until the next command closes it.
      {"[6]", "(none)"},
      {"[60]", "<NUM>1"},
  });
  EXPECT_TRUE(program.log().contains("ECF: SetForegroundWindow returned: "));

  // Commands sent while the About box holds the program run afterwards,
  // in order, one reply each.
  std::string error;
  ASSERT_TRUE(client->SendText("[6]", &error));
  ASSERT_TRUE(client->SendText("[75]", &error));
  ASSERT_TRUE(client->SendText("[60]", &error));
  EXPECT_EQ(client->WaitReply(kReplyMs, &error).value_or("(none)"), "<STR>");
  EXPECT_EQ(client->WaitReply(kReplyMs, &error).value_or("(none)"), "<NUM>1");

  ASSERT_TRUE(client->SendText("[7]", &error));
  ASSERT_TRUE(ended(program));
  EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.process().exitCode(), 0);
  EXPECT_FALSE(client->WaitReply(300, &error).has_value());
}

// The archive configured for the user, whose sub database another program
// holds whole: a start in command mode, with its window or without one,
// neither opens nor checks it, so it asks nobody about the held file. The
// client's first commands are answered as soon as they come, and it opens
// an archive of its own.
TEST(EcfProgram, AStartLeavesTheConfiguredArchiveAloneWhileAnotherProgramHoldsIt) {
  const QString dir = testsupport::makeScratchDir("ecfstart");
  const QString archive = dir + "/archive.dat";
  const QString other = dir + "/other.dat";
  const QString picture = dir + "/page.png";
  QImage page(200, 120, QImage::Format_RGB32);
  page.fill(Qt::white);
  ASSERT_TRUE(page.save(picture));
  {
    Program setup;
    auto client = connected();
    EXPECT_EQ(ask(*client, "[8](" + archive.toStdString() + ")"), "<BOOL>1");
    EXPECT_TRUE(number(ask(*client, "[43](\\Inbox)(" + picture.toStdString() + ")")).has_value());
    EXPECT_EQ(ask(*client, "[8](" + other.toStdString() + ")"), "<BOOL>1");
    std::string error;
    ASSERT_TRUE(client->SendText("[7]", &error));
    ASSERT_TRUE(ended(setup));
  }
  const QString sub = dir + "/archive_1.pdb";
  ASSERT_TRUE(QFile::exists(sub));
  testsupport::OtherProgramHold holder(sub);
  ASSERT_TRUE(holder.held()) << holder.output().toStdString();

  for (const QStringList& switches : {QStringList{"-ecf"}, QStringList{"-ecf", "-hidden"}}) {
    SCOPED_TRACE(switches.join(' ').toStdString());
    Program program(ecftest::ProgramOptions{.switches = switches,
                                            .settings = {"Database=sz:" + archive}});
    ASSERT_TRUE(program.log().contains("ECF: Initialized: listening..."))
        << program.log().toStdString();
    auto client = connected();
    // Answered only once the start is over.
    EXPECT_EQ(ask(*client, "[75]"), "<STR>") << program.log().right(3000).toStdString();
    const QString log = program.log();
    EXPECT_FALSE(log.contains("Executing database (version) check")) << log.toStdString();
    EXPECT_FALSE(log.contains("Memo support")) << log.toStdString();
    EXPECT_FALSE(log.contains("archive_1.pdb")) << log.toStdString();
    EXPECT_TRUE(log.contains("Database not loaded")) << log.toStdString();
    EXPECT_FALSE(program.trace().contains("Box answered by default"))
        << program.trace().toStdString();
    EXPECT_EQ(ask(*client, "[9](" + other.toStdString() + ")"), "<BOOL>1");
    EXPECT_EQ(ask(*client, "[75]"), "<STR>" + other.toStdString());
    std::string error;
    ASSERT_TRUE(client->SendText("[7]", &error));
    EXPECT_TRUE(ended(program));
  }
}

TEST(EcfProgram, AClientConnectingDuringACommandIsGrantedAndServed) {
  Program program;
  auto first = connected();
  std::string error;
  // The About box keeps the command running.
  ASSERT_TRUE(first->SendText("[6]", &error));
  // Traced as it starts, before the box opens.
  QDeadlineTimer deadline(kReplyMs);
  while (!program.trace().contains("]: ECF_CMD_ABOUT\r\n") && !deadline.hasExpired())
    QThread::msleep(20);
  ASSERT_TRUE(program.trace().contains("]: ECF_CMD_ABOUT\r\n")) << program.trace().toStdString();
  first->CloseWindow();  // gone before any reply
  auto second = connected();
  ASSERT_TRUE(second->granted());
  EXPECT_EQ(ask(*second, "[60]"), "<NUM>1");
  EXPECT_EQ(ask(*second, "[75]"), "<STR>");
}

// Another program connects while this client's command runs, and this
// client sends the next before the other sends anything: each client gets
// the answers to its own commands.
TEST(EcfProgram, EachClientGetsTheAnswersToItsOwnCommands) {
  Program program;
  auto first = connected();
  std::string error;
  const auto waitTrace = [&](const QString& text, int count) {
    QDeadlineTimer deadline(kReplyMs);
    while (program.trace().count(text) < count && !deadline.hasExpired()) QThread::msleep(20);
    return program.trace().count(text) >= count;
  };
  // The About box keeps the command running until the next text comes.
  ASSERT_TRUE(first->SendText("[6]", &error));
  ASSERT_TRUE(waitTrace("]: ECF_CMD_ABOUT\r\n", 1)) << program.trace().toStdString();
  // The other program's connection is known to the server now; it waits
  // for its grant and then for its commands on its input. A slow client may
  // answer its grant later than the server waits (traced as not answered in
  // time): the grant still reaches it.
  testsupport::TestChild second("ecfclient", {"--grant-timeout", QString::number(kReplyMs)});
  ASSERT_TRUE(waitTrace("]: Client connected\r\n", 2)) << program.trace().toStdString();
  EXPECT_EQ(ask(*first, "[60]"), "<NUM>1");
  second.process().write("[75]\n");
  second.process().closeWriteChannel();
  ASSERT_TRUE(second.waitFinished(kReplyMs));
  EXPECT_EQ(second.process().exitCode(), 0);
  EXPECT_EQ(second.lines(), QStringList{"<STR>"});
  EXPECT_EQ(ask(*first, "[75]"), "<STR>");
}

// A client may name any window as its own, the program's included. The
// server window would take each reply as a new command and answer that
// too, without end; the program's other window is served only by the
// event loop a reply blocks. Both are refused: the client connected
// before keeps its replies, and no reply ever comes in as a command.
TEST(EcfProgram, RefusesTheProgramsOwnWindowsAsTheClient) {
  Program program;
  ecfclient::EcfClient intruder;
  std::string error;
  ASSERT_TRUE(intruder.Connect(kReplyMs, &error)) << error;
  // Answered only after the tick that granted the intruder has ended: a
  // connect arriving while a grant is still being sent waits for the next
  // text.
  ASSERT_EQ(ask(intruder, "[60]"), "<NUM>1");
  auto client = connected();
  std::vector<winmsg::HWND> own{client->server()};
  for (const winmsg::WindowInfo& window : winmsg::EnumWindows())
    if (window.title.rfind("Sortavo ", 0) == 0) own.push_back(window.handle);
  ASSERT_EQ(own.size(), 2u);
  for (const winmsg::HWND window : own) {
    SCOPED_TRACE(window);
    ASSERT_TRUE(intruder.SendOpcode(trovecfc::MSG_CONNECT, window, &error)) << error;
    expectReplies(*client, {{"[60]", "<NUM>1"}, {"[75]", "<STR>"}, {"[60]", "<NUM>1"}});
  }
  const QString trace = program.trace();
  EXPECT_EQ(trace.count("Connection refused: the client window is the server's own"), 2);
  EXPECT_EQ(trace.count("]: Received: "), 7) << trace.toStdString();
  EXPECT_FALSE(trace.contains("]: Received: <")) << trace.toStdString();
}

TEST(EcfProgram, OpenVirtualPathMakesTheMissingFoldersAndOpensTheLast) {
  const QString dir = testsupport::makeScratchDir("ecfvpath");
  const std::string db = (dir + "/archive.dat").toStdString();
  {
    Program program;
    auto client = connected();
    expectReplies(*client, {
        {"[8](" + db + ")", "<BOOL>1"},
        {"[11](\\Inbox\\2024\\)", "<NUM>2"},
        {"[15]", "<NUM>2"},  // the folder is open in the list
        {"[11](inbox\\2024)", "<NUM>2"},
        {"[12](\\Inbox\\2024\\)", "<NUM>2"},
        {"[11](\\O'Neil\\" + std::string(60, 'x') + ")", "<NUM>4"},
        {"[12](\\o'neil\\" + std::string(50, 'X') + "tail)", "<NUM>4"},
        {"[11](\\..\\x)", "<NUM>6"},  // ".." is a folder name like any other
        {"[11](\\)", "<NUM>0"},
        {"[15]", "<NUM>0"},
        {"[11]", "<NUM>0"},  // no path: the top level
        {"[11](\\Inbox\\2024\\New)", "<NUM>7"},
    });
    std::string error;
    ASSERT_TRUE(client->SendText("[7]", &error));
    ASSERT_TRUE(ended(program));
    EXPECT_TRUE(program.trace().contains("]: ECF_CMD_OPENVPATH\r\n"));
  }

  // The reader opens what exists and makes nothing, whatever the path.
  QMap<QString, QByteArray> before;
  for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
    before[name] = readAll(dir + "/" + name);
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += "\\n" + std::to_string(i);
  Program reader({"-ecf", "-hidden"}, "sortavo_reader");
  ASSERT_TRUE(reader.log().contains("ECF: Initialized: listening..."));
  auto client = connected();
  expectReplies(*client, {
      {"[11](\\Inbox)", "<ERR>13"},
      {"[9](" + db + ")", "<BOOL>1"},
      {"[60]", "<NUM>2"},
      {"[11](\\Inbox\\2024\\New)", "<NUM>7"},
      {"[15]", "<NUM>7"},
      {"[11](\\inbox\\2024)", "<NUM>2"},
      {"[11](\\Inbox\\Missing)", "<ERR>15"},
      {"[12](\\Inbox\\Missing)", "<NUM>-1"},
      {"[15]", "<NUM>2"},  // the list stays as it was
      {"[11](\\)", "<ERR>15"},
      {"[15]", "<NUM>2"},
      {"[11]", "<ERR>15"},
      {"[15]", "<NUM>2"},
      {"[11]()", "<ERR>15"},
      {"[11](\\Inbox\\\\2024\\)", "<NUM>2"},
      {"[11](\\..)", "<NUM>5"},  // the folder the main program made
      {"[11](\\..\\x)", "<NUM>6"},
      {"[11](\\..\\..)", "<ERR>15"},
      {"[11](..)", "<NUM>5"},
      {"[11](\\O'Neil)", "<NUM>3"},
      {"[11](\\O'Neil' OR '1'='1)", "<ERR>15"},
      {"[11](\\\"Inbox\")", "<ERR>15"},
      {"[11](" + thousand + ")", "<ERR>15"},
      {"[11](\\Inbox" + thousand + ")", "<ERR>15"},
      {"[12](\\Inbox" + thousand + ")", "<NUM>-1"},
      {"[15]", "<NUM>3"},
      {"[11](\\Inbox\\2024)", "<NUM>2"},
  });
  EXPECT_TRUE(reader.log().contains("ECF: Invalid folder referenced."));
  std::string error;
  ASSERT_TRUE(client->SendText("[7]", &error));
  ASSERT_TRUE(ended(reader));
  QMap<QString, QByteArray> after;
  for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
    after[name] = readAll(dir + "/" + name);
  EXPECT_EQ(after.keys(), before.keys());
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString();
}

}  // namespace

namespace {

// The search commands in the real program: words by number, calendar days
// only, and simple and advanced searches that always answer, whatever their
// text or folder; the command's folder stays.
TEST(EcfProgram, SearchCommands) {
  Program program;
  auto client = connected();
  const QString dir = testsupport::makeScratchDir("ecfsearch");
  const std::string db = (dir + "/archive.dat").toStdString();
  expectReplies(*client, {
      {"[8](" + db + ")", "<BOOL>1"},
      {"[11](\\Inbox\\2004\\)", "<NUM>2"},
      {"[47](0)(w)", "<ERR>7"},
      {"[47](5)(w)", "<ERR>7"},
      {"[47](4)(w)", "<BOOL>1"},
      {"[49](20041301)(20041231)", "<ERR>7"},
      {"[49](20040230)(20041231)", "<ERR>7"},
      {"[49](20041231)(20040101)", "<BOOL>1"},
      {"[49](20990101)(20991231)", "<BOOL>1"},
      {"[77](Inbox)(1)", "<BOOL>1"},
      {"[77](\"%s %n [*)(1)", "<BOOL>1"},
      {"[77](" + std::string(10000, 'x') + ")(1)", "<BOOL>1"},
      {"[77](2004)(0)", "<BOOL>1"},
      {"[44]", "<BOOL>1"},
      {"[46](2004)", "<BOOL>1"},
      {"[45](2)(\\Inbox)(1)", "<BOOL>1"},
      {"[45](7)(\\Missing\\\"x)(1)", "<BOOL>1"},
      {"[45](0)()(0)", "<BOOL>1"},
      {"[15]", "<NUM>2"},
  });
  const QString log = program.log();
  EXPECT_TRUE(log.contains("ECF: Simple Search query.")) << log.toStdString();
  EXPECT_TRUE(log.contains("ECF: Search query.")) << log.toStdString();
  EXPECT_TRUE(log.contains("1 matching items.")) << log.toStdString();
  EXPECT_FALSE(log.contains("Error executing search query")) << log.toStdString();
}

// The commands the reader leaves out: those that change the archive, scan,
// import, recognise, merge, split or make a database, and OPENINBOX.
const std::set<int> kReaderRemoved = {8,  10, 13, 21, 25, 26, 27, 28, 29, 35, 36, 38, 39,
                                      40, 41, 42, 43, 51, 62, 63, 64, 67, 70, 71, 72};
// Ids neither program knows.
const std::set<int> kUnknown = {-1, 0, 37, 52, 53, 54, 55, 56, 57, 58, 66, 73, 74, 78, 999, 65535};
// Commands that answer nothing (a bare LAYOUT still answers its missing
// argument at once).
const std::set<int> kSilent = {1, 2, 6, 19, 905, 906};

// Every id from -1 to 78, the two window ids above 900 and two ids no
// program knows, QUIT left for the end.
std::vector<int> commandIds() {
  std::vector<int> ids;
  for (int id = -1; id <= 78; ++id)
    if (id != 7) ids.push_back(id);
  for (const int id : {905, 906, 999, 65535}) ids.push_back(id);
  return ids;
}

// The replies to every id sent bare, but those of `skipped`.
std::map<int, std::string> bareReplies(ecfclient::EcfClient& client,
                                       const std::set<int>& skipped = {}) {
  std::map<int, std::string> replies;
  for (const int id : commandIds()) {
    if (skipped.count(id)) continue;
    replies[id] = ask(client, "[" + std::to_string(id) + "]", kSilent.count(id) ? 700 : kReplyMs);
  }
  return replies;
}

// Both programs over the whole id table, bare, without and then with an
// archive: the reader answers every id it keeps as the main program does,
// except ACCESSTYPE (2 against 1); an id it leaves out, with or without
// arguments, and an id neither knows answer 13 without an archive and 9
// with one. Neither stand-in library is mapped into the reader after the
// whole session, and QUIT ends both.
TEST(EcfProgram, ReaderAndMainAnswerTheWholeIdTable) {
  const QString dir = testsupport::makeScratchDir("ecfidtable");
  const std::string db = (dir + "/archive.dat").toStdString();
  {
    Program program;
    auto client = connected();
    expectReplies(*client, {{"[8](" + db + ")", "<BOOL>1"}, {"[11](\\Inbox\\2024)", "<NUM>2"}});
    std::string error;
    ASSERT_TRUE(client->SendText("[7]", &error));
    ASSERT_TRUE(ended(program));
  }
  std::map<int, std::string> mainReplies[2];  // without, with an archive
  for (const char* program : {"sortavo_main", "sortavo_reader"}) {
    SCOPED_TRACE(program);
    const bool reader = QString::fromLatin1(program) == "sortavo_reader";
    Program running({"-ecf", "-hidden"}, program);
    ASSERT_TRUE(running.log().contains("ECF: Initialized: listening..."));
    auto client = connected();
    for (const bool withArchive : {false, true}) {
      SCOPED_TRACE(withArchive ? "with an archive" : "without an archive");
      if (withArchive) {
        expectReplies(*client, {{"[9](" + db + ")", "<BOOL>1"}});
      }
      // The main program's own scan, import and recognition commands are
      // its tests' business (its scanner chooser waits for a user once the
      // window is shown).
      // Without an archive LASTDB is left out: it would open whatever archive
      // the settings or the program folder hold, and the pass would go on
      // with one (the session test sends it).
      std::set<int> skipped = !reader && withArchive ? kReaderRemoved : std::set<int>{};
      if (!withArchive) skipped.insert(76);
      const std::map<int, std::string> replies = bareReplies(*client, skipped);
      const std::string notServed = withArchive ? "<ERR>9" : "<ERR>13";
      for (const auto& [id, reply] : replies) {
        SCOPED_TRACE(id);
        if (kUnknown.count(id)) {
          EXPECT_EQ(reply, notServed);
        } else if (id == 60) {
          EXPECT_EQ(reply, reader ? "<NUM>2" : "<NUM>1");
        } else if (reader && id == 11 && withArchive) {
          // No path is the top level, which the main program opens and the
          // reader, having no folder row to open, refuses.
          EXPECT_EQ(reply, "<ERR>15");
          EXPECT_EQ(mainReplies[withArchive].at(id), "<NUM>0");
        } else if (reader && kReaderRemoved.count(id)) {
          EXPECT_EQ(reply, notServed);
        } else if (reader) {
          EXPECT_EQ(reply, mainReplies[withArchive].at(id));
        } else if (withArchive) {
          EXPECT_NE(reply, "<ERR>13");
        }
      }
      if (!reader) mainReplies[withArchive] = replies;
      if (reader) {
        // Left out with arguments too.
        for (const int id : kReaderRemoved) {
          SCOPED_TRACE(id);
          EXPECT_EQ(ask(*client, "[" + std::to_string(id) + "](1)(\\A\\..\\B)(\"x\")"), notServed);
        }
      }
    }
    if (reader) {
      const QByteArray maps =
          readAll(QStringLiteral("/proc/%1/maps").arg(running.process().processId()));
      ASSERT_FALSE(maps.isEmpty());
      EXPECT_FALSE(maps.contains("libtrovtwn"));
      EXPECT_FALSE(maps.contains("libtrovocr3"));
    }
    std::string error;
    ASSERT_TRUE(client->SendText("[7]", &error));
    EXPECT_TRUE(ended(running));
    EXPECT_EQ(running.process().exitCode(), 0);
  }
}

// The six scanner values' lines of the settings file (a missing value has
// no line).
QStringList scannerValueLines() {
  QStringList lines;
  const QString text = QString::fromUtf8(
      readAll(testsupport::settingsDir() + "/Velmora/Sortavo 5.conf"));
  for (const QString& line : text.split('\n')) {
    for (const char* name : {"ScannerRes=", "ScannerSize=", "ScannerBits=", "ScannerShowUI=",
                             "ScannerADF=", "ScannerInvert="})
      if (line.startsWith(QLatin1String(name))) lines << line;
  }
  lines.sort();
  return lines;
}

QMap<QString, QByteArray> filesOf(const QString& dir) {
  QMap<QString, QByteArray> files;
  for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
    files[name] = readAll(dir + "/" + name);
  return files;
}

// A whole command-driven reader session on an archive the main program
// filled and recognised (real engine): every command the reader keeps, with
// valid arguments, answers as it should, the simple search finds the
// recognised word, printing lands as a PDF file and export writes its file;
// every command it leaves out, with or without arguments, and every unknown
// id answers 9. Not a byte of the archive's folder changes, no file is
// added, and the stored scanner values stay as they were (missing stays
// missing, text stays text).
TEST(EcfProgram, ReaderTableWithADatabaseChangesNothing) {
  const QString dir = testsupport::makeScratchDir("ecfreaderdb");
  const std::string db = (dir + "/archive.dat").toStdString();
  const QString pages = testsupport::makeScratchDir("ecfreaderpages");
  const QString page = pages + "/invoice.png";
  ASSERT_TRUE(textpages::render(textpages::englishSample(), 300, 210, 100).save(page));
  std::string doc;
  {
    Program program;
    auto client = connected();
    expectReplies(*client, {{"[8](" + db + ")", "<BOOL>1"},
                            {"[11](\\Inbox\\2024)", "<NUM>2"}});
    const std::optional<long> id = number(ask(*client, "[43](\\Inbox\\2024)(" + page.toStdString() + ")"));
    ASSERT_TRUE(id.has_value());
    doc = std::to_string(*id);
    expectReplies(*client, {{"[62](1)(" + doc + ")", "<BOOL>1"},
                            {"[25](" + doc + ")(Letter)", "<BOOL>1"},
                            {"[26](" + doc + ")(1)(alpha)", "<BOOL>1"},
                            {"[27](" + doc + ")(1234AB)", "<BOOL>1"},
                            {"[28](" + doc + ")(first notes)", "<BOOL>1"},
                            {"[29](" + doc + ")(20240315)", "<BOOL>1"}});
    std::string error;
    ASSERT_TRUE(client->SendText("[7]", &error));
    ASSERT_TRUE(ended(program));
  }
  const QMap<QString, QByteArray> before = filesOf(dir);
  ASSERT_FALSE(before.isEmpty());

  const QString out = testsupport::makeScratchDir("ecfreaderexport");
  const std::vector<ecftest::Exchange> kept = {
      {"[9](" + db + ")", "<BOOL>1"},
      {"[60]", "<NUM>2"},
      {"[11](\\Inbox\\2024)", "<NUM>2"},
      {"[12](\\Inbox\\2024)", "<NUM>2"},
      {"[14](2)", "<BOOL>1"},
      {"[15]", "<NUM>2"},
      {"[16](" + doc + ")(0)", "<BOOL>1"},
      {"[22]", "<NUM>" + doc},
      {"[23](" + doc + ")", "<NUM>2"},
      {"[18]", "<NUM>1"},
      {"[20](1)", "<NUM>" + doc},
      {"[19]", "(none)"},
      {"[17]", "<BOOL>1"},
      {"[30](" + doc + ")", "<STR>Letter"},
      {"[31](" + doc + ")(1)", "<STR>alpha"},
      {"[32](" + doc + ")", "<STR>1234AB"},
      {"[33](" + doc + ")", "<STR>first notes"},
      {"[34](" + doc + ")", "<STR>20240315"},
      {"[24](8)", "<BOOL>1"},
      {"[24](4)(" + doc + ")", "<BOOL>1"},
      {"[24](2)", "<BOOL>1"},
      {"[24](1)(" + doc + ")", "<BOOL>1"},
      {"[65](" + doc + ")(" + out.toStdString() + "/invoice.tif)", "<BOOL>1"},
      {"[44]", "<BOOL>1"},
      {"[46](Letter)", "<BOOL>1"},
      {"[47](1)(alpha)", "<BOOL>1"},
      {"[48](first notes)", "<BOOL>1"},
      {"[49](20000101)(20301231)", "<BOOL>1"},
      {"[50](1234AB)", "<BOOL>1"},
      {"[69](warehouse)", "<BOOL>1"},
      {"[77](qqzzxx)(1)", "<BOOL>1"},
      {"[22]", "<NUM>-1"},  // no hit, nothing shown
      {"[77](warehouse)(1)", "<BOOL>1"},
      {"[22]", "<NUM>" + doc},  // the hit is shown
      {"[1]", "(none)"},
      {"[2]", "(none)"},
      {"[3]", "<BOOL>1"},
      {"[4]", "<BOOL>1"},
      {"[5](0)", "(none)"},
      {"[6]", "(none)"},
      {"[59](off)", "<BOOL>1"},
      {"[68](on)", "<BOOL>1"},
      {"[75]", "<STR>" + db},
      {"[76]", "<BOOL>1"},
      {"[905](1)(Ja)(tip)", "(none)"},
      {"[906]", "(none)"},
  };
  std::vector<ecftest::Exchange> left;
  for (const int id : kReaderRemoved) {
    left.push_back({"[" + std::to_string(id) + "]", "<ERR>9"});
    left.push_back({"[" + std::to_string(id) + "](1)(2)(" + db + ")", "<ERR>9"});
  }
  for (const int id : kUnknown) left.push_back({"[" + std::to_string(id) + "]", "<ERR>9"});

  // The stored scanner values: some missing, one stored as text.
  const QStringList stored = {"ScannerRes=sz:300 dpi", "ScannerBits=dword:00000002",
                              "ScannerADF=dword:00000001"};
  ecftest::ProgramOptions options{.program = "sortavo_reader", .settings = stored,
                                  .ownHome = true};
  options.settings << "Database=sz:" + QString::fromStdString(db);
  {
    Program reader(options);
    ASSERT_TRUE(reader.log().contains("ECF: Initialized: listening..."));
    auto client = connected();
    expectReplies(*client, kept);
    // OPENDB and LASTDB both went through the reader's own opening, which
    // neither checks nor converts the archive.
    const QString log = reader.log();
    EXPECT_EQ(log.count("New database was selected: '" + QString::fromStdString(db) + "'"), 2);
    EXPECT_FALSE(log.contains("Executing database (version) check")) << log.toStdString();
    EXPECT_FALSE(log.contains("Memo support")) << log.toStdString();
    // The word the main program recognised is found by the reader's search.
    EXPECT_TRUE(reader.log().contains("1 matching items.")) << reader.log().toStdString();
    const std::string content = ask(*client, "[61](" + doc + ")");
    EXPECT_TRUE(QString::fromStdString(content).contains("warehouse")) << content;
    EXPECT_EQ(QDir(reader.home()).entryList({"print*.pdf"}, QDir::Files).size(), 2);
    // The page goes out in its own format: one file under the name given.
    const QFileInfoList exported = QDir(out).entryInfoList({"invoice.*"}, QDir::Files);
    ASSERT_EQ(exported.size(), 1);
    EXPECT_GT(exported[0].size(), 0);
    expectReplies(*client, left);
    // After the whole session neither stand-in library is mapped.
    const QByteArray maps =
        readAll(QStringLiteral("/proc/%1/maps").arg(reader.process().processId()));
    ASSERT_FALSE(maps.isEmpty());
    EXPECT_FALSE(maps.contains("libtrovtwn"));
    EXPECT_FALSE(maps.contains("libtrovocr3"));
    std::string error;
    ASSERT_TRUE(client->SendText("[7]", &error));
    ASSERT_TRUE(ended(reader));
    QStringList expected = stored;
    expected.sort();
    EXPECT_EQ(scannerValueLines(), expected);
  }
  const QMap<QString, QByteArray> after = filesOf(dir);
  EXPECT_EQ(after.keys(), before.keys());
  for (auto it = before.cbegin(); it != before.cend(); ++it) {
    EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString();
  }
}

}  // namespace
