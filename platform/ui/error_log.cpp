/*
 * Keeps one process-wide writer and passes error lines to it.
 */
#include "platform/ui/error_log.h"

namespace ui {
namespace {

// Built on first call, so a writer can be installed during static initialisation.
ErrorLogWriter& writer() {
  static ErrorLogWriter w;
  return w;
}

}  // namespace

void SetErrorLogWriter(ErrorLogWriter w) { writer() = std::move(w); }

void LogError(const QString& line) {
  if (const ErrorLogWriter& w = writer()) w(line);
}

}  // namespace ui
