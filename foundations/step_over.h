#pragma once
// One step of an event handler or command: whatever it throws is logged in
// red, as "<what>: <reason>", and passed over, so no exception leaves a Qt
// event handler and the steps after it still run.

#include <QString>
#include <exception>

#include "foundations/log_writer.h"

namespace User {

template <typename F>
void StepOver(const QString& what, F&& step) noexcept {
  try {
    try {
      step();
    } catch (const std::exception& e) {
      WriteLog(what + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()), true, LOG_ERROR);
    } catch (...) {
      WriteLog(what + QStringLiteral(": unexpected failure"), true, LOG_ERROR);
    }
  } catch (...) {
    // Not even the log line could be written.
  }
}

}  // namespace User
