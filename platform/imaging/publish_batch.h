#pragma once
// Many new files published together. Each is written under a hidden name
// beside its target with its writing to the disk started at once; Publish
// waits for the disk once per file system for all of them, then gives each
// its final name in the order they were added (without replacing, a free
// "_001" name when the name was taken meanwhile) and flushes each folder
// once. A final name thus only ever holds a whole file that is on the disk,
// and a batch of many small files waits for the disk once instead of once a
// file. A process killed before Publish leaves hidden partial files only,
// which RemoveDeadPartials removes. User-interface thread only.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

namespace imaging {

class PublishBatch {
 public:
  PublishBatch() = default;
  // What was added and not published is removed.
  ~PublishBatch();
  PublishBatch(const PublishBatch&) = delete;
  PublishBatch& operator=(const PublishBatch&) = delete;

  // A free name for a new file at `target` (files::UniqueFileName), a name
  // promised to a file of the batch counting as taken; empty when none.
  QString FreeName(const QString& target) const;
  // Writes the bytes beside `target`, to be published under that name;
  // false, nothing left, when they cannot be written.
  bool Add(const QString& target, const QByteArray& bytes);
  // True when the files waiting are enough for one wait for the disk.
  bool Full() const;
  bool Empty() const { return waiting_.empty(); }

  // A file of the batch: the name it was promised and the name it was
  // published under, empty when it could not be (nothing of it is left).
  struct Outcome {
    QString target;
    QString published;
  };
  // Publishes the files waiting, in the order added; the batch is empty
  // afterwards.
  std::vector<Outcome> Publish();
  // Removes the files waiting, publishing none.
  void Discard();

 private:
  struct Waiting {
    QString temp, target;
  };
  // The folder a file goes into, opened at its first file: a flush of its
  // file system reports the errors of writes made since.
  int folderFd(const QString& folder);
  void closeFolders();

  std::vector<Waiting> waiting_;
  QSet<QString> promised_;
  QHash<QString, int> folders_;
  qint64 bytes_ = 0;
};

}  // namespace imaging
