#include "platform/com/variant.h"

#include "platform/com/bstr.h"

#include <cstring>

namespace com {

void VariantInit(VARIANT* value) {
  std::memset(value, 0, sizeof(VARIANT));
  value->vt = VT_EMPTY;
}

void VariantClear(VARIANT* value) {
  if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
  VariantInit(value);
}

VARIANT MakeBool(bool flag) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

VARIANT MakeI2(std::int16_t number) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = number;
  return v;
}

VARIANT MakeI4(std::int32_t number) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = number;
  return v;
}

VARIANT MakeBstr(std::string_view utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(wide.data(), static_cast<std::uint32_t>(wide.size()));
  return v;
}

}  // namespace com
