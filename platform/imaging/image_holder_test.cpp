// One held image: handles between controls, the changed flag, error numbers
// and raised errors, and the bitmap for text recognition.

#include "platform/imaging/image_holder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"
#include "testsupport/test_environment.h"

using namespace imaging;

namespace {

// Picks a store format by depth. The greyscale and colour pages go through JPEG, which is lossy,
// so the exact comparison with a test page further down uses the 1-bit form.
QByteArray storedBytes(int bits) {
  QByteArray bytes;
  const int format = bits == 1   ? kFormatTiffG4Store
                     : bits == 4 ? kFormatPngStore
                                 : kFormatJpegStore;
  saveMemory(testpages::page(bits), format, bits, -2, bytes);
  return bytes;
}

TEST(ImageHolder, AssigningAHandleCopiesTheImage) {
  ImageHolder main, page;
  main.setImgRaiseErrors(false);
  page.setImgRaiseErrors(false);
  EXPECT_EQ(main.ImgHandle(), 0);
  ASSERT_EQ(main.ImgLoadMemory(storedBytes(1)), kImgOk);
  ASSERT_NE(main.ImgHandle(), 0);

  ASSERT_EQ(page.setImgHandle(main.ImgHandle()), kImgOk);
  // The copy is published under a handle of its own, and it counts as changed although the image
  // it came from, loaded from memory, does not.
  EXPECT_NE(page.ImgHandle(), main.ImgHandle());
  EXPECT_NE(page.ImgHandle(), 0);
  EXPECT_TRUE(page.image().samePixels(main.image()));
  EXPECT_TRUE(page.ImgChanged());

  // The copy is the page control's own: editing or freeing one side leaves
  // the other as it was.
  ASSERT_EQ(page.ImgInvert(), kImgOk);
  EXPECT_FALSE(page.image().samePixels(main.image()));
  EXPECT_TRUE(main.image().samePixels(testpages::page(1)));
  // Remembered before the image is freed, because ImgHandle answers 0 afterwards.
  const ImageHandle mainHandle = main.ImgHandle();
  ASSERT_EQ(main.setImgHandle(0), kImgOk);
  EXPECT_EQ(main.ImgHandle(), 0);
  EXPECT_EQ(main.ImgWidth(), 0);
  EXPECT_EQ(main.ImgBits(), 0);
  EXPECT_FALSE(main.ImgChanged());
  EXPECT_EQ(page.ImgWidth(), 850);

  // A freed image's handle is gone; the control keeps what it holds.
  EXPECT_EQ(page.setImgHandle(mainHandle), kImgErrNoBitmap);
  EXPECT_EQ(page.ImgWidth(), 850);
  // Declared outside the block so that the number can still be tried once its holder is destroyed.
  ImageHandle gone = 0;
  {
    ImageHolder scratch;
    ASSERT_EQ(scratch.ImgCreate(10, 10, 8), kImgOk);
    gone = scratch.ImgHandle();
    ASSERT_EQ(page.setImgHandle(gone), kImgOk);
    EXPECT_EQ(page.ImgWidth(), 10);
  }
  // The copy outlives the control it came from; the handle does not.
  EXPECT_EQ(page.ImgWidth(), 10);
  // The destructor of scratch withdrew the handle, so find has nothing under it, while page still
  // holds the 10 pixel wide copy.
  EXPECT_EQ(page.setImgHandle(gone), kImgErrNoBitmap);
}

TEST(ImageHolder, ChangedFlagFollowsWhereTheImageCameFrom) {
  const QString file = testsupport::makeScratchDir() + QStringLiteral("/page.tif");
  ASSERT_EQ(saveFile(testpages::page(8), file, kFormatTiffFile, 8, 0, false), kImgOk);
  // Each row names one operation and the flag expected after it. The memory load is the one row
  // that expects false.
  const struct {
    const char* name;
    std::function<int(ImageHolder&)> step;
    bool changed;
  } steps[] = {
      {"load from memory", [](ImageHolder& h) { return h.ImgLoadMemory(storedBytes(8)); }, false},
      {"load a file", [&](ImageHolder& h) { return h.ImgLoadFile(file, 0, 1, 1); }, true},
      {"rotate", [](ImageHolder& h) { return h.ImgRotate(90); }, true},
      {"invert", [](ImageHolder& h) { return h.ImgInvert(); }, true},
      {"despeckle", [](ImageHolder& h) { return h.ImgDespeckle(); }, true},
      {"sharpen", [](ImageHolder& h) { return h.ImgSharpen(500); }, true},
      {"trim", [](ImageHolder& h) { return h.ImgTrim(0, 0, 50, 50); }, true},
      {"resize", [](ImageHolder& h) { return h.ImgResize(40, 30, 2); }, true},
      {"reduce", [](ImageHolder& h) { return h.ImgReduceColours(1, 0); }, true},
      {"fill", [](ImageHolder& h) { return h.ImgFill(qRgb(255, 255, 255)); }, true},
      {"create", [](ImageHolder& h) { return h.ImgCreate(5, 5, 1); }, true},
  };
  for (const auto& s : steps) {
    ImageHolder holder;
    ASSERT_EQ(holder.ImgLoadMemory(storedBytes(8)), kImgOk);
    // Starting from the opposite of the expected value proves that the step itself sets the flag.
    // For rotate the flag starts false and must become true; for the memory load it starts true
    // and must be cleared.
    holder.setImgChanged(!s.changed);
    ASSERT_EQ(s.step(holder), kImgOk) << s.name;
    EXPECT_EQ(holder.ImgChanged(), s.changed) << s.name;
  }
}

TEST(ImageHolder, AFailureLeavesTheControlAsItWasAndAFailedLoadNoImage) {
  const QString dir = testsupport::makeScratchDir();
  const QString twoPages = dir + QStringLiteral("/two.tif");
  // Saved twice with multipage on, so the second call appends to the first and the file has two
  // pages. Asking for page 3 is then one past the last.
  saveFile(testpages::page(1), twoPages, kFormatTiffG4File, 1, 0, true);
  saveFile(testpages::page(1), twoPages, kFormatTiffG4File, 1, 0, true);
  const QString garbage =
      testpages::writeFile(dir + QStringLiteral("/x.png"), QByteArray(300, 'x'));
  // One row per failing call, with the error number it must give. The load and setter columns
  // choose which of the checks below apply, so a new row needs both set correctly.
  const struct {
    const char* name;
    std::function<int(ImageHolder&)> call;
    int error;
    bool load;    // a failed load leaves no image, never the previous one
    bool setter;  // a setter answers the number even when errors are raised
  } failures[] = {
      {"page past the last", [&](ImageHolder& h) { return h.ImgLoadFile(twoPages, 0, 3, 1); },
       kImgErrPageNotFound, true, false},
      {"not an image", [&](ImageHolder& h) { return h.ImgLoadFile(garbage, 0, 0, 1); },
       kImgErrFileFormat, true, false},
      {"truncated bytes", [](ImageHolder& h) { return h.ImgLoadMemory(storedBytes(24).left(500)); },
       kImgErrPrematureEof, true, false},
      {"byte count past the array",
       [](ImageHolder& h) { return h.ImgLoadMemory(storedBytes(24), 0, 0, -1, 1 << 30); },
       kImgErrInvParameter, true, false},
      {"unknown save code",
       [](ImageHolder& h) {
         QByteArray out;
         return h.ImgSaveMemory(out, 99, 8, 0);
       },
       kImgErrNotSupported, false, false},
      {"rotate 45", [](ImageHolder& h) { return h.ImgRotate(45); }, kImgErrInvParameter, false,
       false},
      {"trim outside", [](ImageHolder& h) { return h.ImgTrim(5000, 0, 10, 10); }, kImgErrInvRange,
       false, false},
      {"unknown handle", [](ImageHolder& h) { return h.setImgHandle(12345); }, kImgErrNoBitmap,
       false, true},
      {"huge create", [](ImageHolder& h) { return h.ImgCreate(90000, 90000, 24); },
       kImgErrInvalidImageDims, false, false},
      {"unknown combine source", [](ImageHolder& h) { return h.ImgCombine(kCombineCopy, 777); },
       kImgErrNoBitmap, false, false},
      {"region off the image",
       [](ImageHolder& h) { return h.ImgSetRegionRect(-50, -50, 20, 20, 1); }, kImgErrInvRange,
       false, false},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    // Both ways of reporting run against the same expectations: the state after a failure must not
    // depend on whether the number was answered or thrown.
    for (const bool raise : {false, true}) {
      ImageHolder holder;
      EXPECT_FALSE(holder.ImgRaiseErrors());  // raised only where a caller asks
      ASSERT_EQ(holder.ImgLoadMemory(storedBytes(24)), kImgOk);
      // Gives the holder a region 100 wide, so that the checks after the call can tell a kept
      // selection from a dropped one.
      ASSERT_EQ(holder.ImgSetRegionRect(10, 10, 100, 50, 1), kImgOk);
      const ImageBuffer before = holder.image();
      const ImageHandle handle = holder.ImgHandle();
      holder.setImgRaiseErrors(raise);
      // Setters take the other branch even with raise on. An exception there would leave the test
      // body and fail the test.
      if (raise && !f.setter) {
        try {
          f.call(holder);
          // Reached when the call returned instead of throwing.
          ADD_FAILURE() << "no error raised";
        } catch (const ImagingError& e) {
          EXPECT_EQ(e.number(), f.error);
        }
      } else {
        EXPECT_EQ(f.call(holder), f.error);
      }
      // A failed load went through loadFailed, which replaces the image by a null one; that also
      // withdraws the handle and clears the region.
      if (f.load) {
        EXPECT_TRUE(holder.image().isNull());
        EXPECT_EQ(holder.ImgHandle(), 0);
        EXPECT_FALSE(holder.ImgRegionExists());
      } else {
        // The handle must be the same number as before, not merely a valid one: a new number would
        // mean the image had been replaced.
        EXPECT_TRUE(holder.image().samePixels(before));
        EXPECT_EQ(holder.ImgHandle(), handle);
        EXPECT_TRUE(holder.ImgRegionExists());
        EXPECT_EQ(holder.ImgRegionWidth(), 100);
      }
      // Holds for both kinds of row: the memory load at the start cleared the flag, an operation
      // that fails leaves it so, and a failed load sets it to false with the null image.
      EXPECT_FALSE(holder.ImgChanged());
    }
  }
}

TEST(ImageHolder, OperationsWithoutAnImage) {
  ImageHolder empty;
  empty.setImgRaiseErrors(false);
  QByteArray out;
  EXPECT_EQ(empty.ImgInvert(), kImgErrNoBitmap);
  EXPECT_EQ(empty.ImgSaveMemory(out, kFormatJpegStore, 24, -2), kImgErrNoBitmap);
  EXPECT_EQ(empty.ImgSave(QStringLiteral("/tmp/never.tif"), kFormatTiffFile, 8, 0, 0),
            kImgErrNoBitmap);
  EXPECT_EQ(empty.ImgSetRegionRect(0, 0, 5, 5, 1), kImgErrNoBitmap);
  // This call has no error number to answer, so a missing image shows as a null bitmap.
  EXPECT_TRUE(empty.ImgGetDib().isNull());
  EXPECT_EQ(empty.ImgHandle(), 0);
}

TEST(ImageHolder, FileInformationAndPageCount) {
  const QString path = testsupport::makeScratchDir() + QStringLiteral("/three.tif");
  // The last argument of ImgSave is 1, so each pass appends a page: page 1 has 1 bit, page 2 has 8
  // and page 3 has 24. The checks below rely on this order.
  for (int bits : {1, 8, 24}) {
    ImageHolder page;
    ASSERT_EQ(page.setImage(testpages::page(bits)), kImgOk);
    ASSERT_EQ(page.ImgSave(path, bits == 1 ? kFormatTiffG4File : kFormatTiffFile, bits, 0, 1),
              kImgOk);
  }
  ImageHolder holder;
  // Page 0 means the first page, hence the depth of 1 expected below.
  ASSERT_EQ(holder.ImgGetFileInfo(path, 0, 1), kImgOk);
  EXPECT_EQ(holder.ImgFilePageCount(), 3);
  EXPECT_EQ(holder.ImgFileWidth(), 850);
  EXPECT_EQ(holder.ImgFileBits(), 1);
  EXPECT_EQ(holder.ImgHandle(), 0) << "file information loads nothing";
  ASSERT_EQ(holder.ImgLoadFile(path, 0, 3, 1), kImgOk);
  EXPECT_EQ(holder.ImgBits(), 24);
  EXPECT_FALSE(holder.ImgIsGreyscale());
  EXPECT_EQ(holder.ImgXResolution(), 100);
  // Page 2 is the 8-bit page. Loading it over the colour page also shows that the greyscale answer
  // follows the image now held.
  ASSERT_EQ(holder.ImgLoadFile(path, 0, 2, 1), kImgOk);
  EXPECT_TRUE(holder.ImgIsGreyscale());
}

TEST(ImageHolder, RegionRectangleIsClippedAndTested) {
  ImageHolder holder;
  ASSERT_EQ(holder.setImage(testpages::page(8)), kImgOk);
  // Left 800.4 rounds to 800 and top 1050.6 to 1051. The 100 by 100 rectangle then runs past the
  // 850 by 1100 page, so 850 - 800 = 50 columns and 1100 - 1051 = 49 rows remain.
  ASSERT_EQ(holder.ImgSetRegionRect(800.4, 1050.6, 100, 100, 1), kImgOk);
  EXPECT_EQ(holder.ImgRegionLeft(), 800);
  EXPECT_EQ(holder.ImgRegionTop(), 1051);
  EXPECT_EQ(holder.ImgRegionWidth(), 50);
  EXPECT_EQ(holder.ImgRegionHeight(), 49);
  EXPECT_TRUE(holder.ImgPointInRegion(800, 1051));
  // Fractions inside the last pixel still count: 849.5 is below the right edge at 850, and 1099.5
  // below the bottom edge at 1100.
  EXPECT_TRUE(holder.ImgPointInRegion(849.5, 1099.5));
  EXPECT_FALSE(holder.ImgPointInRegion(799.9, 1060));
  // Exactly on the bottom edge, 1051 + 49 = 1100, which is already outside.
  EXPECT_FALSE(holder.ImgPointInRegion(820, 1100));
  // Geometry edits drop the region; a trim ends it as the crop expects.
  ASSERT_EQ(holder.ImgTrim(800, 1051, 50, 49), kImgOk);
  EXPECT_FALSE(holder.ImgRegionExists());
  // The point lies within the trimmed 50 by 49 image, but without a region the answer is false for
  // every point.
  EXPECT_FALSE(holder.ImgPointInRegion(10, 10));
}

TEST(ImageHolder, CombineIntoAWhitePageAsTheRegionPrintDoes) {
  ImageHolder working, canvas, cut;
  ASSERT_EQ(working.setImage(testpages::page(24)), kImgOk);
  // The region serves here as the source of the four numbers for the trim below; assigning a
  // handle copies the image, not the selection.
  ASSERT_EQ(working.ImgSetRegionRect(40, 40, 200, 120, 1), kImgOk);
  ASSERT_EQ(canvas.ImgCreate(working.ImgWidth(), working.ImgHeight(), working.ImgBits()), kImgOk);
  ASSERT_EQ(canvas.ImgFill(qRgb(255, 255, 255)), kImgOk);
  canvas.ImgCombinePrepare();
  EXPECT_EQ(canvas.ImgCombineSrcWidth(), 850);
  // The cut works on its own copy, so trimming it leaves the working page whole. Its trimmed image
  // is the one found under its handle in the combine.
  ASSERT_EQ(cut.setImgHandle(working.ImgHandle()), kImgOk);
  ASSERT_EQ(cut.ImgTrim(working.ImgRegionLeft(), working.ImgRegionTop(), working.ImgRegionWidth(),
                        working.ImgRegionHeight()),
            kImgOk);
  // The four setters share one signature, so they can run as member pointers. They move a
  // rectangle without resizing it, which is why the widths and heights are set separately
  // afterwards.
  for (auto set : {&ImageHolder::setImgCombineSrcLeft, &ImageHolder::setImgCombineSrcTop,
                   &ImageHolder::setImgCombineDestLeft, &ImageHolder::setImgCombineDestTop}) {
    (canvas.*set)(0);
  }
  canvas.setImgCombineSrcWidth(200);
  canvas.setImgCombineSrcHeight(120);
  canvas.setImgCombineDestWidth(200);
  canvas.setImgCombineDestHeight(120);
  // The source is the whole 200 by 120 cut, and the destination has the same size at the canvas
  // origin, so nothing is scaled.
  ASSERT_EQ(canvas.ImgCombine(kCombineCopy, cut.ImgHandle()), kImgOk);
  // The box (60..180, 60..140) now stands 40 pixels up and left.
  EXPECT_EQ(testpages::darkPixels(canvas.image(), QRect(20, 20, 120, 80)), 120 * 80);
  EXPECT_EQ(testpages::greyAt(canvas.image(), 19, 19), 255);
  EXPECT_EQ(testpages::greyAt(canvas.image(), 100, 90), 0);
  // The columns right of the 200 pixel wide destination must still be the white of the fill, over
  // the full page height.
  EXPECT_EQ(testpages::darkPixels(canvas.image(), QRect(200, 0, 650, 1100)), 0);
}

TEST(ImageHolder, BitmapForTextRecognition) {
  ImageHolder holder;
  for (int bits : {1, 4, 8, 24}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(holder.setImage(testpages::page(bits)), kImgOk);
    const DibBitmap dib = holder.ImgGetDib();
    EXPECT_EQ(dib.width, 850);
    EXPECT_EQ(dib.height, 1100);
    // The 4-bit page comes out at 8 bits per pixel, so it takes the case 8 branch in the switch
    // below.
    EXPECT_EQ(dib.bitsPerPixel, bits == 4 ? 8 : bits);
    // Rows are padded to a multiple of four bytes. At 850 pixels, a 1-bit row needs 107 bytes and
    // so at least 108; a 24-bit row needs 2550 and so at least 2552.
    EXPECT_EQ(dib.bytesPerLine % 4, 0);
    EXPECT_GE(dib.bytesPerLine * 8, dib.width * dib.bitsPerPixel);
    EXPECT_EQ(dib.pixels.size(), qsizetype(dib.bytesPerLine) * dib.height);
    EXPECT_EQ(dib.yResolution, 100);
    // Row 100 is counted from the start of the pixel array. Finding the box there shows that the
    // top row is stored first; bottom-up storage would put page row 999 at this place.
    const auto* row = reinterpret_cast<const unsigned char*>(dib.pixels.constData()) +
                      qsizetype(100) * dib.bytesPerLine;  // crosses the black box at x 60..179
    const auto* red = reinterpret_cast<const unsigned char*>(dib.pixels.constData()) +
                      qsizetype(80) * dib.bytesPerLine;  // crosses the red bar at x 300..699
    switch (dib.bitsPerPixel) {
      case 1:  // a set bit is white
        // Pixel 100 sits in byte 12 under mask 0x08, as 100 % 8 is 4 and the leftmost pixel is the
        // highest bit. Pixel 20 uses the same mask in byte 2.
        EXPECT_EQ(row[100 / 8] & (0x80 >> (100 % 8)), 0);
        EXPECT_NE(row[20 / 8] & (0x80 >> (20 % 8)), 0);
        break;
      case 8:
        EXPECT_LT(row[100], 20);
        EXPECT_GT(row[20], 235);
        break;
      default:
        // Pixel 100 starts at byte 300 of the row, three bytes to a pixel. Black is tested as a
        // small sum, so the channel order does not matter until the red bar.
        EXPECT_LT(row[3 * 100] + row[3 * 100 + 1] + row[3 * 100 + 2], 30);
        EXPECT_GT(red[3 * 400], 200);     // red
        EXPECT_LT(red[3 * 400 + 1], 30);  // green
        EXPECT_LT(red[3 * 400 + 2], 30);  // blue
        break;
    }
  }
}

}  // namespace

// The kept image file stands for the held image only until the image
// changes: any edit, a new image or a load from memory drops it.
TEST(ImageHolder, AKeptImageFileGoesWithTheImageItStandsFor) {
  const QString dir = testsupport::makeScratchDir("holder-encoded");
  const QString grey = dir + "/grey.jpg";
  const QString tiff = dir + "/page.tif";
  {
    ImageHolder writer;
    // A small greyscale page, so that the JPEG written from it loads back at 8 bits and qualifies
    // for being kept.
    writer.setImage(testpages::page(8, 200, 100));
    ASSERT_EQ(writer.ImgSave(grey, kFormatJpegFile, 8, 80, 0), 0);
    writer.setImage(testpages::page(1, 200, 100));
    ASSERT_EQ(writer.ImgSave(tiff, kFormatTiffG4File, 1, 0, 0), 0);
  }
  QFile file(grey);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Read straight from disk, to compare with what the holder keeps: the file's own bytes, not a
  // fresh encoding of the pixels.
  const QByteArray bytes = file.readAll();

  ImageHolder h;
  ASSERT_EQ(h.ImgLoadFile(grey), 0);
  ASSERT_NE(h.ImgEncoded(kFormatJpegStore, 8), nullptr);
  EXPECT_EQ(*h.ImgEncoded(kFormatJpegStore, 8), bytes);
  EXPECT_EQ(h.ImgEncoded(kFormatJpegStore, 24), nullptr);  // another depth
  EXPECT_EQ(h.ImgEncoded(kFormatPngStore, 8), nullptr);    // another format
  ASSERT_EQ(h.ImgInvert(), 0);
  EXPECT_EQ(h.ImgEncoded(kFormatJpegStore, 8), nullptr);

  // These changes cover both ways the kept file is dropped: rotate goes through edit, the others
  // through replaceImage. The memory load gets the very same JPEG bytes and still keeps none,
  // because only file loads and the setImage overload with bytes store them.
  const struct {
    const char* what;
    std::function<void(ImageHolder&)> change;
  } changes[] = {
      {"rotate", [](ImageHolder& x) { x.ImgRotate(90); }},
      {"new image", [](ImageHolder& x) { x.setImage(testpages::page(8, 50, 50)); }},
      {"load from memory", [&](ImageHolder& x) { x.ImgLoadMemory(bytes); }},
      {"a file that is no JPEG", [&](ImageHolder& x) { x.ImgLoadFile(tiff); }},
      {"freed", [](ImageHolder& x) { x.setImgHandle(0); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    ImageHolder x;
    // Hands the file in with the image instead of loading it, which covers the second way a kept
    // file arrives. A new holder for each row stops one change from hiding the effect of the next.
    ASSERT_EQ(x.setImage(testpages::page(8, 200, 100), kFormatJpegStore, 8, bytes), 0);
    ASSERT_NE(x.ImgEncoded(kFormatJpegStore, 8), nullptr);
    c.change(x);
    EXPECT_EQ(x.ImgEncoded(kFormatJpegStore, 8), nullptr);
  }
}
