#pragma once
// The library's log: finished lines appended to the file SetLogFile named
// (none while that is empty). A line that cannot be written is lost quietly.

#include <mutex>
#include <string>

namespace trovocr {

class OcrLog {
 public:
  void setFile(std::string path);
  void line(const std::string& text);

 private:
  std::mutex mutex_;
  std::string path_;
};

}  // namespace trovocr
