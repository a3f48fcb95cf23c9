/*
 * Checks the two pictures against their known size, palette and resolution, and both ways in which
 * a missing resource ends the program. An ending program would take the test run with it, so those
 * cases run in a child process. The child prints the message boxes it saw, and the parent compares
 * that output and the exit code.
 */
#include "foundations/resource_pictures.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "testsupport/child_test.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

TEST(ResourcePictures, PicturesKeepSizePaletteAndResolution) {
  struct Expected {
    int number;
    QSize size;
    int dotsPerMetre;
  };
  // The resolutions are per metre: 2795 x 0.0254 is about 71 dpi, 3780 x 0.0254 about 96.
  for (const Expected e : {Expected{25019, {400, 300}, 2795}, Expected{25020, {316, 225}, 3780}}) {
    const QImage image = Resource::LoadBitmapImage(e.number);
    ASSERT_FALSE(image.isNull()) << e.number;
    EXPECT_EQ(image.size(), e.size);
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(image.colorCount(), 256);
    EXPECT_EQ(image.dotsPerMeterX(), e.dotsPerMetre);
  }
  QLabel label;
  Resource::LoadResBitmap(&label, 25020);
  EXPECT_EQ(label.pixmap().size(), QSize(316, 225));
}

// A child that ends: it prints the boxes it saw when the program ends.
testsupport::MessageBoxAnswerer* g_answerer = nullptr;
void printBoxes() {
  for (const auto& box : g_answerer->boxes()) {
    std::printf("BOX[%s|%s]\n", qPrintable(box.title), qPrintable(box.text));
  }
  std::fflush(stdout);
}

// The DISABLED_ prefix keeps this out of a normal run; the two tests below start it by name.
TEST(ResourcePicturesChild, DISABLED_MissingPicture) {
  // Built before atexit is called: exit handlers and static destructors run in reverse order, so
  // printBoxes still finds the answerer alive.
  static testsupport::MessageBoxAnswerer answerer;
  g_answerer = &answerer;
  std::atexit(printBoxes);
  QLabel label;
  Resource::LoadResBitmap(&label, 25021);
  ADD_FAILURE() << "the program went on";
}

TEST(ResourcePicturesChild, MissingPictureEndsTheProgram) {
  const auto result = testsupport::runChildTest("ResourcePicturesChild.DISABLED_MissingPicture");
  EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
  EXPECT_TRUE(result.output.contains(
      "BOX[Error...|Unable to load interface, please reinstall sortavo.]"))
      << result.output.toStdString();
}

TEST(ResourcePicturesChild, MissingLibraryEndsTheProgram) {
  // The same child stops earlier here, at the library warning, before the picture number matters.
  const auto result = testsupport::runChildTestInProgramFolder(
      "ResourcePicturesChild.DISABLED_MissingPicture", testsupport::makeScratchDir("nolib"));
  EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
  EXPECT_TRUE(result.output.contains(
      "BOX[Error...|A file is missing or invalid: trov5wui.dll\r\nPlease reinstall Sortavo.]"))
      << result.output.toStdString();
}

}  // namespace
