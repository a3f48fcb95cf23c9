#pragma once
// The reply text sent back to the client: "<BOOL>" 1 or 0, "<STR>" text,
// "<ERR>" or "<NUM>" a signed decimal; "<ERR>5" when the kind does not fit
// the value's type.

#include "platform/com/com_types.h"

#include <cstdint>
#include <string>

namespace trovecfc {

// The value stays the caller's. A text reply is the value's UTF-16 text in
// UTF-8, the program's ANSI code page.
std::string FormatReplyText(std::int32_t kind, const com::VARIANT& value);

}  // namespace trovecfc
