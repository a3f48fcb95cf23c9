#include "platform/imaging/orient_in_place.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <numeric>

namespace imaging {

namespace {

// Columns moved together: a cache line of words, so that the passes down
// the columns read and write whole lines.
constexpr std::int64_t kColumns = 16;

void flipLeftRight(l_uint32* data, std::int64_t w, std::int64_t h) {
  for (std::int64_t y = 0; y < h; ++y) std::reverse(data + y * w, data + (y + 1) * w);
}

void flipTopBottom(l_uint32* data, std::int64_t w, std::int64_t h) {
  for (std::int64_t y = 0; y < h / 2; ++y)
    std::swap_ranges(data + y * w, data + (y + 1) * w, data + (h - 1 - y) * w);
}

// Puts into each column j of the m rows of n words the words it holds at
// rows from(i, j), kColumns columns at a time.
template <typename From>
void gatherColumns(l_uint32* d, std::int64_t m, std::int64_t n, l_uint32* work, From from) {
  for (std::int64_t j0 = 0; j0 < n; j0 += kColumns) {
    const std::int64_t count = std::min(kColumns, n - j0);
    for (std::int64_t i = 0; i < m; ++i)
      for (std::int64_t k = 0; k < count; ++k)
        work[i * kColumns + k] = d[from(i, j0 + k) * n + j0 + k];
    for (std::int64_t i = 0; i < m; ++i) std::copy_n(work + i * kColumns, count, d + i * n + j0);
  }
}

// Makes the m rows of n words at d into their n columns as rows of m words.
// Following the cycles of that permutation would jump across the whole
// picture at every word; it splits instead into moves within columns,
// within rows and within columns again (Catanzaro, Keller and Garland, "A
// decomposition for in-place matrix transposition", 2014), each through one
// row or a few columns of working memory.
void transpose(l_uint32* d, std::int64_t m, std::int64_t n, l_uint32* work) {
  const std::int64_t c = std::gcd(m, n), a = m / c, b = n / c;
  if (c > 1) {
    gatherColumns(d, m, n, work, [&](std::int64_t i, std::int64_t j) { return (i + j / b) % m; });
  }
  for (std::int64_t i = 0; i < m; ++i) {
    l_uint32* row = d + i * n;
    for (std::int64_t j = 0; j < n; ++j) work[((i + j / b) % m + j * m) % n] = row[j];
    std::copy_n(work, n, row);
  }
  gatherColumns(d, m, n, work,
                [&](std::int64_t i, std::int64_t j) { return (j + i * n - i / a) % m; });
}

}  // namespace

bool orientsInPlace(PIX* pix) {
  return pix != nullptr && pixGetDepth(pix) == 32 && pixGetWpl(pix) == pixGetWidth(pix) &&
         pixGetRefcount(pix) == 1;
}

bool orientInPlace(PIX* pix, unsigned orientation) {
  if (orientation < 2 || orientation > 8 || !orientsInPlace(pix)) return false;
  l_uint32* data = pixGetData(pix);
  // The quarter turns are the transposition (5), then mirrored as 2 to 4 are.
  if (orientation >= 5) {
    const std::int64_t w = pixGetWidth(pix), h = pixGetHeight(pix);
    const auto words = std::size_t(std::max(h * kColumns, w));
    const std::unique_ptr<l_uint32[]> work(new (std::nothrow) l_uint32[words]);
    if (!work) return false;
    transpose(data, h, w, work.get());
    pixSetWidth(pix, int(h));
    pixSetHeight(pix, int(w));
    pixSetWpl(pix, int(h));
    pixSetResolution(pix, pixGetYRes(pix), pixGetXRes(pix));
  }
  const std::int64_t w = pixGetWidth(pix), h = pixGetHeight(pix);
  if (orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7)
    flipLeftRight(data, w, h);
  if (orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8)
    flipTopBottom(data, w, h);
  return true;
}

}  // namespace imaging
