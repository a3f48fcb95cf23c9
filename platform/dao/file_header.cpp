#include "platform/dao/file_header.h"

#include <cstring>

#include "platform/dao/file_presence.h"

namespace dao::detail {
namespace {

constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}

}  // namespace

HeaderVerdict checkHeader(const FilePresence& file) {
  unsigned char h[100] = {};
  const long long size = file.fileSize();
  const long long got = file.read(h, sizeof h, 0);
  if (size <= 0 || got <= 0) return HeaderVerdict::NotDatabase;
  if (got < 100) {
    // A piece of a database header is a database cut short.
    const auto n = std::size_t(got < 16 ? got : 16);
    return std::memcmp(h, kMagic, n) == 0 ? HeaderVerdict::Damaged : HeaderVerdict::NotDatabase;
  }
  if (std::memcmp(h, kMagic, 16) != 0) return HeaderVerdict::NotDatabase;

  const unsigned pageSizeField = (unsigned(h[16]) << 8) | h[17];
  const std::uint32_t pageSize = pageSizeField == 1 ? 65536u : pageSizeField;
  const bool pageSizeValid =
      pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
  if (!pageSizeValid) return HeaderVerdict::Damaged;
  if (h[18] != 1 || h[19] != 1) return HeaderVerdict::Foreign;  // WAL or unknown versions
  if (be32(h + 68) != kApplicationId) return HeaderVerdict::Foreign;

  // The page count in the header counts only when it was written by a
  // version that keeps it (its change counter matches).
  const std::uint32_t pages = be32(h + 28);
  if (pages != 0 && be32(h + 24) == be32(h + 92)) {
    if (static_cast<long long>(pages) * pageSize > size) return HeaderVerdict::Damaged;
  }
  if (size % pageSize != 0) return HeaderVerdict::Damaged;
  return HeaderVerdict::Ours;
}

}  // namespace dao::detail
