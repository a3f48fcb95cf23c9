#pragma once
// Private to the imaging library: random reads from an image held in memory
// or in an open file, so that one header check serves both; and the same
// bytes as a decoder should see them (pieces of them in another order, a
// few bytes of our own), read through a stdio stream where a library
// decoder takes nothing else.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace imaging {

class ByteSource {
 public:
  // A range of the base source, or of bytes of our own.
  struct Piece {
    std::int64_t from = 0;
    std::int64_t length = 0;
    bool own = false;
  };

  ByteSource(const unsigned char* data, std::int64_t size) : data_(data), size_(size) {}
  ByteSource(std::FILE* fp, std::int64_t size) : fp_(fp), size_(size) {}
  // The pieces one after the other, of `base` (which must outlive this
  // source) or of `own`; a piece reaching past their end ends there.
  ByteSource(const ByteSource& base, std::vector<Piece> pieces, std::string own = {});
  // The most a source of pieces holds for each piece (the vector handed in
  // may have grown to twice its pieces).
  static constexpr std::int64_t kPieceBytes = 2 * sizeof(Piece) + sizeof(std::int64_t);

  std::int64_t size() const { return size_; }
  // Reads exactly n bytes at offset; false past the end or on a read error.
  // A file's small reads are served from a block read ahead, so that a walk
  // over a header a byte or a field at a time costs one system call a block.
  bool read(std::int64_t offset, void* out, std::int64_t n) const;
  bool u8(std::int64_t at, unsigned& v) const;
  bool u16(std::int64_t at, bool bigEndian, unsigned& v) const;
  bool u32(std::int64_t at, bool bigEndian, std::uint32_t& v) const;
  bool u64(std::int64_t at, bool bigEndian, std::uint64_t& v) const;

  // The open file's identity (device, inode, size, change times): equal
  // identities read equal bytes. False for bytes in memory.
  struct Identity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const Identity&) const = default;
  };
  bool identity(Identity& out) const;

 private:
  bool readFile(std::int64_t offset, unsigned char* out, std::int64_t n) const;
  bool readPieces(std::int64_t offset, unsigned char* out, std::int64_t n) const;

  const unsigned char* data_ = nullptr;
  std::FILE* fp_ = nullptr;
  std::int64_t size_ = 0;
  mutable std::vector<unsigned char> ahead_;  // the file's bytes from aheadAt_
  mutable std::int64_t aheadAt_ = 0;
  const ByteSource* base_ = nullptr;
  std::vector<Piece> pieces_;
  std::vector<std::int64_t> starts_;  // where each piece begins
  std::string own_;
};

struct FileCloser {
  void operator()(std::FILE* fp) const { std::fclose(fp); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A read-only stdio stream over the source (which must outlive it), for the
// library decoders that read a FILE*: its reads and seeks go to the source.
FilePtr openStream(const ByteSource& source);

}  // namespace imaging
