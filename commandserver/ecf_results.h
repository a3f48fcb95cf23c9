#pragma once
// The result of every external command and how the server reports it: 0
// means the command answered for itself; any other value is logged, shown
// in a box when error boxes are on, and answered "<ERR>" + value.

#include <QString>
#include <cstdint>
#include <optional>

namespace ECF {

using EcfResult = std::int16_t;

inline constexpr EcfResult ECF_OK = 0;
inline constexpr EcfResult ECF_ERR_BUSY = 3;
inline constexpr EcfResult ECF_ERR_INVALIDARG = 7;
inline constexpr EcfResult ECF_ERR_MISSINGARG = 8;
inline constexpr EcfResult ECF_ERR_UNKNOWNCMD = 9;
inline constexpr EcfResult ECF_ERR_INVALIDFILE = 11;
inline constexpr EcfResult ECF_ERR_SCANNER = 12;
inline constexpr EcfResult ECF_ERR_NODATABASE = 13;
inline constexpr EcfResult ECF_ERR_DOCUMENT = 14;
inline constexpr EcfResult ECF_ERR_FOLDER = 15;
inline constexpr EcfResult ECF_ERR_CANCELLED = 16;
inline constexpr EcfResult ECF_ERR_UNDEFINED = 31;

// How a failed result is reported. A cancelled command (16) has neither a
// log line nor a box.
struct ResultReport {
  std::optional<QString> logText;
  std::optional<QString> boxText;
  std::uint32_t colour = 0;
};

// `commandId` fills the log line of an unknown command.
ResultReport ReportFor(EcfResult result, std::int16_t commandId);

}  // namespace ECF
