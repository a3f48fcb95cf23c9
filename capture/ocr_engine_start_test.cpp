#include "capture/ocr_engine_start.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "foundations/lanuage.h"
#include "foundations/test_log.h"
#include "platform/ocr/ocr_wrapper.h"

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
