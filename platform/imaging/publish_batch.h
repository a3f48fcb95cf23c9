#pragma once
// Many new files published together. Each is written under a hidden name
// beside its target with its writing to the disk started at once; a group
// of them then waits for the disk once per file system, in the background
// while the next group is written, and only then do its files take their
// final names in the order they were added (without replacing, a free
// "_001" name when the name was taken meanwhile), each folder flushed once.
// A final name thus only ever holds a whole file that is on the disk, and
// many small files wait for the disk once a group instead of once a file.
// A process killed before its files were published leaves hidden partial
// files only, which RemoveDeadPartials removes. User-interface thread only
// (the wait for the disk runs on a thread of its own).

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <future>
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
  // True when the files added since the last Advance are enough for one
  // wait for the disk.
  bool Full() const;
  bool Empty() const { return filling_.waiting.empty() && flushing_.waiting.empty(); }

  // A file of the batch: the name it was promised and the name it was
  // published under, empty when it could not be (nothing of it is left).
  struct Outcome {
    QString target;
    QString published;
  };
  // Publishes the files whose wait for the disk the last Advance started
  // (waiting for its end), and starts the wait of the files added since.
  std::vector<Outcome> Advance();
  // Publishes every file waiting, in the order added; the batch is empty
  // afterwards.
  std::vector<Outcome> Publish();
  // Removes the files waiting, publishing none.
  void Discard();

 private:
  struct Waiting {
    QString temp, target;
  };
  // Files written and the folders they go into, each folder opened at its
  // first file: a flush of its file system reports the errors of writes
  // made since. `flushed` answers, per folder, whether its flush went well.
  struct Group {
    std::vector<Waiting> waiting;
    QHash<QString, int> folders;
    qint64 bytes = 0;
    std::future<QHash<QString, bool>> flushed;
  };
  static void startFlush(Group& group);
  std::vector<Outcome> publish(Group& group);
  void discard(Group& group);

  Group filling_;   // files added since the last Advance
  Group flushing_;  // files whose wait for the disk runs
  QSet<QString> promised_;
};

}  // namespace imaging
