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
#include <QProcess>
#include <QThread>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "commandlib/client/ecf_client.h"
#include "commandserver/ecf_program_harness.h"
#include "testsupport/test_environment.h"

namespace {

using ecftest::ask;
using ecftest::connected;
using ecftest::expectReplies;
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
  EXPECT_EQ(client->WaitReply(20000, &error).value_or("(none)"), "<STR>");
  EXPECT_EQ(client->WaitReply(20000, &error).value_or("(none)"), "<NUM>1");

  ASSERT_TRUE(client->SendText("[7]", &error));
  ASSERT_TRUE(program.process().waitForFinished(20000));
  EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.process().exitCode(), 0);
  EXPECT_FALSE(client->WaitReply(300, &error).has_value());
}

TEST(EcfProgram, AClientConnectingDuringACommandIsGrantedAndServed) {
  Program program;
  auto first = connected();
  std::string error;
  // The About box keeps the command running.
  ASSERT_TRUE(first->SendText("[6]", &error));
  QThread::msleep(300);
  first->CloseWindow();  // gone before any reply
  auto second = connected();
  ASSERT_TRUE(second->granted());
  EXPECT_EQ(ask(*second, "[60]"), "<NUM>1");
  EXPECT_EQ(ask(*second, "[75]"), "<STR>");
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
    ASSERT_TRUE(program.process().waitForFinished(20000));
    EXPECT_TRUE(program.trace().contains("]: ECF_CMD_OPENVPATH\r\n"));
  }

  // The reader opens what exists and makes nothing.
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
  });
  EXPECT_TRUE(reader.log().contains("ECF: Invalid folder referenced."));
}

}  // namespace

namespace {

// The search commands in the real program: words by number, calendar days
// only, and simple searches that always answer, whatever their text.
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
      {"[15]", "<NUM>2"},
  });
  const QString log = program.log();
  EXPECT_TRUE(log.contains("ECF: Simple Search query.")) << log.toStdString();
  EXPECT_TRUE(log.contains("1 matching items.")) << log.toStdString();
  EXPECT_FALSE(log.contains("Error executing search query")) << log.toStdString();
}

// Without a database the reader answers as the main program does, except
// ACCESSTYPE (2 against 1); every id the reader leaves out, with or without
// arguments, and every unknown id is 13. Neither stand-in library is ever
// mapped into the reader, and QUIT ends it.
TEST(EcfProgram, ReaderTableWithoutADatabase) {
  std::vector<ecftest::Exchange> unknown;
  for (const int id : {0, 37, 52, 53, 54, 55, 56, 57, 58, 66, 73, 74, 78, 999}) {
    unknown.push_back({"[" + std::to_string(id) + "]", "<ERR>13"});
  }
  std::vector<ecftest::Exchange> removed;
  for (const int id : {8,  10, 13, 21, 25, 26, 27, 28, 29, 35, 36, 38, 39,
                       40, 41, 42, 43, 51, 62, 63, 64, 67, 70, 71, 72}) {
    removed.push_back({"[" + std::to_string(id) + "]", "<ERR>13"});
    removed.push_back({"[" + std::to_string(id) + "](1)(\\A\\..\\B)(\"x\")", "<ERR>13"});
  }
  for (const char* program : {"sortavo_main", "sortavo_reader"}) {
    SCOPED_TRACE(program);
    const bool reader = QString::fromLatin1(program) == "sortavo_reader";
    Program running({"-ecf", "-hidden"}, program);
    ASSERT_TRUE(running.log().contains("ECF: Initialized: listening..."));
    auto client = connected();
    expectReplies(*client, {{"[60]", reader ? "<NUM>2" : "<NUM>1"}});
    expectReplies(*client, unknown);
    if (reader) expectReplies(*client, removed);
    const QByteArray maps =
        readAll(QStringLiteral("/proc/%1/maps").arg(running.process().processId()));
    ASSERT_FALSE(maps.isEmpty());
    if (reader) {
      EXPECT_FALSE(maps.contains("libtrovtwn"));
      EXPECT_FALSE(maps.contains("libtrovocr3"));
    }
    std::string error;
    ASSERT_TRUE(client->SendText("[7]", &error));
    EXPECT_TRUE(running.process().waitForFinished(20000));
  }
}

// With an archive open the reader answers 9 to every id it leaves out, with
// or without arguments, and to every unknown id; none of them changes a byte
// of the archive's folder.
TEST(EcfProgram, ReaderTableWithADatabaseChangesNothing) {
  const QString dir = testsupport::makeScratchDir("ecfreaderdb");
  const std::string db = (dir + "/archive.dat").toStdString();
  {
    Program program;
    auto client = connected();
    expectReplies(*client, {{"[8](" + db + ")", "<BOOL>1"},
                            {"[11](\\Inbox\\2024)", "<NUM>2"}});
    std::string error;
    ASSERT_TRUE(client->SendText("[7]", &error));
    ASSERT_TRUE(program.process().waitForFinished(20000));
  }
  QMap<QString, QByteArray> before;
  for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
    before[name] = readAll(dir + "/" + name);
  ASSERT_FALSE(before.isEmpty());

  std::vector<ecftest::Exchange> table = {{"[9](" + db + ")", "<BOOL>1"}, {"[60]", "<NUM>2"}};
  for (const int id : {8,  10, 13, 21, 25, 26, 27, 28, 29, 35, 36, 38, 39,
                       40, 41, 42, 43, 51, 62, 63, 64, 67, 70, 71, 72}) {
    table.push_back({"[" + std::to_string(id) + "]", "<ERR>9"});
    table.push_back({"[" + std::to_string(id) + "](1)(2)(" + db + ")", "<ERR>9"});
  }
  for (const int id : {0, 37, 52, 53, 54, 55, 56, 57, 58, 66, 73, 74, 78, 999}) {
    table.push_back({"[" + std::to_string(id) + "]", "<ERR>9"});
  }
  {
    Program reader({"-ecf", "-hidden"}, "sortavo_reader");
    ASSERT_TRUE(reader.log().contains("ECF: Initialized: listening..."));
    auto client = connected();
    expectReplies(*client, table);
    std::string error;
    ASSERT_TRUE(client->SendText("[7]", &error));
    ASSERT_TRUE(reader.process().waitForFinished(20000));
  }
  QMap<QString, QByteArray> after;
  for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
    after[name] = readAll(dir + "/" + name);
  EXPECT_EQ(after.keys(), before.keys());
  for (auto it = before.cbegin(); it != before.cend(); ++it) {
    EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString();
  }
}

}  // namespace
