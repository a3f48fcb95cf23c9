#pragma once
// The COM value types that cross our library boundaries: HRESULT, GUID,
// BSTR and VARIANT. The layouts are plain C structs, so that a library and
// its host agree on them when they pass them by value through extern "C"
// functions.

#include <cstdint>

namespace com {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};

// A BSTR points at UTF-16 code units (or, when made by SysAllocStringByteLen,
// at raw bytes); the 32-bit byte length sits just before the pointer and two
// zero bytes follow the data. Null is a valid, empty BSTR.
using OLECHAR = char16_t;
using BSTR = OLECHAR*;

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_BOOL = 11,
};

struct VARIANT {
  VARTYPE vt;
  std::uint16_t wReserved1;
  std::uint16_t wReserved2;
  std::uint16_t wReserved3;
  union {
    std::int32_t lVal;
    std::int16_t iVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    std::int64_t llVal;  // keeps the union 8 bytes wide
  };
};

static_assert(sizeof(VARIANT) == 16, "VARIANT must keep its 16-byte layout");

}  // namespace com
