#pragma once
// Puts a file back as it was when the object was made: its bytes, or its
// absence. For the files a test changes that a later test of the same
// process would read: the program's settings, the registration store, the
// desktop's default applications.
//
//   testsupport::RestoredFile settings(testsupport::programSettingsFile(),
//                                      testsupport::RestoredFile::During::Absent);

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace testsupport {

class RestoredFile {
 public:
  // Absent: the file is also removed now, so that the test starts without it.
  enum class During { AsItIs, Absent };

  explicit RestoredFile(QString path, During during = During::AsItIs);
  ~RestoredFile();
  RestoredFile(const RestoredFile&) = delete;
  RestoredFile& operator=(const RestoredFile&) = delete;

 private:
  QString path_;
  std::optional<QByteArray> bytes_;  // nothing: there was no file
  QDateTime modified_;
};

}  // namespace testsupport
