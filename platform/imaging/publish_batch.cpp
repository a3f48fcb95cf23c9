/*
 * Runs two groups of hidden files through the same steps: Add fills one, a background syncfs
 * flushes it, and publish gives its files their final names. Advance rotates the groups, while
 * Publish empties both at once. The set of promised names spans both groups, and an entry goes
 * when its file is published, fails or is discarded. Each group owns its open folder descriptors,
 * which discard closes after the flush thread has ended.
 */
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

// Makes spellings of one path compare equal: "a/./b.jpg" and "a//b.jpg" both become "a/b.jpg".
QString key(const QString& path) { return QDir::cleanPath(path); }

}  // namespace

PublishBatch::~PublishBatch() { Discard(); }

// Reserves nothing: only Add records the promise, so a second call before it can answer the same
// name.
QString PublishBatch::FreeName(const QString& target) const {
  return files::UniqueFileName(target,
                               [this](const QString& name) { return promised_.contains(key(name)); });
}

// The folder must exist: it is opened first, and a failure there returns before anything is
// written.
bool PublishBatch::Add(const QString& target, const QByteArray& bytes) {
  const QString folder = QFileInfo(target).absolutePath();
  if (!filling_.folders.contains(folder)) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    filling_.folders.insert(folder, fd);
  }
  const QString temp = WriteHiddenBeside(target, bytes, false);
  if (temp.isEmpty()) return false;
  filling_.waiting.push_back({temp, target});
  filling_.bytes += bytes.size();
  promised_.insert(key(target));
  return true;
}

// Any one limit is enough: 256 files of 1 KB fill a group at 256 KB. Add does not check this, so
// the caller has to ask.
bool PublishBatch::Full() const {
  return filling_.bytes >= kBatchBytes || filling_.waiting.size() >= kBatchFiles ||
         filling_.folders.size() >= kBatchFolders;
}

// The thread gets its own copy of the names and descriptors and never touches the group.
void PublishBatch::startFlush(Group& group) {
  std::vector<std::pair<QString, int>> folders;
  for (auto it = group.folders.cbegin(); it != group.folders.cend(); ++it)
    folders.emplace_back(it.key(), it.value());
  // One flush of each file system the folders lie on; the folders stay
  // open until the group is published.
  group.flushed = std::async(std::launch::async, [folders] {
    QHash<dev_t, bool> devices;
    QHash<QString, bool> ok;
    for (const auto& [folder, fd] : folders) {
      struct stat st {};
      if (::fstat(fd, &st) != 0) {
        ok.insert(folder, false);
        continue;
      }
      // Folders on one device share a single result, so a failed syncfs fails them all.
      if (!devices.contains(st.st_dev)) devices.insert(st.st_dev, ::syncfs(fd) == 0);
      ok.insert(folder, devices.value(st.st_dev));
    }
    return ok;
  });
}

std::vector<PublishBatch::Outcome> PublishBatch::publish(Group& group) {
  std::vector<Outcome> outcomes;
  // A failed write can leave a folder open with no file waiting; such a group still goes on to
  // discard, which closes it.
  if (group.waiting.empty() && group.folders.isEmpty()) return outcomes;
  if (!group.flushed.valid()) startFlush(group);
  const QHash<QString, bool> folderOk = group.flushed.get();
  outcomes.reserve(group.waiting.size());
  QSet<QString> renamedIn;
  for (const Waiting& file : group.waiting) {
    const QString folder = QFileInfo(file.target).absolutePath();
    QString published;
    if (folderOk.value(folder, false)) {
      published = PublishWithoutReplacing(file.temp, file.target);
      if (!published.isEmpty()) renamedIn.insert(folder);
    } else {
      ::unlink(QFile::encodeName(file.temp).constData());
    }
    promised_.remove(key(file.target));
    outcomes.push_back({file.target, published});
  }
  // The new names on the disk too, once per folder.
  for (const QString& folder : renamedIn) ::fsync(group.folders.value(folder));
  // Cleared first, so that discard only closes the folders and does not unlink these files.
  group.waiting.clear();
  discard(group);
  return outcomes;
}

std::vector<PublishBatch::Outcome> PublishBatch::Advance() {
  std::vector<Outcome> outcomes = publish(flushing_);
  // publish has just emptied flushing_, so filling_ starts again as an empty group.
  std::swap(flushing_, filling_);
  if (!flushing_.folders.isEmpty()) startFlush(flushing_);
  return outcomes;
}

std::vector<PublishBatch::Outcome> PublishBatch::Publish() {
  // The older group goes first, which keeps the outcomes in the order of Add.
  std::vector<Outcome> outcomes = publish(flushing_);
  std::vector<Outcome> last = publish(filling_);
  outcomes.insert(outcomes.end(), last.begin(), last.end());
  return outcomes;
}

void PublishBatch::Discard() {
  discard(flushing_);
  discard(filling_);
  promised_.clear();
}

void PublishBatch::discard(Group& group) {
  if (group.flushed.valid()) group.flushed.wait();  // the thread uses the folders
  group.flushed = {};
  for (const Waiting& file : group.waiting) {
    ::unlink(QFile::encodeName(file.temp).constData());
    promised_.remove(key(file.target));
  }
  group.waiting.clear();
  for (const int fd : std::as_const(group.folders)) ::close(fd);
  group.folders.clear();
  group.bytes = 0;
}

}  // namespace imaging
