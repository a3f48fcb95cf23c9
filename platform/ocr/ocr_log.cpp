/*
 * Appends prefixed lines to the log file, reopening it per line, with one mutex guarding both path
 * and writes.
 */
#include "platform/ocr/ocr_log.h"

#include <fstream>

namespace trovocr {

void OcrLog::setFile(std::string path) {
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
}

void OcrLog::line(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (path_.empty()) return;
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  out << "OCR engine: " << text << "\r\n";
}

}  // namespace trovocr
