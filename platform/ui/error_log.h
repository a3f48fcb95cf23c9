#pragma once
// The platform layers' errors, written to the programs' log: the log writer
// lives above the platform, so it installs itself here (foundations'
// log_writer.cpp does, as it is linked). Without a writer a line is dropped.

#include <QString>
#include <functional>

namespace ui {

using ErrorLogWriter = std::function<void(const QString& line)>;
void SetErrorLogWriter(ErrorLogWriter writer);

// One finished error line, in the log's error colour.
void LogError(const QString& line);

}  // namespace ui
