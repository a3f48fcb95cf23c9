// Distinct buffers on distinct threads: copies of one image share pixels,
// and every codec, edit and the recognition bitmap may run on each copy at
// once without corrupting the shared pixels' bookkeeping.

#include <gtest/gtest.h>

#include <QByteArray>
#include <thread>
#include <vector>

#include "platform/imaging/dib_bitmap.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_edits.h"
#include "platform/imaging/image_handles.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"

using namespace imaging;

namespace {

struct Outcome {
  int failures = 0;
  bool sameAfter = false;
};

// Reads, encodes and edits its own copy many times over.
void work(ImageBuffer copy, const ImageBuffer& reference, Outcome& outcome) {
  for (int round = 0; round < 60; ++round) {
    QByteArray png, jpeg;
    outcome.failures += saveMemory(copy, kFormatPngStore, 0, 0, png) != kImgOk;
    outcome.failures += saveMemory(copy, kFormatJpegStore, 8, -2, jpeg) != kImgOk;
    outcome.failures += makeDib(copy).isNull();
    outcome.failures += copy.toQImage().isNull();
    ImageBuffer edited = copy;
    outcome.failures += invertImage(edited, QRect(5, 5, 40, 40)) != kImgOk;
    outcome.failures += rotateImage(edited, 90) != kImgOk;
    ImageBuffer decoded;
    outcome.failures += loadMemory(png, 0, decoded) != kImgOk;
    outcome.failures += !decoded.samePixels(copy);
    ImageBuffer passedOn = copy;  // copies made and dropped on this thread
    outcome.failures += combineImages(passedOn, QRectF(0, 0, 20, 20), copy, QRectF(30, 30, 20, 20),
                                      kCombineCopy) != kImgOk;
  }
  outcome.sameAfter = copy.samePixels(reference);
}

TEST(ImageThreads, CopiesOfOneImageWorkOnTheirOwnThreads) {
  for (const int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    const ImageBuffer original = testpages::page(bits, 200, 260, 100);
    const ImageHandle handle = ImageHandles::publish(original);  // as a held image is
    std::vector<Outcome> outcomes(4);
    std::vector<std::thread> threads;
    for (Outcome& outcome : outcomes) {
      threads.emplace_back(work, *ImageHandles::find(handle), std::cref(original),
                           std::ref(outcome));
    }
    for (std::thread& t : threads) t.join();
    ImageHandles::withdraw(handle);
    for (const Outcome& outcome : outcomes) {
      EXPECT_EQ(outcome.failures, 0);
      EXPECT_TRUE(outcome.sameAfter);
    }
    EXPECT_TRUE(original.samePixels(testpages::page(bits, 200, 260, 100)));
  }
}

}  // namespace
