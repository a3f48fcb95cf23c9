#pragma once
// The messages between a client window and the "ECF Server" window: one
// private message whose lParam is the opcode and whose wParam its argument.

#include "platform/winmsg/winmsg.h"

#include <cstdint>
#include <string_view>

namespace trovecfc {

constexpr winmsg::UINT WM_ECF = winmsg::WM_USER + 0xFF;  // 0x4FF

enum EcfOpcode : winmsg::LPARAM {
  MSG_START = 1,    // a text begins
  MSG_SENDING = 2,  // wParam: one byte of the text, sign-extended
  MSG_END = 3,      // the text is complete
  MSG_GRANT = 4,    // server to client: the connection is granted
  MSG_CONNECT = 5,  // client to server; wParam: the client's window
};

inline constexpr std::string_view kServerTitle = "ECF Server";

// A byte travels sign-extended, as a signed char widened: 0x80..0xFF arrive
// as -128..-1. The receiver keeps the low byte.
inline winmsg::WPARAM ByteParam(char byte) {
  return static_cast<winmsg::WPARAM>(static_cast<std::int64_t>(static_cast<signed char>(byte)));
}
inline char ParamByte(winmsg::WPARAM param) { return static_cast<char>(param & 0xFF); }

}  // namespace trovecfc
