#include "dbmaint/tools.h"

#include <QFile>
#include <QTreeWidget>

#include "dbmaint/companion.h"
#include "dbmaint/globals.h"
#include "platform/dao/ado.h"
#include "platform/files/library_loader.h"

namespace dbmaint::Tools {

void WriteLog(const QString& text) {
  if (g_sLogFileName.isEmpty()) return;
  QFile file(g_sLogFileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  file.write((text + "\r\n").toUtf8());
}

QString LoadResString(int id, const QString& defaultText) {
  LoadedLibrary library(QString::fromLatin1(kCompanionLibrary));
  const auto load = library.function<LoadStringFn>("ResLoadString");
  if (!library.isLoaded() || !load) return defaultText;
  constexpr int kBuffer = 1024;
  char16_t buffer[kBuffer] = {};
  const int count = load(id, buffer, kBuffer);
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
