/*
 * Keeps the chosen scanner as two lines of UTF-8 text, the device name and then the display name,
 * written and read in that order.
 */
#include "platform/scanner/default_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace scanner {

QString defaultSourceFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Velmora/Sortavo 5 scanner");
}

ChosenSource readDefaultSource() {
  QFile file(defaultSourceFile());
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Names are short; a longer line is cut rather than read whole.
  ChosenSource out;
  out.deviceName = QString::fromUtf8(file.readLine(1024)).trimmed();
  out.displayName = QString::fromUtf8(file.readLine(1024)).trimmed();
  // The device name alone decides whether there is a choice; a missing display name is made from
  // it, as "[test:0]" from "test:0".
  if (out.deviceName.isEmpty()) return {};
  if (out.displayName.isEmpty()) out.displayName = "[" + out.deviceName + "]";
  return out;
}

bool writeDefaultSource(const ChosenSource& source) {
  const QString path = defaultSourceFile();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Line breaks within a name become spaces, so each name stays on its own line.
  auto oneLine = [](const QString& s) { return s.simplified().toUtf8(); };
  file.write(oneLine(source.deviceName) + '\n' + oneLine(source.displayName) + '\n');
  // The old file is replaced only here, and a failed write is reported here too.
  return file.commit();
}

}  // namespace scanner
