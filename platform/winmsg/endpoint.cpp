#include "platform/winmsg/endpoint.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace winmsg::detail {
namespace {

constexpr std::string_view kFolderName = "sortavo-winmsg";
constexpr std::size_t kMaxFileName = 255;

bool plainTitleByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<HWND> parseHandle(std::string_view hex) {
  if (hex.size() != 16) return std::nullopt;
  HWND value = 0;
  for (char c : hex) {
    const int digit = hexValue(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<HWND>(digit);
  }
  if (value == 0) return std::nullopt;
  return value;
}

std::string handleHex(HWND window) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(window));
  return text;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::optional<std::string> RuntimeFolder(std::error_code& error) {
  std::string base;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    base = std::string(runtime) + "/" + std::string(kFolderName);
  } else {
    base = "/tmp/" + std::string(kFolderName) + "-" + std::to_string(::geteuid());
  }
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
    error = std::error_code(errno, std::generic_category());
    return std::nullopt;
  }
  struct stat info {};
  if (::lstat(base.c_str(), &info) != 0) {
    error = std::error_code(errno, std::generic_category());
    return std::nullopt;
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    error = Error::kAccessDenied;
    return std::nullopt;
  }
  return base;
}

std::string SocketName(HWND window) { return "w-" + handleHex(window); }

std::optional<std::string> TitleEntryName(std::string_view title, HWND window) {
  std::string name = "t-";
  for (unsigned char c : title) {
    if (plainTitleByte(c)) {
      name += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      name += escaped;
    }
  }
  name += "@" + handleHex(window);
  if (name.size() > kMaxFileName) return std::nullopt;
  return name;
}

std::optional<WindowInfo> ParseTitleEntry(std::string_view name) {
  if (name.size() < 2 + 1 + 16 || name.substr(0, 2) != "t-") return std::nullopt;
  const std::size_t at = name.size() - 17;
  if (name[at] != '@') return std::nullopt;
  const auto handle = parseHandle(name.substr(at + 1));
  if (!handle) return std::nullopt;
  std::string title;
  for (std::size_t i = 2; i < at; ++i) {
    if (name[i] == '%') {
      if (i + 2 >= at) return std::nullopt;
      const int high = hexValue(name[i + 1]);
      const int low = hexValue(name[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      title += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      title += name[i];
    }
  }
  return WindowInfo{*handle, title};
}

int ConnectSocket(const std::string& path) {
  sockaddr_un address;
  if (!fillAddress(path, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

int ListenSocket(const std::string& path) {
  sockaddr_un address;
  if (!fillAddress(path, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  if (::listen(fd, SOMAXCONN) != 0) {
    const int saved = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = saved;
    return -1;
  }
  return fd;
}

std::optional<unsigned> PeerUid(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
  return credentials.uid;
}

}  // namespace winmsg::detail
