#include "platform/imaging/multipage_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>

#include "platform/imaging/image_codec.h"
#include "platform/files/file_names.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"

namespace imaging {
namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The rename that refuses to replace; a file system without it gets a hard
// link and an unlink, which refuse the same way.
bool renameNoReplace(const QString& from, const QString& to) {
  if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(),
                  RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(native(from).constData(), native(to).constData()) != 0) return false;
  ::unlink(native(from).constData());
  return true;
}

// The marks of a hidden partial name after the target's own name.
constexpr char kPartialMark[] = "sortavo-";
constexpr char kPartialEnd[] = ".part";

// This machine in six base-36 digits: a folder shared between machines
// holds partial files of processes whose ids mean nothing here.
QString hostTag() {
  static const QString tag = [] {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    const QByteArray digest = QCryptographicHash::hash(QByteArray(host), QCryptographicHash::Sha1);
    quint64 value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | quint8(digest[i]);
    return QString::number(value % 2176782336ULL, 36).rightJustified(6, QLatin1Char('0'));  // 36^6
  }();
  return tag;
}

bool processRuns(pid_t pid) {
  // EPERM: it runs under another user.
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace

namespace {

// HiddenTempBeside's file, open for writing; -1 (path empty) when none.
int openHiddenBeside(const QString& target, QString& path) {
  const QFileInfo info(target);
  QString name = info.fileName().isEmpty() ? QStringLiteral("export") : info.fileName();
  const QString marks = QStringLiteral(".%1%2-%3-").arg(QLatin1String(kPartialMark)).arg(::getpid()).arg(hostTag());
  // Room for the longest random part and the ending in one name.
  while (name.size() > 1 && native(QLatin1Char('.') + name + marks + QStringLiteral("xxxxxxxx") +
                                   QLatin1String(kPartialEnd))
                                    .size() > NAME_MAX)
    name.chop(name.at(name.size() - 1).isLowSurrogate() && name.size() > 2 ? 2 : 1);
  const QString stem = info.absolutePath() + QStringLiteral("/.") + name + marks;
  // Made with O_EXCL under the process's umask, as any new file: the
  // published file gets the modes a file saved by the user gets.
  for (int attempt = 0; attempt < 64; ++attempt) {
    const QString candidate =
        stem + QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFULL, 36) +
        QLatin1String(kPartialEnd);
    const int fd = ::open(native(candidate).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      path = candidate;
      return fd;
    }
    if (errno != EEXIST) break;
  }
  path.clear();
  return -1;
}

}  // namespace

QString HiddenTempBeside(const QString& target) {
  QString path;
  const int fd = openHiddenBeside(target, path);
  if (fd >= 0) ::close(fd);
  return path;
}

QStringList RemoveDeadPartials(const QString& folder) {
  QStringList removed;
  if (folder.isEmpty()) return removed;
  static const QRegularExpression pattern(
      QStringLiteral("^\\..+\\.%1([1-9][0-9]{0,9})-([0-9a-z]{6})-[0-9a-z]{1,8}%2$")
          .arg(QRegularExpression::escape(QLatin1String(kPartialMark)),
               QRegularExpression::escape(QLatin1String(kPartialEnd))),
      QRegularExpression::DotMatchesEverythingOption);
  const int dirFd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return removed;
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return removed;
  }
  const QString ownHost = hostTag();
  const QString prefix = QDir(folder).absolutePath() + QLatin1Char('/');
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') continue;
    const QString name = QFile::decodeName(entry->d_name);
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch() || m.captured(2) != ownHost) continue;
    bool numeric = false;
    const qlonglong pid = m.captured(1).toLongLong(&numeric);
    if (!numeric || pid != qlonglong(pid_t(pid)) || pid == ::getpid() || processRuns(pid_t(pid))) continue;
    // The entry itself, never what a link leads to.
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (::unlinkat(dirFd, entry->d_name, 0) == 0) removed << prefix + name;
  }
  ::closedir(dir);
  return removed;
}

QString PublishWithoutReplacing(const QString& temp, const QString& target) {
  QString name = target;
  // A name taken meanwhile gives way to the next free one; a few rounds
  // cover a writer racing us, anything else is a real failure.
  for (int attempt = 0; attempt < 8 && !name.isEmpty(); ++attempt) {
    if (renameNoReplace(temp, name)) return name;
    if (errno != EEXIST) break;
    name = files::UniqueFileName(name);
  }
  ::unlink(native(temp).constData());
  return QString();
}

QString WriteHiddenBeside(const QString& target, const QByteArray& bytes, bool flush) {
  QString temp;
  const int fd = openHiddenBeside(target, temp);
  if (fd < 0) return QString();
  bool ok = writeAll(fd, bytes);
  if (ok && flush) {
    ok = ::fsync(fd) == 0;
  } else if (ok) {
    // The disk starts on the bytes now; the flush that waits for them
    // later finds most of them written.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(native(temp).constData());
    return QString();
  }
  return temp;
}

QString WriteNewFile(const QString& target, const QByteArray& bytes) {
  const QString temp = WriteHiddenBeside(target, bytes, true);
  return temp.isEmpty() ? QString() : PublishWithoutReplacing(temp, target);
}

QString SaveNewImage(ImageHolder& image, const QString& target, int format, int bits, int quality,
                     int& result) {
  const QString temp = HiddenTempBeside(target);
  if (temp.isEmpty()) {
    result = kImgErrFileOpen;
    return QString();
  }
  result = image.ImgSave(temp, format, bits, quality, 0);
  if (result > 0) {
    ::unlink(native(temp).constData());
    return QString();
  }
  const QString published = PublishWithoutReplacing(temp, target);
  if (published.isEmpty()) result = kImgErrFileOpen;
  return published;
}

MultipageTiffWriter::~MultipageTiffWriter() { Discard(); }

bool MultipageTiffWriter::Open(bool extendExisting) {
  Discard();
  temp_ = HiddenTempBeside(target_);
  if (temp_.isEmpty()) return false;
  extending_ = extendExisting;
  if (extendExisting) {
    QFile source(target_);
    if (!source.open(QIODevice::ReadOnly)) {
      Discard();
      return false;
    }
    const int fd = ::open(native(temp_).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    bool ok = fd >= 0;
    while (ok && !source.atEnd()) {
      const QByteArray chunk = source.read(1 << 20);
      ok = source.error() == QFile::NoError && writeAll(fd, chunk);
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) {
      Discard();
      return false;
    }
  }
  return true;
}

int MultipageTiffWriter::Append(ImageHolder& image, int format, int bits, int quality) {
  if (temp_.isEmpty()) return kImgErrFileOpen;
  // The first page of a new file replaces the empty reservation; every
  // later page (and every page of an extended file) is appended in place.
  const int append = (pages_ > 0 || extending_) ? 1 : 0;
  storedAt_ = {};
  const int rc = image.ImgSave(temp_, format, bits, quality, append);
  if (rc <= 0) ++pages_;
  return rc;
}

int MultipageTiffWriter::AppendStored(const QByteArray& g4Tiff) {
  if (temp_.isEmpty()) return kImgErrFileOpen;
  const int rc = saveStoredG4Page(g4Tiff, temp_, pages_ > 0 || extending_, storedAt_);
  if (rc <= 0) ++pages_;
  return rc;
}

QString MultipageTiffWriter::Publish() {
  if (temp_.isEmpty()) return QString();
  if (pages_ == 0) {
    Discard();
    return QString();
  }
  const QString published = PublishWithoutReplacing(temp_, target_);
  temp_.clear();
  return published;
}

QString MultipageTiffWriter::PublishReplacing() {
  if (temp_.isEmpty()) return QString();
  if (pages_ == 0) {
    Discard();
    return QString();
  }
  // The temporary file lies beside the name given; a link keeps its place
  // and the file it leads to is replaced beside itself.
  const QFileInfo info(target_);
  QString real = info.isSymLink() ? info.canonicalFilePath() : target_;
  if (real.isEmpty()) real = target_;
  QString temp = temp_;
  if (QFileInfo(real).absolutePath() != QFileInfo(temp_).absolutePath()) {
    temp = HiddenTempBeside(real);
    if (temp.isEmpty() || ::rename(native(temp_).constData(), native(temp).constData()) != 0) {
      if (!temp.isEmpty()) ::unlink(native(temp).constData());
      Discard();
      return QString();
    }
    temp_ = temp;
  }
  if (::rename(native(temp_).constData(), native(real).constData()) != 0) {
    Discard();
    return QString();
  }
  temp_.clear();
  return target_;
}

void MultipageTiffWriter::Discard() {
  if (!temp_.isEmpty()) ::unlink(native(temp_).constData());
  temp_.clear();
  pages_ = 0;
  storedAt_ = {};
}

}  // namespace imaging
