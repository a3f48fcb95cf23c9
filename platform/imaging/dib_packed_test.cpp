/*
 * Checks the packed bitmap byte by byte against its documented layout, and the edge cases around
 * it. The main test packs a generated page at several depths, reads the header through dibField32
 * and dibField16, and then looks up known spots of the page through the colour table. The other
 * tests cover requests that must yield no block and the global-memory functions themselves.
 */
#include "platform/imaging/dib_packed.h"

#include <gtest/gtest.h>

#include "platform/imaging/global_memory.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/test_pages.h"

using namespace imaging;

namespace {

// Frees the block when the test is done with it.
struct Block {
  // A failed request leaves 0 here; the destructor still passes it to GlobalFree, which accepts 0
  // as the last test shows.
  std::intptr_t handle;
  ~Block() { GlobalFree(handle); }
  const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(handle); }
  std::int32_t field(int offset) const { return dibField32(bytes() + offset); }
};

}  // namespace

TEST(PackedDib, LayoutAtEachDepth) {
  struct Case {
    int bits;
    int dibBits;
    int colours;
  };
  // The 4-bit page is the one case whose depth changes: it must come out as 8-bit grey with 256
  // table entries.
  for (const Case c : {Case{1, 1, 2}, Case{8, 8, 256}, Case{24, 24, 0}, Case{4, 8, 256}}) {
    SCOPED_TRACE(c.bits);
    ImageHolder holder;
    holder.setImage(testpages::page(c.bits, 850, 1100, 200));
    const Block block{holder.ImgGetDib(kDibPackedGlobal)};
    ASSERT_NE(block.handle, 0);

    // 850 pixels need 108 bytes a row at 1 bit, 852 at 8 and 2552 at 24, so each depth has padding
    // to get wrong.
    const int stride = ((850 * c.dibBits + 31) / 32) * 4;
    EXPECT_EQ(block.field(0), 40);
    EXPECT_EQ(block.field(4), 850);
    EXPECT_EQ(block.field(8), -1100);  // top row first
    EXPECT_EQ(dibField16(block.bytes() + 12), 1);
    EXPECT_EQ(dibField16(block.bytes() + 14), c.dibBits);
    EXPECT_EQ(block.field(16), 0);
    EXPECT_EQ(block.field(20), stride * 1100);
    EXPECT_EQ(block.field(24), 7874);  // 200 dpi
    EXPECT_EQ(block.field(28), 7874);
    EXPECT_EQ(block.field(32), c.colours);
    EXPECT_EQ(GlobalSize(block.handle), std::size_t(40 + 4 * c.colours + stride * 1100));

    // The black box's corner and the white margin, read through the table.
    const unsigned char* table = block.bytes() + 40;
    const unsigned char* rows = table + 4 * c.colours;
    auto blue = [&](int x, int y) {
      const unsigned char* row = rows + y * stride;
      if (c.dibBits == 24) return int(row[3 * x]);
      // The leftmost pixel is the highest bit: x = 5 reads byte 0 shifted right by 2.
      const int index = c.dibBits == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1;
      return int(table[4 * index]);
    };
    EXPECT_LT(blue(testpages::kBlackBox.x() + 5, testpages::kBlackBox.y() + 5), 60);
    EXPECT_GT(blue(5, 5), 200);
    if (c.dibBits == 24) {
      // The red bar: blue comes first, red third.
      const unsigned char* px =
          rows + (testpages::kRedBar.y() + 10) * stride + 3 * (testpages::kRedBar.x() + 10);
      // Wide limits suffice, since swapped red and blue would fail both.
      EXPECT_LT(px[0], 60);
      EXPECT_GT(px[2], 180);
    }
  }
}

TEST(PackedDib, NoBlockWithoutAnImageOrForAnotherKind) {
  ImageHolder empty;
  EXPECT_EQ(empty.ImgGetDib(kDibPackedGlobal), 0);
  ImageHolder holder;
  holder.setImage(testpages::page(8));
  EXPECT_EQ(holder.ImgGetDib(1), 0);
}

TEST(PackedDib, GlobalMemoryKnowsItsOwnBlocks) {
  const std::intptr_t handle = GlobalAlloc(100);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(GlobalSize(handle), 100u);
  EXPECT_EQ(GlobalFree(handle), 0);
  EXPECT_EQ(GlobalSize(0), 0u);
  EXPECT_EQ(GlobalFree(0), 0);
}
