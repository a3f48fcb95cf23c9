/*
 * Checks VariantChangeType with a table of numeric, text and Boolean conversions, then with single
 * cases for text output, objects and by-reference input. Each table row names a source, a target
 * type, the expected result code and, on success, the expected number.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include "platform/com/bstr.h"

namespace {

using namespace com;

// Supplies the VT_R8 inputs, for which the library has no Make function.
VARIANT real(double d) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = d;
  return v;
}

TEST(Variant, ChangeTypeConvertsRoundsAndRefuses) {
  struct Case {
    const char* what;
    VARIANT in;
    VARTYPE to;
    HRESULT hr;
    std::int64_t number;  // the result read as its type
  };
  const Case cases[] = {
      {"short to long", MakeI2(-5), VT_I4, S_OK, -5},
      {"long to short", MakeI4(40000), VT_I2, DISP_E_OVERFLOW, 0},
      {"long bits to colour", MakeI4(-1), VT_UI4, S_OK, 0xFFFFFFFF},
      {"colour bits to long", MakeUI4(0x80000005u), VT_I4, S_OK, std::int32_t(0x80000005u)},
      {"half to even", real(2.5), VT_I4, S_OK, 2},
      {"half to even, odd", real(3.5), VT_I4, S_OK, 4},
      {"negative to colour", real(-1), VT_UI4, DISP_E_OVERFLOW, 0},
      {"text", MakeBstr(" 12 "), VT_I4, S_OK, 12},
      {"not a number", MakeBstr("twelve"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"Boolean to long", MakeBool(true), VT_I4, S_OK, -1},
      {"number to Boolean", MakeI4(7), VT_BOOL, S_OK, -1},
      {"points to currency", real(14.25), VT_CY, S_OK, 142500},
      {"long to an unknown type", MakeI4(1), VARTYPE(99), DISP_E_BADVARTYPE, 0},
  };
  for (const Case& c : cases) {
    // This copies the structure, not the string it may point to. Clearing `in` at the end of the
    // pass therefore frees the table's own BSTR, and the row must not be used again.
    VARIANT in = c.in;
    VARIANT out;
    // Needed because VariantChangeType clears its output first and would otherwise act on a random
    // tag.
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &in, c.to), c.hr) << c.what;
    if (c.hr == S_OK) {
      EXPECT_EQ(out.vt, c.to) << c.what;
      // Each target type keeps its number in its own union member; VT_I4 is the fallback. A true
      // Boolean reads as -1.
      const std::int64_t got = c.to == VT_I2     ? out.iVal
                               : c.to == VT_UI4  ? std::int64_t(out.ulVal)
                               : c.to == VT_BOOL ? out.boolVal
                               : c.to == VT_CY   ? out.llVal
                                                 : out.lVal;
      EXPECT_EQ(got, c.number) << c.what;
    } else {
      // A refused conversion must leave nothing behind for the caller to free.
      EXPECT_EQ(out.vt, VT_EMPTY) << c.what;
    }
    VariantClear(&out);
    VariantClear(&in);
  }
  // Text from a number, and objects only from objects or nothing.
  VARIANT n = MakeI4(42), text;
  VariantInit(&text);
  ASSERT_EQ(VariantChangeType(&text, &n, VT_BSTR), S_OK);
  EXPECT_EQ(BstrText(text.bstrVal), u"42");
  VariantClear(&text);
  VARIANT object;
  VariantInit(&object);
  EXPECT_EQ(VariantChangeType(&object, &n, VT_DISPATCH), DISP_E_TYPEMISMATCH);
  VARIANT empty;
  VariantInit(&empty);
  ASSERT_EQ(VariantChangeType(&object, &empty, VT_DISPATCH), S_OK);
  EXPECT_EQ(object.pdispVal, nullptr);
  VARIANT byRef = MakeI4(1);
  // With the flag set the tag says the value is held by pointer, which is refused even though
  // VT_I4 to VT_I4 would succeed.
  byRef.vt |= VT_BYREF;
  EXPECT_EQ(VariantChangeType(&object, &byRef, VT_I4), DISP_E_TYPEMISMATCH);
}

}  // namespace
