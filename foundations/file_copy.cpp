#include "foundations/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cmath>
#include <optional>

#include "foundations/file_operations.h"
#include "platform/ui/message_box.h"

namespace {

constexpr qint64 kBlockSize = 4096;
constexpr qint64 kWholeCopyBuffer = 1 << 20;

// A failure as the user sees it: the error numbers and texts the programs
// show for file errors.
struct CopyError {
  int number;
  const char* description;
};

constexpr CopyError kFileNotFound{53, "File not found"};
constexpr CopyError kDeviceError{57, "Device I/O error"};
constexpr CopyError kDiskFull{61, "Disk full"};
constexpr CopyError kPastEnd{62, "Input past end of file"};
constexpr CopyError kPermissionDenied{70, "Permission denied"};
constexpr CopyError kAccessError{75, "Path/File access error"};
constexpr CopyError kPathNotFound{76, "Path not found"};

CopyError errorFor(int error, bool creating) {
  switch (error) {
    case ENOENT:
      return creating ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EIO:
      return kDeviceError;
    default:
      return kAccessError;
  }
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool somethingAt(const QString& path) {
  struct stat st;
  return !path.isEmpty() && ::lstat(native(path).constData(), &st) == 0;
}

// Both descriptors of a copy, closed when it goes out of scope; the
// destination is removed unless the copy was completed.
class CopyFiles {
 public:
  explicit CopyFiles(QString destination) : destination_(std::move(destination)) {}
  ~CopyFiles() {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    if (out >= 0 && !complete_) ::unlink(native(destination_).constData());
  }
  // Closes the destination; false (errno set) when its last bytes could not
  // be written.
  bool finish() {
    const int fd = out;
    out = -1;
    if (::close(fd) != 0) {
      const int error = errno;
      ::unlink(native(destination_).constData());
      errno = error;
      return false;
    }
    complete_ = true;
    return true;
  }
  int in = -1;
  int out = -1;

 private:
  QString destination_;
  bool complete_ = false;
};

// Reads exactly `size` bytes; a source that ends early is an error.
bool readFully(int fd, char* buffer, qint64 size, CopyError& error) {
  while (size > 0) {
    const ssize_t got = ::read(fd, buffer, static_cast<size_t>(size));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got == 0 ? kPastEnd : errorFor(errno, false);
      return false;
    }
    buffer += got;
    size -= got;
  }
  return true;
}

bool writeFully(int fd, const char* buffer, qint64 size, CopyError& error) {
  while (size > 0) {
    const ssize_t put = ::write(fd, buffer, static_cast<size_t>(size));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put == 0 ? kDiskFull : errorFor(errno, true);
      return false;
    }
    buffer += put;
    size -= put;
  }
  return true;
}

bool fail(const CopyError& error) {
  ui::MsgBox(QString::number(error.number) + " (" + error.description + ")", QMessageBox::NoIcon);
  return false;
}

}  // namespace

bool CFileCopy::Copy(const QString& source, const QString& destination, bool overwrite) {
  // Deleting the destination would delete the source.
  if (FileOperations::SameFile(source, destination)) return fail(kAccessError);
  if (overwrite && somethingAt(destination)) {
    if (::unlink(native(destination).constData()) != 0) return fail(errorFor(errno, false));
  }
  // Hidden files and folders count: nothing existing is written over.
  if (somethingAt(destination)) {
    ui::MsgBox(QStringLiteral("File already exists!"), QMessageBox::Warning, QMessageBox::Ok,
               QStringLiteral("Error..."));
    return false;
  }

  // The copy proper; its files are closed (and an unfinished destination
  // removed) before any box is shown.
  const auto copy = [&]() -> std::optional<CopyError> {
    CopyFiles files(destination);
    // Not blocking on a pipe or device given as the source; only files copy.
    files.in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (files.in < 0) return errorFor(errno, false);
    struct stat st;
    if (::fstat(files.in, &st) != 0) return errorFor(errno, false);
    if (!S_ISREG(st.st_mode)) return kAccessError;
    files.out =
        ::open(native(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (files.out < 0) return errorFor(errno, true);

    const qint64 length = st.st_size;
    CopyError error = kAccessError;
    if (safeCopy_) {
      QByteArray buffer(static_cast<qsizetype>(std::min(length, kWholeCopyBuffer)) + 1, '\0');
      for (qint64 left = length; left > 0;) {
        const qint64 chunk = std::min(left, kWholeCopyBuffer);
        if (!readFully(files.in, buffer.data(), chunk, error) ||
            !writeFully(files.out, buffer.data(), chunk, error)) {
          return error;
        }
        left -= chunk;
      }
    } else {
      char block[kBlockSize];
      const float step = length > 0 ? 100.0f / static_cast<float>(length) * kBlockSize : 0.0f;
      float percent = 0.0f;
      qint16 reported = 0;
      for (qint64 i = 0; i < length / kBlockSize; ++i) {
        QCoreApplication::processEvents();
        if (!readFully(files.in, block, kBlockSize, error) ||
            !writeFully(files.out, block, kBlockSize, error)) {
          return error;
        }
        percent += step;
        const auto rounded = static_cast<qint16>(std::nearbyint(percent));
        if (rounded != reported) {
          reported = rounded;
          emit ProgressChanged(rounded);
        }
      }
      const qint64 rest = length % kBlockSize;
      if (!readFully(files.in, block, rest, error) || !writeFully(files.out, block, rest, error)) {
        return error;
      }
    }
    if (!files.finish()) return errorFor(errno, true);
    return std::nullopt;
  };
  if (const auto error = copy()) return fail(*error);
  emit ProgressChanged(100);
  return true;
}
