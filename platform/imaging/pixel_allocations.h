#pragma once
// Private to the imaging library: tells a decode that failed for want of
// memory for its picture from one whose data the decoder refused. Leptonica
// reports both as a null Pix; every Pix's pixels are allocated through an
// allocator of ours, which counts, per thread, the allocations it could not
// make. The decoders' own working memory (libjpeg, libpng, libtiff) does not
// pass through it.

#include <cstdint>

namespace imaging {

// The pixel allocations that fail on the constructing thread from here on.
// Use it on one thread: the count it watches is that thread's own.
class PixelAllocationWatch {
 public:
  PixelAllocationWatch();
  // True when the pixels of a Pix could not be allocated on this thread
  // since the watch was made.
  bool failed() const;

 private:
  std::uint64_t before_;
};

// Counts, on this thread, memory a decode of ours could not have outside
// Leptonica (a page or file gathered for its decoder): answered as the
// picture's pixels are.
void noteDecodeAllocationFailed();

}  // namespace imaging
