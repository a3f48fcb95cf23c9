/*
 * Turns a reply kind and a VARIANT into tagged text, where the kind picks the tag and the value's
 * type has to fit it. A VT_I4 of -7 gives "<NUM>-7" as ECF_REPLY_NUM, but "<ERR>5" as
 * ECF_REPLY_STR.
 */
#include "commandlib/ecf_reply_text.h"

#include "commandlib/trovecfc.h"
#include "platform/com/bstr.h"

#include <optional>

namespace trovecfc {
namespace {

// 16-bit values are sign-extended.
std::optional<std::int32_t> integer(const com::VARIANT& value) {
  if (value.vt == com::VT_I2) return value.iVal;
  if (value.vt == com::VT_I4) return value.lVal;
  return std::nullopt;
}

}  // namespace

std::string FormatReplyText(std::int32_t kind, const com::VARIANT& value) {
  switch (kind) {
    case ECF_REPLY_BOOL:
      if (value.vt == com::VT_BOOL) return value.boolVal != 0 ? "<BOOL>1" : "<BOOL>0";
      break;
    case ECF_REPLY_STR:
      if (value.vt == com::VT_BSTR) return "<STR>" + com::Utf16ToUtf8(com::BstrText(value.bstrVal));
      break;
    case ECF_REPLY_ERR:
      if (const auto number = integer(value)) return "<ERR>" + std::to_string(*number);
      break;
    case ECF_REPLY_NUM:
      if (const auto number = integer(value)) return "<NUM>" + std::to_string(*number);
      break;
    default:
      break;
  }
  // Reached by an unknown kind and by a mismatch alike, since each case breaks out when its type
  // test fails.
  return "<ERR>" + std::to_string(ECF_ERR_REPLYFORMAT);
}

}  // namespace trovecfc
