/*
 * Tests how User::WriteLog joins fragments into lines and where the finished lines go. The fixture
 * points the global log settings at an emptied scratch file, with level 0 and no debug mode, and
 * each test then switches on what it needs. Results are read back from the file itself or from a
 * recording sink that stands in for the debug window.
 */
#include "foundations/log_writer.h"

#include <QFile>
#include <gtest/gtest.h>

#include "foundations/program_state/program_globals.h"
#include "testsupport/test_environment.h"

namespace {

// A file that cannot be opened gives a marker text, so a comparison with "" also proves that the
// file is there.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class RecordingDebugWindow : public DebugLogSink {
 public:
  bool visible = true;
  struct Row {
    QString text;
    std::uint32_t colour;
    bool finished;
  };
  QList<Row> rows;
  bool IsLogVisible() const override { return visible; }
  void AddToList(const QString& text, std::uint32_t colour, bool newLine) override {
    // The fragment that opens a row sets its colour; later ones add only text.
    if (rows.isEmpty() || rows.last().finished) rows.append({QString(), colour, false});
    rows.last().text += text;
    if (newLine) {
      rows.last().finished = true;
      User::AppendLogLine(rows.last().text);
    }
  }
};

class LogWriter : public testing::Test {
 protected:
  void SetUp() override {
    g_sLogFile = testsupport::makeScratchDir("log") + "/sortavo.log";
    g_sPendingLogText.clear();
    g_bDebugWindow = false;
    g_nLogLevel = 0;
    User::EmptyLogFile();
  }
  // The windows are locals of the tests and gone by now; a pointer left registered would dangle in
  // the next test.
  void TearDown() override { User::SetDebugLogSink(nullptr); }
};

TEST_F(LogWriter, LevelZeroWritesNothingButTheFileExists) {
  User::WriteLog("not logged", true, LOG_ERROR);
  EXPECT_TRUE(QFile::exists(g_sLogFile));
  EXPECT_EQ(readFile(g_sLogFile), "");
}

TEST_F(LogWriter, FragmentsMakeOneLineEndedByCrLf) {
  g_nLogLevel = 1;
  User::WriteLog("A", false, LOG_ERROR);
  EXPECT_EQ(readFile(g_sLogFile), "");
  User::WriteLog("B", true, LOG_INFO);
  // The two escaped bytes are one letter in UTF-8, and the file must hold the same two bytes.
  User::WriteLog("C \xC3\xA9", true);
  EXPECT_EQ(readFile(g_sLogFile), "AB\r\nC \xC3\xA9\r\n");
  EXPECT_TRUE(g_sPendingLogText.isEmpty());
}

TEST_F(LogWriter, UnwritableFileLosesThePendingLine) {
  g_nLogLevel = 2;
  g_sLogFile = testsupport::makeScratchDir("nolog") + "/missing-folder/sortavo.log";
  User::WriteLog("A", false);
  User::WriteLog("B", true);
  EXPECT_TRUE(g_sPendingLogText.isEmpty());
  EXPECT_FALSE(QFile::exists(g_sLogFile));
}

TEST_F(LogWriter, DebugModeGoesToTheWindowInTheFirstFragmentsColour) {
  RecordingDebugWindow window;
  User::SetDebugLogSink(&window);
  g_bDebugWindow = true;  // level 0 with the switch "debug"
  User::WriteLog("A", false, LOG_ERROR);
  User::WriteLog("B", true, LOG_INFO);
  ASSERT_EQ(window.rows.size(), 1);
  EXPECT_EQ(window.rows[0].text, "AB");
  EXPECT_EQ(window.rows[0].colour, LOG_ERROR);
  EXPECT_EQ(readFile(g_sLogFile), "AB\r\n");
  EXPECT_TRUE(g_sPendingLogText.isEmpty());
}

TEST_F(LogWriter, ClosedOrMissingDebugWindowDropsLines) {
  g_bDebugWindow = true;
  g_nLogLevel = 3;
  User::WriteLog("no window", true);
  RecordingDebugWindow window;
  window.visible = false;
  User::SetDebugLogSink(&window);
  User::WriteLog("closed window", true);
  EXPECT_TRUE(window.rows.isEmpty());
  EXPECT_EQ(readFile(g_sLogFile), "");
}

}  // namespace
