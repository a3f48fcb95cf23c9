#include "platform/imaging/byte_source.h"

#include <unistd.h>

namespace imaging {

bool ByteSource::read(std::int64_t offset, void* out, std::int64_t n) const {
  if (offset < 0 || n < 0 || offset > size_ || n > size_ - offset) return false;
  // Nothing to copy: an empty vector's data() may be null, which memcpy must not see.
  if (n == 0) return true;
  if (data_ != nullptr) {
    std::memcpy(out, data_ + offset, size_t(n));
    return true;
  }
  // pread leaves the stream's own position alone.
  auto* bytes = static_cast<unsigned char*>(out);
  while (n > 0) {
    const ssize_t got = ::pread(fileno(fp_), bytes, size_t(n), off_t(offset));
    if (got <= 0) return false;
    bytes += got;
    offset += got;
    n -= got;
  }
  return true;
}

bool ByteSource::u8(std::int64_t at, unsigned& v) const {
  unsigned char b = 0;
  if (!read(at, &b, 1)) return false;
  v = b;
  return true;
}

bool ByteSource::u16(std::int64_t at, bool bigEndian, unsigned& v) const {
  unsigned char b[2];
  if (!read(at, b, 2)) return false;
  v = bigEndian ? (b[0] << 8) | b[1] : (b[1] << 8) | b[0];
  return true;
}

bool ByteSource::u32(std::int64_t at, bool bigEndian, std::uint32_t& v) const {
  unsigned char b[4];
  if (!read(at, b, 4)) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | b[bigEndian ? i : 3 - i];
  return true;
}

bool ByteSource::u64(std::int64_t at, bool bigEndian, std::uint64_t& v) const {
  unsigned char b[8];
  if (!read(at, b, 8)) return false;
  v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | b[bigEndian ? i : 7 - i];
  return true;
}

}  // namespace imaging
