#include "capture/text_editor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundations/sys_operations.h"
#include "foundations/test_desktop.h"
#include "foundations/test_log.h"
#include "foundations/test_viewer.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

// No program opens plain text here: the user is told, and the log keeps
// where the recognised text is.
TEST(TextEditor, ATextNoProgramOpensIsReportedAndLogged) {
  TestDesktop desktop;  // none of the machine's programs
  TestViewer viewer;    // a PDF viewer, nothing for text
  TestLog log;
  const QString file = testsupport::makeScratchDir("ocrtext") + "/Invoice 12.txt";
  QFile text(file);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.close();
  ASSERT_EQ(SysOperations::FindAssociatedProgram(file + ".txt"), "");
  testsupport::MessageBoxAnswerer boxes;
  capture::OpenInTextEditor(file);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text,
            "The file '" + file +
                "' could not be opened. Please check if there are any programs associated with "
                "this file.");
  EXPECT_EQ(boxes.boxes()[0].title, "Error opening file...");
  EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(log.text().contains(file)) << log.text().toStdString();
}

// An editor whose Exec line goes through a shell gets the file as it is,
// whatever its name holds, and nothing in the name runs.
TEST(TextEditor, TheEditorGetsTheFileAsItIs) {
  TestDesktop desktop;
  const QString editor = desktop.recorder("editor");
  desktop.write(TestDesktop::UserApplications, "editor.desktop",
                TestDesktop::entry("Editor", "sh -c \"" + editor.toUtf8() + " --edit %f\""));
  desktop.write(TestDesktop::UserConfig, "mimeapps.list",
                TestDesktop::defaults("text/plain", "editor.desktop"));
  const QString dir = testsupport::makeScratchDir("ocrtext");
  const QString canary = dir + "/canary";
  // The "/" of the canary's path makes folders.
  const QString file = dir + "/it's $(touch " + canary + ")";
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
  QFile text(file);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.close();
  testsupport::MessageBoxAnswerer boxes;
  capture::OpenInTextEditor(file);
  EXPECT_EQ(desktop.recorded("editor"), (QStringList{"--edit", file}));
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(canary));
}

}  // namespace
