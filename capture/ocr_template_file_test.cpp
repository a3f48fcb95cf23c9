/*
 * Tests region templates from the raw header bytes up to the finished page image. The early tests
 * work on strings and scratch files; those that apply a template write it to the program's
 * template folder and therefore run only in a program folder of their own. Files are built in two
 * ways: header and masked allow any TextEnd, including wrong ones, while encodeTemplateFile gives
 * well-formed files. The last test runs the separate writer tool and reads its output back.
 */
#include "capture/ocr_template_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "foundations/file_operations.h"
#include "foundations/test_log.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/test_pages.h"
#include "testsupport/own_program_folder.h"

using namespace capture;

namespace {

// The mask is its own inverse, so this both hides and reveals a text.
QByteArray masked(const QByteArray& text) {
  QByteArray out = text;
  for (char& c : out) c = char(static_cast<std::uint8_t>(c) ^ kOslTextMask);
  return out;
}

// Takes TextEnd as given instead of deriving it from a text, so that a header can contradict the
// bytes after it.
QByteArray header(std::uint32_t textEnd, std::uint32_t second = 0) {
  QByteArray h;
  for (std::uint32_t v : {textEnd, second}) {
    for (int shift = 24; shift >= 0; shift -= 8) h.append(char((v >> shift) & 0xFF));
  }
  return h;
}

// Creates the folder first, since a fresh program folder need not have one. An existing template
// of that name is meant to be replaced by the new bytes.
QString writeTemplate(const QString& name, const QByteArray& bytes) {
  QDir().mkpath(templatesFolder());
  return testpages::writeFile(templatesFolder() + '/' + name + ".osl", bytes);
}

}  // namespace

TEST(OslTemplate, HeaderIsBigEndian) {
  // 0x12c is 300; read with the least significant byte first it would be 0x2c010000.
  const TemplateHeader h = ParseTemplateHeader(QByteArray::fromHex("0000012c00010203"));
  EXPECT_EQ(h.textEnd, 300u);
  EXPECT_EQ(h.second, 0x10203u);
  // A single byte lands in the highest place, with zeros for the three missing ones.
  EXPECT_EQ(ParseTemplateHeader(QByteArray::fromHex("01")).textEnd, 0x01000000u);
}

TEST(OslTemplate, RegionsOfAText) {
  struct Case {
    const char* text;
    std::vector<TemplateRegion> regions;
  };
  // The expected lists are in number order, so the second case returns region 1 first although its
  // tag comes last. Malformed lines give an empty list here, not nullopt.
  const Case cases[] = {
      {"[ANN1]100-200,3000x1500\r\n", {{100, 200, 3000, 1500}}},
      {"junk[ANN2]1-2,3x4\r\n[ANN1] 5 - 6 , 7 x 8 \r\n", {{5, 6, 7, 8}, {1, 2, 3, 4}}},
      {"[ANN1]1-2,3x4\r\n[ANN3]1-2,3x4\r\n", {{1, 2, 3, 4}}},  // 2 missing ends the list
      {"[ANN1]1-2,3x4", {}},                                   // no CR LF
      {"[ANN1]1-2,3X4\r\n", {}},                               // upper-case X
      {"[ANN1]1,2-3x4\r\n", {}},                               // no comma after the dash
      {"[ANN01]1-2,3x4\r\n", {}},                              // not how 1 is written
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto regions = templateRegions(QString::fromLatin1(c.text));
    ASSERT_TRUE(regions.has_value());
    EXPECT_EQ(*regions, c.regions);
  }
  // The separators are all there but "a" is no number, so there is no list at all.
  EXPECT_FALSE(templateRegions(QStringLiteral("[ANN1]a-2,3x4\r\n")).has_value());

  // Starts with values other than 0, to show that a failed parse clears the region.
  TemplateRegion region{9, 9, 9, 9};
  // The height after the x is empty. The separators are complete, so this is NotANumber rather
  // than NotFound.
  EXPECT_EQ(ParseTemplateRegion(QStringLiteral("[ANN1]1-2,3x\r\n"), 1, region),
            RegionParse::NotANumber);
  EXPECT_EQ(region, TemplateRegion{});
  EXPECT_EQ(ParseTemplateRegion(QStringLiteral("[ANN10]1-2,3x4\r\n"), 1, region),
            RegionParse::NotFound);
}

TEST(OslTemplate, RegionInPixelsIsNotRounded) {
  const QRectF rect = regionRect({100, 200, 3000, 1500}, 2000, 3000);
  EXPECT_FLOAT_EQ(float(rect.left()), 20);
  EXPECT_FLOAT_EQ(float(rect.top()), 60);
  EXPECT_FLOAT_EQ(float(rect.width()), 600);
  EXPECT_FLOAT_EQ(float(rect.height()), 450);
  // An odd size gives fractions: 1 / 10000 * 999 is 0.0999 and 3333 / 10000 * 999 is 332.9667.
  // Rounding would turn them into 0 and 333.
  const QRectF odd = regionRect({1, 1, 3333, 3333}, 999, 999);
  EXPECT_FLOAT_EQ(float(odd.left()), 0.0999f);
  EXPECT_FLOAT_EQ(float(odd.width()), 332.9667f);
}

TEST(OslTemplate, ReadingNeverTrustsTextEnd) {
  const QByteArray text = "[ANN1]1-2,3x4\r\n";
  // The text has 15 bytes, so the right TextEnd is 24.
  const std::uint32_t end = std::uint32_t(text.size() + 9);
  struct Case {
    const char* what;
    QByteArray bytes;
    TemplateText::Result result;
  };
  // TextEnd 9 would mean a text of no bytes, and 25 asks for 16 bytes where 15 follow. An empty
  // file is Damaged, not Missing, because it exists.
  const Case cases[] = {
      {"whole", header(end) + masked(text), TemplateText::Result::Ok},
      {"with a tail", header(end) + masked(text) + "tail", TemplateText::Result::Ok},
      {"shorter than its header", QByteArray::fromHex("000000"), TemplateText::Result::Damaged},
      {"TextEnd 9", header(9) + masked(text), TemplateText::Result::Damaged},
      {"TextEnd past the end", header(end + 1) + masked(text), TemplateText::Result::Damaged},
      {"TextEnd huge", header(0xFFFFFFFFu) + masked(text), TemplateText::Result::Damaged},
      {"empty", QByteArray(), TemplateText::Result::Damaged},
  };
  const QString dir = testsupport::makeScratchDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TemplateText read = readTemplateText(testpages::writeFile(dir + "/t.osl", c.bytes));
    EXPECT_EQ(read.result, c.result);
    if (c.result == TemplateText::Result::Ok) {
      EXPECT_EQ(read.text, QString::fromLatin1(text));
    }
  }
  EXPECT_EQ(readTemplateText(dir + "/none.osl").result, TemplateText::Result::Missing);

  // What the writer makes, the reader reads.
  const std::vector<TemplateRegion> regions{{1, 2, 3, 4}, {5000, 0, 5000, 10000}};
  // The second header number is set to 7 to show that it has no effect on reading.
  const TemplateText round =
      readTemplateText(testpages::writeFile(dir + "/w.osl", encodeTemplateFile(regions, 7)));
  ASSERT_EQ(round.result, TemplateText::Result::Ok);
  EXPECT_EQ(templateRegions(round.text), regions);
}

// The tests that write templates run in a program folder of their own: the
// program reads them only from there.
TEST(OslTemplate, ApplyKeepsOnlyTheRegionsOnAWhitePage) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  TestLog log;
  imaging::ImageHolder page;
  // On 850 by 1100 pixels the first region comes to about (60,60) and 120x80. The second starts at
  // (765,990) and is cut to 85x110.
  page.setImage(testpages::page(8, 850, 1100, 100));
  // The black box (60,60 120x80) and a region hanging off the right edge.
  writeTemplate("Box", encodeTemplateFile({{706, 545, 1412, 727}, {9000, 9000, 5000, 5000}}));
  imaging::ImageHolder ocr;
  bool showError = true;
  int boxes = 0;
  ASSERT_TRUE(ApplyTemplateFile("Box", ocr, page, showError, [&] { ++boxes; }));
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(ocr.ImgWidth(), 850);
  EXPECT_EQ(ocr.ImgHeight(), 1100);
  EXPECT_EQ(ocr.ImgBits(), page.ImgBits());
  // The box has 9600 pixels; the lower bound leaves room at the edges, because the region does not
  // fall on whole pixels.
  EXPECT_GT(testpages::darkPixels(ocr.image(), testpages::kBlackBox), 9000);
  // These rows, 180 to 849, lie between the two regions, which end near 140 and begin at 990, so
  // they must still be white.
  EXPECT_EQ(testpages::darkPixels(ocr.image(), QRect(0, 180, 850, 670)), 0);  // text gone
  EXPECT_TRUE(log.text().contains("OCR: Apply template ["));
}

TEST(OslTemplate, ApplyFailsClearly) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  TestLog log;
  imaging::ImageHolder page;
  page.setImage(testpages::page(1));
  imaging::ImageHolder ocr;
  bool showError = true;
  int boxes = 0;
  const auto box = [&] { ++boxes; };

  // The first three failures are quiet: no file, a name with a slash in it, and a readable text
  // without regions. None may show the box or use up the flag.
  EXPECT_FALSE(ApplyTemplateFile("Missing", ocr, page, showError, box));
  EXPECT_FALSE(ApplyTemplateFile("../Templates/Box", ocr, page, showError, box));
  const QByteArray none = masked("no regions here\r\n");
  writeTemplate("Empty", header(std::uint32_t(none.size() + 9)) + none);
  EXPECT_FALSE(ApplyTemplateFile("Empty", ocr, page, showError, box));
  EXPECT_EQ(boxes, 0);
  EXPECT_TRUE(showError);

  // Two damaged templates in one run: one box.
  writeTemplate("Short", header(500) + masked("[ANN1]1-2,3x4\r\n"));
  writeTemplate("Tiny", QByteArray::fromHex("0000"));
  EXPECT_FALSE(ApplyTemplateFile("Short", ocr, page, showError, box));
  EXPECT_FALSE(ApplyTemplateFile("Tiny", ocr, page, showError, box));
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(showError);

  // The width is read up to the first x after the comma, so it is "three". The file itself is
  // sound, so the failure goes to the log and not to the box.
  const QByteArray bad = masked("[ANN1]1-2,threex4\r\n");
  writeTemplate("Words", header(std::uint32_t(bad.size() + 9)) + bad);
  EXPECT_FALSE(ApplyTemplateFile("Words", ocr, page, showError, box));
  EXPECT_TRUE(log.text().contains("OCR: Type mismatch (13)"));
  // Each failure above happens before the target image is created.
  EXPECT_EQ(ocr.ImgHandle(), 0);  // nothing built
}

TEST(OslTemplate, TheWriterToolMakesReadableFiles) {
  const QString path = testsupport::makeScratchDir() + "/Tool.osl";
  QProcess tool;
  tool.start(FileOperations::GetAppPath() + "/osl_write", {path, "100,200,3000,1500", "0,0,1,1"});
  // Also fails when the tool could not be started, so the exit code below belongs to a real run.
  ASSERT_TRUE(tool.waitForFinished());
  EXPECT_EQ(tool.exitCode(), 0);
  const TemplateText read = readTemplateText(path);
  ASSERT_EQ(read.result, TemplateText::Result::Ok);
  // The tool takes each region as one argument in the order left, top, width, height, and numbers
  // them in the order given.
  EXPECT_EQ(templateRegions(read.text),
            (std::vector<TemplateRegion>{{100, 200, 3000, 1500}, {0, 0, 1, 1}}));

  // The process object can be started again because the first run has finished.
  tool.start(FileOperations::GetAppPath() + "/osl_write", {path, "1,2,x,4"});
  ASSERT_TRUE(tool.waitForFinished());
  EXPECT_EQ(tool.exitCode(), 2);
}
