#pragma once
// Making and clearing VARIANT values of the types our libraries pass.

#include "platform/com/com_types.h"

#include <cstdint>
#include <string_view>

namespace com {

void VariantInit(VARIANT* value);
// Frees what the value owns (its BSTR, its object reference) and leaves it VT_EMPTY.
void VariantClear(VARIANT* value);

VARIANT MakeBool(bool value);
VARIANT MakeI2(std::int16_t value);
VARIANT MakeI4(std::int32_t value);
VARIANT MakeUI4(std::uint32_t value);
// The VARIANT owns a new BSTR with the UTF-16 form of `utf8`; VariantClear
// frees it.
VARIANT MakeBstr(std::string_view utf8);

// Converts `in` to type `to` into `out` (which is cleared first, and left
// VT_EMPTY on failure), as late-bound callers' arguments are converted:
// numbers, Booleans and numeric text to VT_I2, VT_I4, VT_UI4, VT_BOOL,
// VT_R8 and VT_CY (a 64-bit count of ten-thousandths, in llVal)
// (fractions rounded half to even; VT_I4 and VT_UI4 take each other's bits,
// as colours travel in either); anything numeric or text to VT_BSTR; VT_EMPTY
// or an object to VT_DISPATCH. DISP_E_OVERFLOW when the value does not fit,
// DISP_E_TYPEMISMATCH for what cannot be converted, DISP_E_BADVARTYPE for an
// unknown type.
HRESULT VariantChangeType(VARIANT* out, const VARIANT* in, VARTYPE to);

}  // namespace com
