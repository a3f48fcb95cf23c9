/*
 * Filters the installer's log line by line into a temporary file and renames that over the
 * original. The log is read into memory and closed before the copy is begun, and failures up to
 * the rename end in a log entry and leave the original's content alone. Progress goes to the
 * program's log as one line, begun at the start and completed by the outcome.
 */
#include "shell/startup/install_log.h"

#include "foundations/file_operations.h"
#include "foundations/log_writer.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace User {
namespace {

// Matches anywhere in the line and in any ASCII case, so a path such as "C:\TWAIN_32.DLL" counts.
bool namesProtectedFile(const std::string& line) {
  std::string lower = line;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower.find("scanbase30") != std::string::npos || lower.find("twain") != std::string::npos ||
         lower.find("twunk") != std::string::npos;
}

// Splits at LF, dropping a CR before it; the file's last line may lack one.
std::vector<std::string> readLines(std::FILE* file) {
  std::vector<std::string> lines;
  std::string line;
  // An int, so that the byte 0xFF stays distinct from EOF.
  for (int c; (c = std::fgetc(file)) != EOF;) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

void FixInstallLog(const QString& programFolder) {
  const QString logPath = programFolder + "/Install.log";
  const QString tmpPath = programFolder + "/Install.tmp";
  WriteLog("Ensure no scanbase uninstall: ", false, LOG_INFO);
  if (!FileOperations::FileExists(logPath)) {
    WriteLog("file not found!", true, LOG_ERROR);
    return;
  }
  QFile::setPermissions(logPath, QFile::permissions(logPath) | QFileDevice::WriteOwner);
  if (FileOperations::IsReadOnly(logPath)) {
    WriteLog("file is readonly!", true, LOG_ERROR);
    return;
  }
  const QByteArray logName = logPath.toLocal8Bit();
  const QByteArray tmpName = tmpPath.toLocal8Bit();
  std::FILE* in = std::fopen(logName.constData(), "rb");
  if (!in) {
    WriteLog("file not found!", true, LOG_ERROR);
    return;
  }
  const std::vector<std::string> lines = readLines(in);
  std::fclose(in);

  // A link or anything else already at Install.tmp is replaced, never
  // followed: the name is removed first and the file created exclusively.
  ::unlink(tmpName.constData());
  const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0644);
  std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!out) {
    if (fd >= 0) ::close(fd);
    WriteLog("file could not be rewritten!", true, LOG_ERROR);
    return;
  }
  bool written = true;
  for (const std::string& line : lines) {
    if (namesProtectedFile(line)) {
      // Ends the progress line left open above, so the ignored entry starts on its own line.
      WriteLog("", true, LOG_INFO);
      WriteLog(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())) +
                   " was ignored.",
               true, LOG_ERROR);
      continue;
    }
    // After one failed write nothing more is written. Kept lines end in CR LF whatever they had:
    // "a\nb" becomes "a\r\nb\r\n".
    written = written && std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
              std::fputs("\r\n", out) >= 0;
  }
  // The data is forced to disk before the rename, so the new name cannot end up on an incomplete
  // copy.
  written = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0 && written;
  // fclose() stands first so that it runs even when an earlier write has failed.
  written = std::fclose(out) == 0 && written;
  if (!written || std::rename(tmpName.constData(), logName.constData()) != 0) {
    ::unlink(tmpName.constData());
    WriteLog("file could not be rewritten!", true, LOG_ERROR);
    return;
  }
  WriteLog("done!", true, LOG_INFO);
}

void FixInstallLog() { FixInstallLog(FileOperations::GetAppPath()); }

}  // namespace User
