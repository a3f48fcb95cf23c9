/*
 * Locates the settings dialog's help file under the program folder and parses it into a hash from
 * context id to text.
 */
#include "shell/settings/settings_help.h"

#include <QFile>

#include "foundations/file_operations.h"

QString g_sAppHelpFile;

namespace settings {

QString settingsHelpFile() {
  return FileOperations::GetAppPath() + QStringLiteral("/Help/trovcfg.hlp");
}

QHash<int, QString> readHelpTexts(const QString& path) {
  constexpr qint64 kMaxBytes = 1 << 20;
  QHash<int, QString> texts;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) return texts;
  const QString all = QString::fromUtf8(file.read(kMaxBytes));
  for (QString line : all.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    // Passes over lines without a tab (-1) and lines with nothing before it (0).
    if (tab <= 0) continue;
    bool ok = false;
    const int id = line.left(tab).trimmed().toInt(&ok);
    // A repeated id keeps its last text; further tabs stay part of the text.
    if (ok) texts.insert(id, line.mid(tab + 1));
  }
  return texts;
}

}  // namespace settings
