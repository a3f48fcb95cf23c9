#include "dbmaint/picture_decode_ahead.h"

#include <algorithm>

#include "dbmaint/picture_decode.h"

namespace dbmaint {

PictureDecodeAhead::PictureDecodeAhead(QSize thumbnailBox, int threads) : box_(thumbnailBox) {
  if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
  // Enough to keep every worker busy while the check reads on, few enough
  // that the decoded pages held stay small.
  ahead_ = std::size_t(std::max(8, 4 * threads));
  workers_.reserve(std::size_t(threads));
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

PictureDecodeAhead::~PictureDecodeAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void PictureDecodeAhead::Add(std::int32_t id, QByteArray bytes) {
  auto job = std::make_shared<Job>();
  job->id = id;
  job->bytes = std::move(bytes);
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

std::size_t PictureDecodeAhead::Queued() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

std::optional<PictureDecodeAhead::Result> PictureDecodeAhead::Take(std::int32_t id,
                                                                  const QByteArray& bytes) {
  std::unique_lock lock(mutex_);
  while (!jobs_.empty() && jobs_.front()->id != id) jobs_.pop_front();
  if (jobs_.empty()) return std::nullopt;
  const std::shared_ptr<Job> job = jobs_.front();
  jobs_.pop_front();
  if (job->bytes != bytes) return std::nullopt;
  // Taken off the queue, a picture no worker came to yet is decoded here.
  if (!job->started) {
    job->started = true;
    lock.unlock();
    decode(*job);
    lock.lock();
    job->done = true;
  }
  finished_.wait(lock, [&] { return job->done; });
  return std::move(job->result);  // nothing when the decode failed here
}

void PictureDecodeAhead::decode(Job& job) const {
  try {
    Result result;
    QImage shown;
    result.code = PictureDecode::Decode(job.bytes, &shown);
    if (result.code == 0) result.thumbnail = PictureDecode::Thumbnail(shown, box_);
    job.result = std::move(result);
  } catch (...) {
    // Out of memory and the like: left to the check, as if never queued.
    job.result.reset();
  }
}

void PictureDecodeAhead::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::shared_ptr<Job> job;
    wake_.wait(lock, [&] {
      if (stopping_) return true;
      const auto open = std::find_if(jobs_.begin(), jobs_.end(), [](const auto& j) { return !j->started; });
      if (open == jobs_.end()) return false;
      job = *open;
      return true;
    });
    if (stopping_) return;
    job->started = true;
    lock.unlock();
    decode(*job);
    lock.lock();
    job->done = true;
    finished_.notify_all();
  }
}

}  // namespace dbmaint
