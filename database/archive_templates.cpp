/*
 * Hands out the two template files built into the program and writes them to disk as new
 * databases. writeTemplate checks the target, creates the file, writes the bytes that
 * templateBytes returns and removes the file again if that fails; these failures leave as a
 * TemplateWriteError with its number.
 */
#include "database/archive_templates.h"

#include <QFile>
#include <QFileInfo>

namespace archive {
namespace generated {
extern const unsigned char kFoldersTemplate[];
extern const unsigned long long kFoldersTemplateSize;
extern const unsigned char kPicturesTemplate[];
extern const unsigned long long kPicturesTemplateSize;
}  // namespace generated

QByteArray templateBytes(Template which) {
  using namespace generated;
  if (which == Template::Folders) {
    // The array is wrapped, not copied, which works because the template data lives as long as the
    // program.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(kFoldersTemplate),
                                   qsizetype(kFoldersTemplateSize));
  }
  return QByteArray::fromRawData(reinterpret_cast<const char*>(kPicturesTemplate),
                                 qsizetype(kPicturesTemplateSize));
}

TemplateWriteError::TemplateWriteError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number) {}

void writeTemplate(Template which, const QString& path) {
  if (QFileInfo::exists(path)) throw TemplateWriteError(58, QStringLiteral("File already exists"));
  if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
    throw TemplateWriteError(76, QStringLiteral("Path not found"));
  }
  QFile file(path);
  // NewOnly refuses a file that appeared after the check above, so it is not truncated.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    throw TemplateWriteError(file.exists() ? 58 : 75, QStringLiteral("Path/File access error"));
  }
  const QByteArray bytes = templateBytes(which);
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  // Read before close(), which clears the error when it succeeds.
  const bool full = file.error() == QFileDevice::ResourceError;
  file.close();
  if (!written || file.error() != QFileDevice::NoError) {
    QFile::remove(path);
    throw full ? TemplateWriteError(61, QStringLiteral("Disk full"))
               : TemplateWriteError(75, QStringLiteral("Path/File access error"));
  }
}

}  // namespace archive
