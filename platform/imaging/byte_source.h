#pragma once
// Private to the imaging library: random reads from an image held in memory
// or in an open file, so that one header check serves both.

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace imaging {

class ByteSource {
 public:
  ByteSource(const unsigned char* data, std::int64_t size) : data_(data), size_(size) {}
  ByteSource(std::FILE* fp, std::int64_t size) : fp_(fp), size_(size) {}

  std::int64_t size() const { return size_; }
  // Reads exactly n bytes at offset; false past the end or on a read error.
  bool read(std::int64_t offset, void* out, std::int64_t n) const;
  bool u8(std::int64_t at, unsigned& v) const;
  bool u16(std::int64_t at, bool bigEndian, unsigned& v) const;
  bool u32(std::int64_t at, bool bigEndian, std::uint32_t& v) const;
  bool u64(std::int64_t at, bool bigEndian, std::uint64_t& v) const;

 private:
  const unsigned char* data_ = nullptr;
  std::FILE* fp_ = nullptr;
  std::int64_t size_ = 0;
};

}  // namespace imaging
