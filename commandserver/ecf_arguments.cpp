/*
 * Turns the text of command arguments into numbers, flags and stored strings. ParseNumber works by
 * hand in one pass: blanks, sign, whole digits, fraction, then rounding and the range check. Its
 * problems come back as a result code beside the value, while ParseOnOff and StoreArgument write
 * through a reference.
 */
#include "commandserver/ecf_arguments.h"

#include <limits>

namespace ECF {
namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

}  // namespace

NumberArg ParseNumber(const QString& text, int bits) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  if (begin == end) return {0, ECF_ERR_MISSINGARG};

  qsizetype i = begin;
  bool negative = false;
  if (text[i] == u'+' || text[i] == u'-') negative = text[i++] == u'-';

  // The integer part, stopped early once it can fit no size we serve.
  constexpr std::int64_t kCap = std::int64_t(1) << 40;
  std::int64_t whole = 0;
  int digits = 0;
  while (i < end && text[i] >= u'0' && text[i] <= u'9') {
    // Below 2^40 one more digit cannot overflow 64 bits. From there on digits are only skipped:
    // the value is already far outside both ranges, so the last check refuses it.
    if (whole < kCap) whole = whole * 10 + (text[i].unicode() - u'0');
    ++i;
    ++digits;
  }
  // The fraction decides the rounding: above, below or exactly one half.
  int firstFraction = -1;
  bool restNonZero = false;
  if (i < end && text[i] == u'.') {
    ++i;
    while (i < end && text[i] >= u'0' && text[i] <= u'9') {
      const int d = text[i].unicode() - u'0';
      if (firstFraction < 0) firstFraction = d;
      else if (d != 0) restNonZero = true;
      ++i;
      ++digits;
    }
  }
  if (i != end || digits == 0) return {0, ECF_ERR_INVALIDARG};

  // Rounding works on the magnitude, before the sign: 2.5 stays 2, 3.5 becomes 4, and 2.51 has a
  // non-zero rest and becomes 3.
  if (firstFraction > 5 || (firstFraction == 5 && (restNonZero || whole % 2 == 1))) ++whole;
  if (negative) whole = -whole;
  const std::int64_t low = bits == 16 ? std::numeric_limits<std::int16_t>::min()
                                      : std::numeric_limits<std::int32_t>::min();
  const std::int64_t high = bits == 16 ? std::numeric_limits<std::int16_t>::max()
                                       : std::numeric_limits<std::int32_t>::max();
  // Checked after rounding, so for 16 bits 32767.5 becomes 32768 and is refused, while -32768.5
  // stays -32768 and passes.
  if (whole < low || whole > high) return {0, ECF_ERR_INVALIDARG};
  return {static_cast<std::int32_t>(whole), ECF_OK};
}

bool ParseFlag(const QString& text) { return text == QLatin1String("1"); }

EcfResult ParseOnOff(bool& flag, const QString& text) {
  if (text == QLatin1String("1") || text.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0)
    flag = true;
  else if (text == QLatin1String("0") || text.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
    flag = false;
  return ECF_OK;
}

EcfResult StoreArgument(QString& target, const QString& source, std::optional<int> maxLength) {
  target = maxLength ? source.left(*maxLength) : source;
  return ECF_OK;
}

}  // namespace ECF
