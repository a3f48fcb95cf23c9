#include "dbmaint/tools.h"

#include <unistd.h>

#include <QFile>
#include <QTreeWidget>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "dbmaint/companion.h"
#include "dbmaint/globals.h"
#include "platform/dao/ado.h"
#include "platform/files/library_loader.h"

namespace dbmaint::Tools {
namespace {

// The companion's text `id` into buffer; 0 when the library or the text is
// missing. The library is loaded at the first text and kept: a load runs its
// whole start-up and shut-down, which made every row of a long problem list
// cost one. While it cannot be loaded it is looked for again at each text.
int readText(int id, char16_t* buffer, int capacity) {
  static std::atomic<LoadStringFn> kept{nullptr};
  if (const LoadStringFn load = kept.load()) return load(id, buffer, capacity);
  LoadedLibrary library(QString::fromLatin1(kCompanionLibrary));
  const auto load = library.function<LoadStringFn>("ResLoadString");
  if (!load) return 0;
  library.keepLoaded();
  kept.store(load);
  return load(id, buffer, capacity);
}

}  // namespace

void WriteLog(const QString& text) {
  if (g_sLogFileName.isEmpty()) return;
  QFile file(g_sLogFileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  file.write((text + "\r\n").toUtf8());
}

std::optional<QString> WriteLogDurably(const QStringList& lines) {
  if (g_sLogFileName.isEmpty() || lines.isEmpty()) return std::nullopt;
  QFile file(g_sLogFileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return file.errorString();
  QByteArray bytes;
  for (const QString& line : lines) bytes += (line + "\r\n").toUtf8();
  if (file.write(bytes) != bytes.size() || !file.flush()) return file.errorString();
  // A file system that cannot sync (EINVAL) holds what it was given.
  if (::fsync(file.handle()) == 0 || errno == EINVAL) return std::nullopt;
  return QString::fromLocal8Bit(std::strerror(errno));
}

QString LoadResString(int id, const QString& defaultText) {
  constexpr int kBuffer = 1024;
  char16_t buffer[kBuffer] = {};
  const int count = readText(id, buffer, kBuffer);
  if (count <= 0) return defaultText;
  return QString::fromUtf16(buffer, std::min(count, kBuffer - 1));
}

QString FormatSeconds(std::int32_t seconds) {
  if (seconds < 0) return QStringLiteral("???");
  const std::int32_t hours = seconds / 3600;
  const std::int32_t minutes = (seconds % 3600) / 60;
  const std::int32_t rest = seconds % 60;
  const QString mmss =
      QStringLiteral("%1:%2").arg(minutes, 2, 10, QChar('0')).arg(rest, 2, 10, QChar('0'));
  return hours == 0 ? mmss : QString::number(hours) + ':' + mmss;
}

void CloseRecordset(ado::Recordset& rs) {
  if (rs.state() == ado::ObjectState::Open) rs.close();
}

bool ListViewMultiSelected(const QTreeWidget* list) {
  return list && list->selectedItems().size() > 1;
}

}  // namespace dbmaint::Tools
