/*
 * Works out names, image formats, path checks and the properties text for an export, in functions
 * that keep no state between calls. The two path checks complement each other: LiesInside compares
 * text only, while RealPathInside asks the file system and follows links. Both end in the same
 * folder comparison.
 */
#include "output/export_names.h"

#include <QDir>
#include <QFileInfo>

#include "foundations/document_file_name.h"

namespace output {

QString ExportFileComponent(const QString& name) {
  return FileOperations::DocumentFileName(name, FileOperations::kExportNameRules);
}

QString ReplaceExtension(const QString& basePath, const QString& extension) {
  // Both searches give -1 when nothing is found, so a name with neither keeps its whole text. In
  // "/out.d/Invoice" the dot is at 4 and the slash at 6: the dot belongs to the folder and nothing
  // is cut.
  const qsizetype slash = basePath.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = basePath.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot > slash ? basePath.left(dot) : basePath;
  return stem + extension;
}

ImageFormat ExportImageFormat(int bits) {
  switch (bits) {
    case 24:
    case 16:
    case 12:
    case 8:
      return {QStringLiteral(".jpg"), 10, 2};
    case 1:
      return {QStringLiteral(".tif"), 29, 0};
    default:
      return {QStringLiteral(".tif"), 87, 0};
  }
}

int MultipageFormat(int bits) { return bits == 1 ? 29 : 87; }

namespace {

// "/a/b" inside "/a": the same folder or a folder below it.
bool below(const QString& folder, const QString& path) {
  if (path == folder) return true;
  // The slash keeps "/outside" from matching "/out"; root already ends in one, and "//" would
  // match no cleaned path.
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  return path.startsWith(prefix);
}

bool hasDotComponent(const QString& path) {
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& p : parts)
    if (p == QLatin1String(".") || p == QLatin1String("..")) return true;
  return false;
}

}  // namespace

bool LiesInside(const QString& destination, const QString& path) {
  if (!QDir::isAbsolutePath(destination) || !QDir::isAbsolutePath(path)) return false;
  // Checked before cleanPath, which would fold "/out/x/../a.jpg" into "/out/a.jpg" and hide the
  // dots.
  if (hasDotComponent(path) || path.contains(QChar(0))) return false;
  return below(QDir::cleanPath(destination), QDir::cleanPath(path));
}

bool RealPathInside(const QString& destination, const QString& path) {
  const QString realDestination = QFileInfo(destination).canonicalFilePath();
  if (realDestination.isEmpty()) return false;
  // The nearest part of the path that exists decides: what is not made yet
  // will be made below it.
  QString existing = QDir::cleanPath(path);
  while (!existing.isEmpty() && !QFileInfo(existing).exists() && existing != QLatin1String("/")) {
    // exists() follows links and is false for a dangling one; climbing past it would judge the
    // folder holding the link instead of its target.
    if (QFileInfo(existing).isSymLink()) return false;  // a dangling link
    existing = QFileInfo(existing).absolutePath();
  }
  const QString real = QFileInfo(existing).canonicalFilePath();
  return !real.isEmpty() && below(realDestination, real);
}

QString LabelWithoutColon(const QString& label) {
  return label.endsWith(QLatin1Char(':')) ? label.chopped(1) : label;
}

QByteArray PropertiesFileBytes(const ExportLabels& labels, const ExportProperties& fields,
                               const QString& displayDate) {
  const QString sep = QStringLiteral(": ");
  const QString crlf = QStringLiteral("\r\n");
  QString text;
  text += LabelWithoutColon(labels.name) + sep + fields.name + crlf;
  text += crlf;
  // The date label goes in as it is, without the colon removal; the date itself is displayDate,
  // not fields.date.
  text += labels.date + sep + displayDate + crlf;
  text += crlf;
  for (size_t i = 0; i < 5; ++i)
    text += LabelWithoutColon(labels.words[i]) + sep + fields.words[i] + crlf;
  text += crlf;
  text += LabelWithoutColon(labels.postal) + sep + fields.postal + crlf;
  text += crlf;
  text += LabelWithoutColon(labels.notes) + crlf;
  text += crlf;
  text += fields.notes + crlf;
  return text.toUtf8();
}

}  // namespace output
