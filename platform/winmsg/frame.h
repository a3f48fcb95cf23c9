#pragma once
// One message or one result on a window connection. A connection carries
// the requests of one sending thread to one window and the window's results
// back, each as one datagram of this fixed size.

#include <cstdint>

namespace winmsg::detail {

enum FrameKind : std::uint32_t { kRequest = 1, kReply = 2 };

struct Frame {
  std::uint32_t kind;
  std::uint32_t msg;
  std::uint64_t seq;     // the sender's number of the request; a reply repeats it
  std::int64_t wParam;
  std::int64_t lParam;   // in a reply: the result
};
static_assert(sizeof(Frame) == 32);

}  // namespace winmsg::detail
