/*
 * Checks BSTR allocation, lengths and text conversion, and the clearing of a VARIANT that holds
 * text. Strings allocated here are held in BstrPtr, so they are freed even when an assertion ends
 * the test early. The conversion tests cover valid text in both directions and malformed text,
 * where the number of replacement characters matters as well.
 */
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Bstr, ByteStringKeepsEveryByteAndItsLength) {
  // The explicit 4 keeps the zero byte from ending the string. E9 FF is not valid UTF-8, so any
  // conversion on the way would change it.
  const std::string bytes("a\0\xE9\xFF", 4);
  com::BstrPtr text(com::SysAllocStringByteLen(bytes.data(), 4));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(com::SysStringByteLen(text.get()), 4u);
  EXPECT_EQ(com::SysStringLen(text.get()), 2u);
  EXPECT_EQ(com::BstrBytes(text.get()), bytes);
  // Two zero bytes follow the data, so the text can be read as terminated.
  EXPECT_EQ(reinterpret_cast<const char*>(text.get())[4], '\0');
  EXPECT_EQ(reinterpret_cast<const char*>(text.get())[5], '\0');
}

TEST(Bstr, EmptyAndNullAreDifferentButBothEmpty) {
  com::BstrPtr empty(com::SysAllocStringByteLen("", 0));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(com::SysStringByteLen(empty.get()), 0u);
  EXPECT_EQ(com::SysStringByteLen(nullptr), 0u);
  EXPECT_EQ(com::SysAllocString(nullptr), nullptr);
  com::SysFreeString(nullptr);
}

TEST(Bstr, WideStringCountsUnits) {
  com::BstrPtr text(com::SysAllocString(u"h\u00e9llo"));
  EXPECT_EQ(com::SysStringLen(text.get()), 5u);
  EXPECT_EQ(com::BstrText(text.get()), u"h\u00e9llo");
}

struct Conversion {
  std::string utf8;
  std::u16string utf16;
};

TEST(Bstr, Utf8AndUtf16RoundTrip) {
  // The non-empty rows cover UTF-8 forms of one to four bytes; the last also needs a surrogate
  // pair in UTF-16.
  const Conversion cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
      {"\xE2\x82\xAC", u"\u20ac"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(com::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(com::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Bstr, BrokenInputBecomesReplacementCharacters) {
  // The literal is split so that the b is not read as another hex digit of the escape.
  EXPECT_EQ(com::Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(com::Utf8ToUtf16("\xC3"), u"\uFFFD");                 // cut short
  // The decoder moves on one byte after a failure, and the leftover AF cannot start a character,
  // so it gets a second U+FFFD. In the next case ED A0 80 decodes to D800 and yields three in the
  // same way.
  EXPECT_EQ(com::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");       // overlong
  EXPECT_EQ(com::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // surrogate
  EXPECT_EQ(com::Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(Variant, ClearFreesTheTextAndEmptiesTheValue) {
  // The VARIANT owns its text, so VariantClear does the freeing and no BstrPtr is used.
  com::VARIANT v = com::MakeBstr("\xC3\xA9");
  ASSERT_EQ(v.vt, com::VT_BSTR);
  EXPECT_EQ(com::BstrText(v.bstrVal), u"\u00e9");
  com::VariantClear(&v);
  EXPECT_EQ(v.vt, com::VT_EMPTY);
  EXPECT_EQ(v.bstrVal, nullptr);
  EXPECT_EQ(com::MakeBool(true).boolVal, com::VARIANT_TRUE);
  EXPECT_EQ(com::MakeI2(-1).iVal, -1);
}

}  // namespace
