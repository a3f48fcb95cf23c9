#include "testsupport/restored_file.h"

#include <QFile>
#include <QFileInfo>

namespace testsupport {
namespace {

std::optional<QByteArray> contents(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

}  // namespace

RestoredFile::RestoredFile(QString path, During during)
    : path_(std::move(path)), bytes_(contents(path_)), modified_(QFileInfo(path_).lastModified()) {
  if (during == During::Absent) QFile::remove(path_);
}

RestoredFile::~RestoredFile() {
  if (contents(path_) == bytes_) return;
  if (!bytes_) {
    QFile::remove(path_);
    return;
  }
  QFile file(path_);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  file.write(*bytes_);
  file.flush();
  // QSettings keeps a file's values in the process and reads the file again
  // only when its size or modification time differ from the version it
  // read last: with its old time back, the file differs in time from any
  // version the test wrote, even one of the same size.
  file.setFileTime(modified_, QFileDevice::FileModificationTime);
}

}  // namespace testsupport
