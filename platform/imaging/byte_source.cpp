/*
 * Gives checked random reads over one run of bytes that lies in memory, in an open file, or in
 * pieces of another source laid end to end. read() tests the range once and picks the backing; the
 * integer readers and the stdio stream both go through it and so share that test. A file's small
 * reads refill a block kept in the source, so const reads change state and calls on one file
 * source must not overlap. Sources of pieces and streams hold plain pointers to the source under
 * them, which has to outlive them.
 */
#include "platform/imaging/byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace imaging {

namespace {

// As much as the C library's streams read at once: a block costs about what
// a byte costs, and a walk that jumps through a large file reads little more
// than it uses.
constexpr std::int64_t kReadAhead = 4096;

}  // namespace

ByteSource::ByteSource(const ByteSource& base, std::vector<Piece> pieces, std::string own)
    : base_(&base), pieces_(std::move(pieces)), own_(std::move(own)) {
  starts_.reserve(pieces_.size());
  for (Piece& p : pieces_) {
    const std::int64_t end = p.own ? std::int64_t(own_.size()) : base.size();
    // The start is clamped first, so end - p.from cannot be negative. Over a base of 100 bytes, a
    // piece from 90 of length 50 keeps 10 bytes, and one from 120 becomes an empty piece at 100.
    p.from = std::clamp<std::int64_t>(p.from, 0, end);
    p.length = std::clamp<std::int64_t>(p.length, 0, end - p.from);
    // The start is noted before the size grows: lengths 10, 0 and 5 give starts 0, 10, 10 and a
    // size of 15.
    starts_.push_back(size_);
    size_ += p.length;
  }
}

bool ByteSource::read(std::int64_t offset, void* out, std::int64_t n) const {
  // Comparing n with what is left after offset, rather than adding the two, keeps a huge n from
  // overflowing.
  if (offset < 0 || n < 0 || offset > size_ || n > size_ - offset) return false;
  // Nothing to copy: an empty vector's data() may be null, which memcpy must not see.
  if (n == 0) return true;
  auto* bytes = static_cast<unsigned char*>(out);
  if (data_ != nullptr) {
    std::memcpy(bytes, data_ + offset, size_t(n));
    return true;
  }
  if (base_ != nullptr) return readPieces(offset, bytes, n);
  const auto held = std::int64_t(ahead_.size());
  // A request that runs over the block's end reloads from its own offset: with 0 to 4095 held, 4
  // bytes at 4094 start a new block there.
  if (n < kReadAhead && !(offset >= aheadAt_ && offset + n <= aheadAt_ + held)) {
    ahead_.resize(size_t(std::min(kReadAhead, size_ - offset)));
    aheadAt_ = offset;
    if (!readFile(offset, ahead_.data(), std::int64_t(ahead_.size()))) {
      // The file ended early (cut meanwhile): only what is asked for counts.
      ahead_.clear();
      return readFile(offset, bytes, n);
    }
  }
  if (offset >= aheadAt_ && offset + n <= aheadAt_ + std::int64_t(ahead_.size())) {
    std::memcpy(bytes, ahead_.data() + (offset - aheadAt_), size_t(n));
    return true;
  }
  return readFile(offset, bytes, n);
}

bool ByteSource::readFile(std::int64_t offset, unsigned char* out, std::int64_t n) const {
  // pread leaves the stream's own position alone.
  while (n > 0) {
    // pread may return less than asked, hence the loop; 0 means the file ended before n bytes
    // came, which fails the read.
    const ssize_t got = ::pread(fileno(fp_), out, size_t(n), off_t(offset));
    if (got <= 0) return false;
    out += got;
    offset += got;
    n -= got;
  }
  return true;
}

bool ByteSource::readPieces(std::int64_t offset, unsigned char* out, std::int64_t n) const {
  // Finds the last piece starting at or before offset. With starts 0, 10, 10, offset 10 gives the
  // third piece, past the empty one. The first start is 0, so the index cannot fall below zero.
  auto i = size_t(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin() - 1);
  while (n > 0 && i < pieces_.size()) {
    const Piece& p = pieces_[i];
    const std::int64_t within = offset - starts_[i];
    // From the second piece on, within is 0, because offset has moved exactly to that piece's
    // start.
    const std::int64_t take = std::min(n, p.length - within);
    if (take > 0) {
      if (p.own) {
        std::memcpy(out, own_.data() + p.from + within, size_t(take));
      } else if (!base_->read(p.from + within, out, take)) {
        return false;
      }
      out += take;
      offset += take;
      n -= take;
    }
    ++i;
  }
  return n == 0;
}

bool ByteSource::identity(Identity& out) const {
  if (fp_ == nullptr) return false;
  struct stat st {};
  if (::fstat(fileno(fp_), &st) != 0) return false;
  out.device = std::uint64_t(st.st_dev);
  out.inode = std::uint64_t(st.st_ino);
  out.size = std::int64_t(st.st_size);
  out.modified = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  out.changed = std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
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
  // Most significant byte first: the little-endian bytes 78 56 34 12 are taken from the last one
  // back and give 0x12345678.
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

namespace {

struct StreamCookie {
  const ByteSource* source;
  std::int64_t position = 0;
};

ssize_t streamRead(void* cookie, char* buffer, size_t size) {
  auto* c = static_cast<StreamCookie*>(cookie);
  // A seek may leave the position past the end; nothing is left then, and the 0 returned tells
  // stdio the stream has ended.
  const std::int64_t left = std::max<std::int64_t>(0, c->source->size() - c->position);
  const std::int64_t n = std::min<std::int64_t>(std::int64_t(size), left);
  if (n > 0 && !c->source->read(c->position, buffer, n)) return -1;
  c->position += n;
  return ssize_t(n);
}

int streamSeek(void* cookie, off64_t* offset, int whence) {
  auto* c = static_cast<StreamCookie*>(cookie);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = c->position;
  if (whence == SEEK_END) base = c->source->size();
  const std::int64_t to = base + std::int64_t(*offset);
  if (to < 0) return -1;
  c->position = to;
  *offset = off64_t(to);
  return 0;
}

int streamClose(void* cookie) {
  delete static_cast<StreamCookie*>(cookie);
  return 0;
}

}  // namespace

FilePtr openStream(const ByteSource& source) {
  auto cookie = std::make_unique<StreamCookie>(StreamCookie{&source});
  const cookie_io_functions_t io{streamRead, nullptr, streamSeek, streamClose};
  // Until the stream exists the unique_ptr owns the cookie, so a failed open frees it; afterwards
  // streamClose does.
  FilePtr fp(fopencookie(cookie.get(), "rb", io));
  if (fp) cookie.release();  // the stream's close frees it
  return fp;
}

}  // namespace imaging
