#pragma once
// UTF-8 reading and case folding shared by the collation and LIKE. Text in
// the files is UTF-8; a damaged sequence reads as U+FFFD, one byte at a
// time, so no input can make a reader run past its end.

#include <cstddef>
#include <cstdint>

namespace dao::detail {

class Utf8Reader {
 public:
  Utf8Reader(const unsigned char* data, std::size_t size) : p_(data), end_(data + size) {}
  bool atEnd() const { return p_ >= end_; }
  // The next code point; call only when !atEnd().
  char32_t next();
  const unsigned char* position() const { return p_; }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

// Simple case folding: 'A' and 'a' fold alike, so do 'É' and 'é'.
char32_t foldCase(char32_t c);

// Whether c is one of the ASCII digits 0-9.
inline bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace dao::detail
