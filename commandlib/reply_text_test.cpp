/*
 * Checks the text FormatReplyText builds, without a window or a client, from one table of kind,
 * value and expected answer. The tag comes from the reply kind and the rest from the value. Where
 * the value's type does not suit the kind, the whole answer becomes an error reply instead.
 */
#include "commandlib/ecf_reply_text.h"
#include "commandlib/trovecfc.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace trovecfc;

struct ReplyCase {
  std::int32_t kind;
  com::VARIANT value;
  std::string text;
};

TEST(ReplyText, KindAndValueTypeMakeTheText) {
  com::VARIANT nullText{};
  // By COM convention a null BSTR is an empty string, so it must give the same text as
  // MakeBstr("").
  nullText.vt = com::VT_BSTR;
  nullText.bstrVal = nullptr;
  com::VARIANT empty{};
  const ReplyCase cases[] = {
      {ECF_REPLY_BOOL, com::MakeBool(true), "<BOOL>1"},
      {ECF_REPLY_BOOL, com::MakeBool(false), "<BOOL>0"},
      {ECF_REPLY_ERR, com::MakeI2(7), "<ERR>7"},
      {ECF_REPLY_ERR, com::MakeI4(-31), "<ERR>-31"},
      {ECF_REPLY_NUM, com::MakeI4(-1), "<NUM>-1"},
      {ECF_REPLY_NUM, com::MakeI2(-1), "<NUM>-1"},
      {ECF_REPLY_NUM, com::MakeI2(-32768), "<NUM>-32768"},
      {ECF_REPLY_NUM, com::MakeI4(INT32_MIN), "<NUM>-2147483648"},
      {ECF_REPLY_STR, com::MakeBstr(""), "<STR>"},
      {ECF_REPLY_STR, nullText, "<STR>"},
      {ECF_REPLY_STR, com::MakeBstr("h\xC3\xA9 (x)"), "<STR>h\xC3\xA9 (x)"},
      // Mismatches answer "<ERR>5".
      {ECF_REPLY_NUM, com::MakeBool(true), "<ERR>5"},
      {ECF_REPLY_BOOL, com::MakeI4(1), "<ERR>5"},
      {ECF_REPLY_STR, com::MakeI2(3), "<ERR>5"},
      {ECF_REPLY_ERR, com::MakeBstr("3"), "<ERR>5"},
      {ECF_REPLY_ERR, empty, "<ERR>5"},
      {0, com::MakeI4(1), "<ERR>5"},
      {5, com::MakeI4(1), "<ERR>5"},
  };
  // Copied because the table is const and VariantClear needs a value it can change.
  for (auto c : cases) {
    EXPECT_EQ(FormatReplyText(c.kind, c.value), c.text) << c.kind << " " << c.value.vt;
    com::VariantClear(&c.value);
  }
}

}  // namespace
