#pragma once
// The library's trace: lines appended to the file the host names through
// ECFSetLogFile, in the host's trace format with "ECF Lib" in place of
// "ECF App". The file is opened and closed for every line, so host and
// library can share it; a file that cannot be written is skipped.

#include <string>
#include <string_view>

namespace trovecfc {

class EcfLog {
 public:
  void SetPath(std::string path) { path_ = std::move(path); }
  const std::string& path() const { return path_; }
  void Write(std::string_view text) const;

 private:
  std::string path_;
};

// Client bytes made safe for a log line: control bytes escaped as \xNN,
// cut after `limit` bytes with the full length noted.
std::string Printable(std::string_view bytes, std::size_t limit = 200);

}  // namespace trovecfc
