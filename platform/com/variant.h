#pragma once
// Making and clearing VARIANT values of the types our libraries pass.

#include "platform/com/com_types.h"

#include <cstdint>
#include <string_view>

namespace com {

void VariantInit(VARIANT* value);
// Frees what the value owns (its BSTR) and leaves it VT_EMPTY.
void VariantClear(VARIANT* value);

VARIANT MakeBool(bool value);
VARIANT MakeI2(std::int16_t value);
VARIANT MakeI4(std::int32_t value);
// The VARIANT owns a new BSTR with the UTF-16 form of `utf8`; VariantClear
// frees it.
VARIANT MakeBstr(std::string_view utf8);

}  // namespace com
