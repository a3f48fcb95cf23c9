// Reads the built library the way the programs do: by name, through its
// exports.

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/files/library_loader.h"
#include "resourcelib/trov5wui.h"

namespace {

// The numbers that carry a text, as ranges.
const std::vector<std::pair<int, int>> kUiRanges = {
    {101, 158},   {163, 172},   {174, 174},   {201, 207},   {301, 342},   {345, 354},
    {401, 447},   {501, 508},   {510, 516},   {519, 522},   {524, 532},   {535, 536},
    {538, 538},   {542, 556},   {581, 585},   {601, 602},   {605, 605},   {608, 664},
    {666, 671},   {674, 676},   {678, 678},   {681, 681},   {684, 685},   {687, 687},
    {690, 690},   {693, 696},   {698, 698},   {703, 703},   {706, 709},   {711, 716},
    {719, 721},   {724, 729},   {731, 731},   {733, 733},   {737, 739},   {743, 743},
    {747, 751},   {755, 757},   {761, 761},   {764, 769},   {771, 771},   {774, 776},
    {782, 783},   {790, 790},   {793, 822},   {825, 900},   {909, 911},   {920, 924},
    {926, 935},   {951, 951},   {971, 976},   {1001, 1013}, {1027, 1040}, {1042, 1042},
    {1044, 1207}};

// The eight ranges hold 20, 45, 22, 35, 9, 2, 12 and 6 numbers, 151 together; the test below
// asserts that sum, so a slip in this table shows up before any text is read.
const std::vector<std::pair<int, int>> kImagingRanges = {
    {20000, 20019}, {20021, 20065}, {20070, 20091}, {20100, 20134}, {20140, 20148},
    {20150, 20151}, {20160, 20171}, {20310, 20315}};

// Both ends of a range count, so {174, 174} gives the one number 174. A number named twice would
// be stored once.
std::set<int> expand(const std::vector<std::pair<int, int>>& ranges) {
  std::set<int> numbers;
  for (auto [from, to] : ranges) {
    for (int n = from; n <= to; ++n) numbers.insert(n);
  }
  return numbers;
}

// The library is loaded anew for each test object. library has to stay declared before loadString,
// because members are initialised in that order and loadString is looked up through it.
class ResourceLibrary : public testing::Test {
 protected:
  LoadedLibrary library{"trov5wui.dll"};
  Trov5wuiLoadStringFn loadString = library.function<Trov5wuiLoadStringFn>("ResLoadString");

  // Reads exactly the count the call returned and not up to the terminator. The '?' filling makes
  // a count that is too high visible as stray question marks. loadString must not be null here,
  // which is why the tests assert it first.
  QString text(int number, int capacity = 1024) {
    std::vector<char16_t> buffer(capacity, u'?');
    const int n = loadString(number, buffer.data(), capacity);
    return QString::fromUtf16(buffer.data(), n);
  }
};

TEST_F(ResourceLibrary, IsFoundBesideTheProgram) {
  ASSERT_TRUE(library.isLoaded());
  // The Windows name is expected to resolve to the Linux file name in the program's own folder.
  EXPECT_EQ(LoadedLibrary::resolve("trov5wui.dll"),
            QCoreApplication::applicationDirPath() + "/libtrov5wui.so");
  ASSERT_NE(loadString, nullptr);
}

TEST_F(ResourceLibrary, HasTextsForExactlyTheListedNumbers) {
  ASSERT_NE(loadString, nullptr);
  const std::set<int> ui = expand(kUiRanges);
  const std::set<int> imaging = expand(kImagingRanges);
  ASSERT_EQ(imaging.size(), 151u);
  // Walks through the listed numbers, the gaps between them and both outsides, so a text too many
  // fails as surely as a missing one.
  for (int n = -1; n <= 30000; ++n) {
    const bool listed = ui.count(n) || imaging.count(n);
    const QString t = text(n);
    EXPECT_EQ(!t.isEmpty(), listed) << "text number " << n;
    if (!t.isEmpty()) {
      // A buffer of 1024 units leaves 1023 for text, the last one being the terminator.
      EXPECT_LE(t.size(), 1023) << n;
    }
  }
}

TEST_F(ResourceLibrary, ImagingErrorTextsFollowTheirRules) {
  ASSERT_NE(loadString, nullptr);
  EXPECT_EQ(text(20000), "ERROR_FAILURE - Unknown error.");
  EXPECT_EQ(text(20039), "RROR_INVALID_COMPONENT_NUM - Internal error .");
  for (int n = 20030; n <= 20062; ++n) EXPECT_TRUE(text(n).endsWith(" - Internal error .")) << n;
  // The endings differ in case and full stop: 20101 to 20130 and 20141 end in "FPX error.", 20131
  // to 20134 in "FPX Error".
  for (int n = 20101; n <= 20130; ++n) EXPECT_TRUE(text(n).endsWith(" - FPX error.")) << n;
  EXPECT_TRUE(text(20141).endsWith(" - FPX error."));
  for (int n = 20131; n <= 20134; ++n) EXPECT_TRUE(text(n).endsWith(" - FPX Error")) << n;
  EXPECT_EQ(text(20090), "ERROR_TWAIN_CANCEL - Operation was canceled.");
  EXPECT_EQ(text(20311),
            "ERROR_DELETE_LAST_PAGE - You cannot delete a page from a file that has only one page.");
  EXPECT_TRUE(text(20001).endsWith("Not enough memory available."));
  for (int n : {20000, 20019, 20021, 20065, 20070, 20100, 20150, 20160, 20315}) {
    EXPECT_TRUE(text(n).startsWith("ERROR_")) << n;
  }
}

TEST_F(ResourceLibrary, TextsWhoseFormOtherCodeRelies) {
  ASSERT_NE(loadString, nullptr);
  EXPECT_EQ(text(726), "Progress: %s of %s");
  EXPECT_EQ(text(801), "%n%nCode: %i");
  EXPECT_EQ(text(922), "Progress...");
  EXPECT_EQ(text(174), "Sortavo 5");
  EXPECT_EQ(text(505), "Database (*.dat)|*.dat");
  EXPECT_EQ(text(535), "Database (*.dat)|*.dat");
  const QStringList languages = {"German", "English", "French", "Italian",
                                 "Dutch",  "Spanish", "Digits"};
  // The seven names sit at consecutive numbers, German at 1001 up to Digits at 1007, so their
  // order is tested too.
  for (int i = 0; i < languages.size(); ++i) EXPECT_EQ(text(1001 + i), languages[i]);
  for (int n : {345, 1140}) {
    const QString filter = text(n);
    EXPECT_TRUE(filter.startsWith("All supported files|")) << n;
    EXPECT_TRUE(filter.endsWith("||")) << n;
    // Description and pattern pairs, every item followed by "|".
    EXPECT_EQ(filter.chopped(2).split('|').size() % 2, 0) << n;
  }
  EXPECT_TRUE(text(1140).contains("%s"));
  // The settings dialog's notice on a missing recognition engine: its first
  // sentence, then where to get the engine.
  EXPECT_TRUE(text(1042).startsWith(
      "The OCR add-on (textrecognition) is not (properly) installed.%n%nInstall "));
}

TEST_F(ResourceLibrary, ReadsLikeAStringTable) {
  ASSERT_NE(loadString, nullptr);
  // The buffer's capacity cuts the text and always leaves the terminator.
  char16_t small[8];
  // Non-zero bytes everywhere mean that a terminator found later was written by the call.
  std::memset(small, 0x7f, sizeof small);
  // Capacity 8 leaves room for seven units, "Progres", and the terminator. The next line reads up
  // to that terminator, as it passes no length.
  EXPECT_EQ(loadString(726, small, 8), 7);
  EXPECT_EQ(QString::fromUtf16(small), "Progres");
  // With capacity 1 the terminator takes the only place, so the count is 0 and the buffer holds an
  // empty string.
  EXPECT_EQ(loadString(726, small, 1), 0);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(loadString(726, nullptr, 10), 0);
}

TEST_F(ResourceLibrary, VersionBlock) {
  auto query = library.function<VerQueryValueFn>("VerQueryValue");
  ASSERT_NE(query, nullptr);
  EXPECT_STREQ(query("\\VarFileInfo\\Translation"), "040904B0");
  EXPECT_STREQ(query("\\StringFileInfo\\040904B0\\FileVersion"), "5, 0, 0, 4");
  EXPECT_STREQ(query("\\StringFileInfo\\040904B0\\FileDescription"), "Sortavo Resources");
  // The last field exists, but under another block name; the whole path has to match.
  EXPECT_EQ(query("\\StringFileInfo\\04130000\\FileVersion"), nullptr);
}

// The pictures as stored: BMP files of 8 bits per pixel with a palette of
// 256 colours, at the stated size and resolution.
TEST_F(ResourceLibrary, PicturesAreEightBitPaletteBitmaps) {
  auto loadBitmap = library.function<Trov5wuiLoadBitmapFn>("ResLoadBitmap");
  ASSERT_NE(loadBitmap, nullptr);
  struct Expected {
    int number, width, height, pixelsPerMetre;
  };
  for (const Expected e : {Expected{25019, 400, 300, 2795}, Expected{25020, 316, 225, 3780}}) {
    int size = 0;
    const unsigned char* bytes = loadBitmap(e.number, &size);
    ASSERT_NE(bytes, nullptr) << e.number;
    // BMP numbers are little-endian: the width 400 is stored as the bytes 90 01 in hex, and 0x90 |
    // 0x01 << 8 gives 144 + 256 = 400.
    auto u16 = [&](int at) { return bytes[at] | bytes[at + 1] << 8; };
    auto i32 = [&](int at) { return int(u16(at) | u16(at + 2) << 16); };
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes), 2), "BM");
    EXPECT_EQ(i32(2), size);
    EXPECT_EQ(i32(18), e.width);
    // A positive height in a BMP header means that the rows are stored from the bottom up.
    EXPECT_EQ(i32(22), e.height);
    EXPECT_EQ(u16(28), 8);
    EXPECT_EQ(i32(30), 0);  // uncompressed
    // 2795 pixels per metre is about 71 dpi and 3780 about 96 dpi.
    EXPECT_EQ(i32(38), e.pixelsPerMetre);
    EXPECT_EQ(i32(42), e.pixelsPerMetre);
    // A colour count of 0 in the header stands for the full palette, 256 entries at 8 bits per
    // pixel.
    const int colours = i32(46) == 0 ? 256 : i32(46);
    EXPECT_EQ(colours, 256);
  }
  int size = -1;
  // size starts at -1, so the 0 expected next proves that the call sets it even when there is no
  // picture.
  EXPECT_EQ(loadBitmap(25021, &size), nullptr);
  EXPECT_EQ(size, 0);
}

}  // namespace
