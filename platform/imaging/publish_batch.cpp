#include "platform/imaging/publish_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/files/file_names.h"
#include "platform/imaging/multipage_writer.h"

namespace imaging {
namespace {

// Enough for one wait for the disk that stays short on a slow one, so that
// the files appear and Cancel is answered batch by batch.
constexpr qint64 kBatchBytes = qint64(64) << 20;
constexpr std::size_t kBatchFiles = 256;
// Each folder of the batch is held open until it is published.
constexpr qsizetype kBatchFolders = 32;

QString key(const QString& path) { return QDir::cleanPath(path); }

}  // namespace

PublishBatch::~PublishBatch() { Discard(); }

QString PublishBatch::FreeName(const QString& target) const {
  return files::UniqueFileName(target,
                               [this](const QString& name) { return promised_.contains(key(name)); });
}

bool PublishBatch::Add(const QString& target, const QByteArray& bytes) {
  if (folderFd(QFileInfo(target).absolutePath()) < 0) return false;
  const QString temp = WriteHiddenBeside(target, bytes, false);
  if (temp.isEmpty()) return false;
  waiting_.push_back({temp, target});
  promised_.insert(key(target));
  bytes_ += bytes.size();
  return true;
}

bool PublishBatch::Full() const {
  return bytes_ >= kBatchBytes || waiting_.size() >= kBatchFiles ||
         folders_.size() >= kBatchFolders;
}

int PublishBatch::folderFd(const QString& folder) {
  if (const auto it = folders_.constFind(folder); it != folders_.cend()) return *it;
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) folders_.insert(folder, fd);
  return fd;
}

std::vector<PublishBatch::Outcome> PublishBatch::Publish() {
  // One flush of each file system the folders lie on, through a folder
  // opened before its files were written: it fails when any write since
  // did not reach the disk.
  QHash<dev_t, bool> flushed;
  QHash<QString, bool> folderOk;
  for (auto it = folders_.cbegin(); it != folders_.cend(); ++it) {
    struct stat st {};
    if (::fstat(it.value(), &st) != 0) {
      folderOk.insert(it.key(), false);
      continue;
    }
    if (!flushed.contains(st.st_dev)) flushed.insert(st.st_dev, ::syncfs(it.value()) == 0);
    folderOk.insert(it.key(), flushed.value(st.st_dev));
  }
  std::vector<Outcome> outcomes;
  outcomes.reserve(waiting_.size());
  QSet<QString> renamedIn;
  for (const Waiting& file : waiting_) {
    const QString folder = QFileInfo(file.target).absolutePath();
    QString published;
    if (folderOk.value(folder, false)) {
      published = PublishWithoutReplacing(file.temp, file.target);
      if (!published.isEmpty()) renamedIn.insert(folder);
    } else {
      ::unlink(QFile::encodeName(file.temp).constData());
    }
    outcomes.push_back({file.target, published});
  }
  // The new names on the disk too, once per folder.
  for (const QString& folder : renamedIn) ::fsync(folders_.value(folder));
  waiting_.clear();
  closeFolders();
  return outcomes;
}

void PublishBatch::Discard() {
  for (const Waiting& file : waiting_) ::unlink(QFile::encodeName(file.temp).constData());
  waiting_.clear();
  closeFolders();
}

void PublishBatch::closeFolders() {
  for (const int fd : std::as_const(folders_)) ::close(fd);
  folders_.clear();
  promised_.clear();
  bytes_ = 0;
}

}  // namespace imaging
