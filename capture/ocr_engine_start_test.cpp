#include "capture/ocr_engine_start.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "foundations/lanuage.h"
#include "foundations/test_log.h"
#include "platform/ocr/ocr_wrapper.h"
#include "testsupport/child_test.h"
#include "testsupport/program_folder.h"
#include "testsupport/test_environment.h"

TEST(OcrEngineStart, ReadyWithTheProgramsLanguageFiles) {
  TestLog log(2);  // LogLevel 2: the engine writes into the program's log
  QWidget main;
  ASSERT_TRUE(capture::initialiseOcrEngine(std::intptr_t(main.winId()), "start"));
  EXPECT_TRUE(g_bOcrInitialised);
  EXPECT_TRUE(g_bOcrAvailable);
  const QString text = log.text();
  EXPECT_TRUE(text.contains("OCR: Engine initialised [3]\r\n"));
  EXPECT_TRUE(text.contains("OCR engine: ready"));

  // The captions reach the engine's window.
  trovocr3::OcrSetProgress(0, 0, 1);
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("trovocr3Progress")) window = w;
  }
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), Lanuage::GetText(1141, "Text recognition..."));
  EXPECT_EQ(window->findChild<QPushButton*>("cancel")->text(), Lanuage::GetText(1054, "Cancel"));
  trovocr3::OcrSetProgress(0, 0, 3);
}

// Started on a worker, the engine answers through the interface thread's
// events: the flags, the log lines in their order and the ready call
// follow then, the progress window still belongs to the main window.
TEST(OcrEngineStart, StartedOnAWorkerTheAnswerFollowsWithTheEvents) {
  TestLog log(2);
  QWidget main;
  g_bOcrInitialised = false;
  g_bOcrAvailable = false;
  std::optional<bool> answer;
  QObject context;
  capture::startOcrEngine(std::intptr_t(main.winId()), &context,
                          [&](bool ready) { answer = ready; }, "start");
  EXPECT_TRUE(capture::ocrEngineStarting());
  EXPECT_FALSE(g_bOcrInitialised);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 60000));
  EXPECT_FALSE(capture::ocrEngineStarting());
  EXPECT_TRUE(*answer);
  EXPECT_TRUE(g_bOcrInitialised);
  EXPECT_TRUE(g_bOcrAvailable);
  const QString text = log.text();
  const qsizetype ready = text.indexOf("OCR engine: ready");
  const qsizetype initialised = text.indexOf("OCR: Engine initialised [3]\r\n");
  ASSERT_GE(ready, 0);
  EXPECT_GT(initialised, ready);
  EXPECT_EQ(text.count("OCR: Engine initialised [3]"), 1);

  trovocr3::OcrSetProgress(0, 0, 1);
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("trovocr3Progress")) window = w;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), Lanuage::GetText(1141, "Text recognition..."));
  ASSERT_NE(window->windowHandle(), nullptr);
  EXPECT_EQ(window->windowHandle()->transientParent(), main.windowHandle());
  trovocr3::OcrSetProgress(0, 0, 3);
}

// A caller that needs the engine at once waits for it; a ready call whose
// window went meanwhile is not made.
TEST(OcrEngineStart, WaitingAppliesTheAnswerOnceAndSkipsAGoneContext) {
  TestLog log(2);
  QWidget main;
  g_bOcrInitialised = false;
  g_bOcrAvailable = false;
  int calls = 0;
  auto context = std::make_unique<QObject>();
  capture::startOcrEngine(std::intptr_t(main.winId()), context.get(), [&](bool) { ++calls; });
  context.reset();
  capture::waitForOcrEngine();
  EXPECT_FALSE(capture::ocrEngineStarting());
  EXPECT_TRUE(g_bOcrAvailable);
  EXPECT_EQ(calls, 0);
  QCoreApplication::processEvents();  // the worker's late notice changes nothing
  QCoreApplication::processEvents();
  EXPECT_EQ(log.text().count("OCR: Engine initialised [3]"), 1);
}

// Child, started from a program folder whose language folder holds Dutch
// alone: exit(), as the display's loss gives it, from the interface thread
// while the worker loads the engine.
TEST(OcrEngineStart, DISABLED_ExitWhileTheEngineStarts) {
  TestLog log(2);
  QWidget main;
  QObject context;
  capture::startOcrEngine(std::intptr_t(main.winId()), &context, [](bool) {});
  // English, the engine's first choice, is missing: the library says which
  // language it takes instead, and then loads it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.text().contains("using nld"); }, 60000))
      << log.text().toStdString();
  std::printf("engine starting\n");
  std::fflush(stdout);
  std::exit(3);
}

TEST(OcrEngineStart, AnExitWhileTheEngineStartsEndsCleanly) {
  const QString bin = QCoreApplication::applicationDirPath();
  const QString folder = testsupport::makeScratchDir(QStringLiteral("program"));
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  ASSERT_TRUE(testsupport::fillProgramFolder(bin, folder, program, {QStringLiteral("Ocr")}));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Ocr")));
  ASSERT_TRUE(QFile::link(QFileInfo(bin + QStringLiteral("/Ocr/nld.traineddata")).canonicalFilePath(),
                          folder + QStringLiteral("/Ocr/nld.traineddata")));
  const testsupport::ChildResult child = testsupport::runChildTestAs(
      folder + '/' + program, QStringLiteral("OcrEngineStart.DISABLED_ExitWhileTheEngineStarts"),
      90000);
  const QString faults = testsupport::uncleanExit(child, 3, QStringLiteral("engine starting\n"));
  EXPECT_TRUE(faults.isEmpty()) << faults.toStdString();
}
