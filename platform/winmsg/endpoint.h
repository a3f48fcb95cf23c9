#pragma once
// Where windows live on disk: the private folder of the user's runtime
// folder, one socket per window named after its handle, and one entry per
// published title. Internal to the layer (and its test helper).

#include "platform/winmsg/winmsg.h"

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace winmsg::detail {

// The folder "<XDG_RUNTIME_DIR>/sortavo-winmsg" (or a per-user folder in
// /tmp when no runtime folder is set), created with mode 0700 when missing.
// Refused (kAccessDenied) when it is not a real folder owned by this user
// with no rights for group or others.
std::optional<std::string> RuntimeFolder(std::error_code& error);

std::string SocketName(HWND window);  // "w-<16 hex digits>"
// "t-<encoded title>@<16 hex digits>"; nullopt when too long for a file name.
std::optional<std::string> TitleEntryName(std::string_view title, HWND window);
// Reverses TitleEntryName; nullopt for names that are not title entries.
std::optional<WindowInfo> ParseTitleEntry(std::string_view name);

// A new non-blocking, close-on-exec SEQPACKET socket connected to `path`.
// -1 with errno kept when connecting failed; EAGAIN means the listener is
// there but its backlog is full.
int ConnectSocket(const std::string& path);

// A new listening socket bound at `path`; -1 with errno kept on failure
// (EADDRINUSE when the name is taken).
int ListenSocket(const std::string& path);

// The user id of the process at the other end of a connected socket.
std::optional<unsigned> PeerUid(int fd);

}  // namespace winmsg::detail
