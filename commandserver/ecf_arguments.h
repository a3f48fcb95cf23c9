#pragma once
// Conversion of command arguments. A numeric argument that is missing or
// empty is ECF_ERR_MISSINGARG; one that is not a decimal number or does not
// fit its size is ECF_ERR_INVALIDARG. Nothing here throws.

#include <QString>
#include <cstdint>
#include <optional>

#include "commandserver/ecf_results.h"

namespace ECF {

// A number read from an argument, or the result that answers the command.
struct NumberArg {
  std::int32_t value = 0;
  EcfResult error = ECF_OK;
  bool ok() const { return error == ECF_OK; }
};

// Blanks around, an optional sign, digits with an optional decimal
// fraction, taken to the nearest integer (a half to the even neighbour);
// the result must fit `bits` (16 or 32) as a signed integer.
NumberArg ParseNumber(const QString& text, int bits);
inline NumberArg ParseNum16(const QString& text) { return ParseNumber(text, 16); }
inline NumberArg ParseNum32(const QString& text) { return ParseNumber(text, 32); }

// True exactly for the one character "1".
bool ParseFlag(const QString& text);

// "1" or "on" (any case) sets the flag, "0" or "off" clears it; anything
// else leaves it. Always 0.
EcfResult ParseOnOff(bool& flag, const QString& text);

// target := source, cut to `maxLength` characters when one is given.
EcfResult StoreArgument(QString& target, const QString& source,
                        std::optional<int> maxLength = std::nullopt);

}  // namespace ECF
