#pragma once
// BSTR allocation and freeing. Every BSTR comes from malloc, so one made by a
// library can be freed by its host even when each carries its own copy of
// this code.

#include "platform/com/com_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace com {

// New BSTR holding a copy of the zero-terminated UTF-16 text; null for null.
BSTR SysAllocString(const OLECHAR* text);
// New BSTR of `length` UTF-16 units copied from `text` (zeros when null).
BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length);
// New BSTR holding `length` raw bytes copied from `bytes` (zeros when null),
// not converted to UTF-16. Null only when memory ran out.
BSTR SysAllocStringByteLen(const char* bytes, std::uint32_t length);
// Frees a BSTR made by one of the above; null is allowed.
void SysFreeString(BSTR text);
// Length in UTF-16 units (bytes / 2) and in bytes; 0 for null.
std::uint32_t SysStringLen(BSTR text);
std::uint32_t SysStringByteLen(BSTR text);

struct BstrDeleter {
  void operator()(OLECHAR* text) const { SysFreeString(text); }
};
using BstrPtr = std::unique_ptr<OLECHAR, BstrDeleter>;

// UTF-16 to UTF-8 and back; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// The bytes of a BSTR (its byte length), and its UTF-16 text.
std::string BstrBytes(BSTR text);
std::u16string_view BstrText(BSTR text);

}  // namespace com
