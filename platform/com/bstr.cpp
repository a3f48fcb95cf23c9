/*
 * Allocates and reads BSTRs and converts between UTF-16 and UTF-8. A BSTR points into the middle
 * of one malloc block: a 32-bit byte length before it, the data, then two zero bytes. The
 * allocating functions all end in allocateBytes, while freeing and measuring step back to the
 * block's start through blockOf. The converters work one code point at a time and put U+FFFD in
 * place of malformed input instead of failing.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace com {
namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

BSTR allocateBytes(const void* data, std::uint32_t byteLength) {
  // Keeps the whole block, prefix and terminator included, within 32 bits: the longest data
  // allowed is 4294967289 bytes.
  if (byteLength > std::numeric_limits<std::uint32_t>::max() - kPrefix - 2) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + byteLength + 2));
  if (!block) return nullptr;
  // The stored length counts the data only, not the prefix or the two closing zeros.
  std::memcpy(block, &byteLength, kPrefix);
  if (data) {
    std::memcpy(block + kPrefix, data, byteLength);
  } else {
    std::memset(block + kPrefix, 0, byteLength);
  }
  block[kPrefix + byteLength] = 0;
  block[kPrefix + byteLength + 1] = 0;
  return reinterpret_cast<BSTR>(block + kPrefix);
}

// Needs a non-null pointer that came from allocateBytes; both callers test for null first.
unsigned char* blockOf(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kPrefix; }

// Expects a code point up to 0x10FFFF that is no surrogate. U+20AC takes the three-byte branch and
// gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // The 20 bits left are split in two halves of ten. U+1F600 leaves 0xF600, which gives D83D and
    // DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  std::uint32_t length = 0;
  while (text[length] != 0) ++length;
  return SysAllocStringLen(text, length);
}

BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length) {
  // Without this limit length * 2 would wrap around and allocate too small a block.
  if (length > std::numeric_limits<std::uint32_t>::max() / 2) return nullptr;
  return allocateBytes(text, length * 2);
}

BSTR SysAllocStringByteLen(const char* bytes, std::uint32_t length) {
  return allocateBytes(bytes, length);
}

void SysFreeString(BSTR text) {
  if (text) std::free(blockOf(text));
}

std::uint32_t SysStringByteLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t length = 0;
  std::memcpy(&length, blockOf(text), kPrefix);
  return length;
}

// An odd byte length drops its last byte from the count: 5 bytes are 2 units.
std::uint32_t SysStringLen(BSTR text) { return SysStringByteLen(text) / 2; }

std::string BstrBytes(BSTR text) {
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text), SysStringByteLen(text));
}

// The view borrows the BSTR's memory, so it is valid only until that BSTR is freed; BstrBytes
// returns a copy.
std::u16string_view BstrText(BSTR text) {
  if (!text) return {};
  return std::u16string_view(text, SysStringLen(text));
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    // A high surrogate counts only with a low one right after it. D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600, and the extra ++i skips the second half.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      // `minimum` is the smallest code point that needs this many bytes; a smaller result means an
      // overlong form, as when C0 AF decodes to 0x2F.
      extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
      appendUtf16(out, 0xFFFD);
      ++i;
      continue;
    }
    bool valid = true;
    for (int k = 1; valid && k <= extra; ++k) {
      if (i + k >= text.size()) {
        valid = false;
        break;
      }
      const auto follow = static_cast<unsigned char>(text[i + k]);
      if ((follow & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (follow & 0x3F);
    }
    if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
      appendUtf16(out, 0xFFFD);
      // Only the lead byte is skipped, so the bytes after it are examined afresh and a valid
      // character following a broken lead is not lost.
      ++i;
      continue;
    }
    appendUtf16(out, cp);
    i += extra + 1;
  }
  return out;
}

}  // namespace com
