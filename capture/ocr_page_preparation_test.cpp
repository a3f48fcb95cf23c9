#include "capture/ocr_page_preparation.h"

#include <gtest/gtest.h>

#include <QDir>

#include "capture/ocr_template_file.h"
#include "capture/ocr_test_archive.h"
#include "foundations/test_log.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/test_pages.h"
#include "testsupport/own_program_folder.h"

using namespace capture;

namespace {

// Each test writes its templates into a program folder of its own: the
// program reads them only from there.
struct Fixture {
  TestLog log;
  TestArchive a;
  TemplateList templates{{"<None>", "<Predefined>", "PrepBox", "PrepDamaged"}, 0, 0};
  bool showError = true;
  int boxes = 0;
  OcrRun run{a.db, false, templates, showError, [this] { ++boxes; }};
  imaging::ImageHolder page;
  imaging::ImageHolder ocr;

  Fixture() {
    page.setImage(testpages::page(8, 850, 1100, 100));
    QDir().mkpath(templatesFolder());
    // The black box only (60,60 120x80 of 850x1100).
    testpages::writeFile(templatesFolder() + "/PrepBox.osl",
                         encodeTemplateFile({{706, 545, 1412, 727}}));
    testpages::writeFile(templatesFolder() + "/PrepDamaged.osl", QByteArray::fromHex("000000ff"));
  }
  QString template2(qint32 id) { return a.value(id, "Template2").toString(); }
  bool wholePage() const { return ocr.image().samePixels(page.image()); }
};

}  // namespace

TEST(OcrPagePreparation, TheStateWaitsForTheStoredText) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  Fixture f;
  const qint32 id = f.a.row(QVariant(), "0,Old");
  ASSERT_TRUE(PrepareOcrImage(f.run, id, false, 0, f.page, f.ocr));
  EXPECT_TRUE(f.wholePage());
  // Cancelled or failed here: still not recognised, so the next
  // "unprocessed only" run takes it again.
  EXPECT_EQ(f.template2(id), "0,<None>");
  markRecognised(f.a.db, id, false);
  EXPECT_EQ(f.template2(id), "1,<None>");

  // A document recognised before keeps its state until its new text is in.
  const qint32 again = f.a.row(QVariant(), "1,<None>");
  ASSERT_TRUE(PrepareOcrImage(f.run, again, false, 2, f.page, f.ocr));
  EXPECT_EQ(f.template2(again), "1,PrepBox");
}

TEST(OcrPagePreparation, TemplatesChosenOrStored) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  Fixture f;
  struct Case {
    const char* stored;
    int index;
    const char* written;
    bool whole;
  };
  const Case cases[] = {
      {"0,<None>", 2, "0,PrepBox", false},   // the list's template
      {"0,PrepBox", 1, "0,PrepBox", false},  // the document's own
      {"0,<None>", 1, "0,<None>", true},     // it has none
      {"0,Vanished", 1, "0,<None>", true},   // not in the list
      {"0,<None>", 3, "0,<None>", true},     // damaged file
      {"0,PrepBox", 0, "0,<None>", true},    // whole page chosen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " index " << c.index);
    const qint32 id = f.a.row(QVariant(), c.stored);
    f.templates.selected = c.index;
    ASSERT_TRUE(PrepareOcrImage(f.run, id, false, c.index, f.page, f.ocr));
    EXPECT_EQ(f.template2(id), c.written);
    EXPECT_EQ(f.wholePage(), c.whole);
    if (!c.whole) {
      EXPECT_GT(testpages::darkPixels(f.ocr.image(), testpages::kBlackBox), 9000);
      EXPECT_EQ(testpages::darkPixels(f.ocr.image(), QRect(0, 180, 850, 670)), 0);
    }
    if (c.index == 1) {
      EXPECT_EQ(f.templates.selected, 1);
    }
  }
  EXPECT_EQ(f.boxes, 1);
  const QString log = f.log.text();
  EXPECT_TRUE(log.contains("OCR: Template successfully applied\r\n"));
  EXPECT_TRUE(log.contains("OCR: Template could not be read; full document will be processed"));
  EXPECT_TRUE(log.contains("OCR: Template could not be applied; full document will be processed"));
}

TEST(OcrPagePreparation, MarkedRegionAndMissingImage) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  Fixture f;
  const qint32 id = f.a.row(QVariant(), "1,PrepBox");
  f.page.ImgSetRegionRect(50, 40, 200, 100);
  ASSERT_TRUE(PrepareOcrImage(f.run, id, true, 2, f.page, f.ocr));
  EXPECT_EQ(f.ocr.ImgWidth(), 200);
  EXPECT_EQ(f.ocr.ImgHeight(), 100);
  EXPECT_FALSE(f.page.ImgRegionExists());
  EXPECT_EQ(f.template2(id), "1,PrepBox");  // a region leaves the state alone

  imaging::ImageHolder empty;
  EXPECT_FALSE(PrepareOcrImage(f.run, id, false, 0, empty, f.ocr));
  EXPECT_EQ(f.template2(id), "2,<None>");
  EXPECT_TRUE(f.log.text().contains("OCR: Bitmap contains no data [" + QString::number(id) + "]"));

  // Read-only: nothing written.
  const qint32 kept = f.a.row(QVariant(), "0,Old");
  f.run.readOnly = true;
  ASSERT_TRUE(PrepareOcrImage(f.run, kept, false, 0, f.page, f.ocr));
  markRecognised(f.a.db, kept, true);
  EXPECT_EQ(f.template2(kept), "0,Old");
}
