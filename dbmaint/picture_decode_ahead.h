#pragma once
// The thorough check's pictures decoded ahead on every core: the check
// hands in the stored bytes of the documents it will come to, in its
// order, and takes each result when it reaches that document. A result is
// only given for the very bytes the check read itself, so a picture that
// changed (or was read ahead from the wrong place) is decoded again where
// it stands and the check's findings never depend on the reading ahead.
//
// Workers only decode and scale bytes; every database read stays on the
// caller's thread. The destructor drops what is queued and waits for the
// pictures being decoded.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace dbmaint {

class PictureDecodeAhead {
 public:
  struct Result {
    int code = 0;       // as PictureDecode::Decode
    QImage thumbnail;   // the decoded page fitted into the box
  };

  // threads 0: one per core.
  explicit PictureDecodeAhead(QSize thumbnailBox, int threads = 0);
  ~PictureDecodeAhead();
  PictureDecodeAhead(const PictureDecodeAhead&) = delete;
  PictureDecodeAhead& operator=(const PictureDecodeAhead&) = delete;

  // Queues the picture of document id, after those queued before it.
  void Add(std::int32_t id, QByteArray bytes);
  // Pictures queued and not yet taken.
  std::size_t Queued() const;
  // How many pictures the check should keep queued ahead of itself.
  std::size_t Ahead() const { return ahead_; }
  // The result for document id when its picture was queued with exactly
  // these bytes, waiting for its decode; results queued before it are
  // dropped. Nothing when it was not queued or its bytes differ.
  std::optional<Result> Take(std::int32_t id, const QByteArray& bytes);

 private:
  struct Job {
    std::int32_t id = 0;
    QByteArray bytes;
    bool started = false;
    bool done = false;
    std::optional<Result> result;
  };
  void work();
  void decode(Job& job) const;

  const QSize box_;
  std::size_t ahead_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable wake_;   // a job queued, or stopping
  std::condition_variable finished_;  // a job done
  std::deque<std::shared_ptr<Job>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace dbmaint
