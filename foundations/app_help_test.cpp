#include "foundations/app_help.h"
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include "foundations/test_log.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include "foundations/log_writer.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

class Help : public testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::makeScratchDir("help"); }
  void TearDown() override {
    g_bEcfMode = false;
    g_sHelpFile.clear();
  }
  TestLog log_;
  QString dir_;
};

TEST_F(Help, MissingFileOrViewerShowsTheFailureBox) {
  // The box is titled with the application's title the caption set.
  ui::SetApplicationTitle(QStringLiteral("Sortavo 5.0.4 by Velmora"));
  // The test platform has no desktop viewer, so an existing file fails too.
  QDir(dir_).mkdir("Help");
  QFile chm(dir_ + "/Help/sortavo5.chm");
  ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
  chm.close();
  for (const QString& file : {dir_ + "/Help/missing.chm", dir_ + "/Help/sortavo5.chm"}) {
    g_sHelpFile = file;
    g_sPendingLogText.clear();
    testsupport::MessageBoxAnswerer answerer;
    AppHelp::ShowHelp(nullptr, "index.htm");
    ASSERT_EQ(answerer.boxes().size(), 1) << file.toStdString();
    const auto& box = answerer.boxes()[0];
    EXPECT_EQ(box.text, "Unable to display help!");
    EXPECT_EQ(box.title, "Sortavo 5.0.4 by Velmora");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    // The log line is left open for the next text.
    EXPECT_EQ(g_sPendingLogText, "Unable to display help: 0");
  }
  ui::SetApplicationTitle(QString());
}

TEST_F(Help, CommandModeShowsNothing) {
  g_bEcfMode = true;
  g_sHelpFile = dir_ + "/Help/missing.chm";
  testsupport::MessageBoxAnswerer answerer;
  AppHelp::ShowHelp(nullptr, "settings.htm");
  QApplication::processEvents();
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_EQ(g_sPendingLogText, "");
}

}  // namespace
