#include "database/import_preparation.h"

#include <algorithm>

#include "database/store_format.h"
#include "foundations/file_operations.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"

namespace database {

ImportPreparation::ImportPreparation(const QStringList& files, bool invert, int threads)
    : invert_(invert) {
  // The store's own thread writes meanwhile; a few workers keep it fed and
  // bound the pages held at once.
  if (threads <= 0) threads = std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 4);
  ahead_ = std::size_t(2 * threads);
  for (const QString& path : files) {
    auto job = std::make_shared<Job>();
    job->path = path;
    jobs_.push_back(std::move(job));
  }
  workers_.reserve(std::size_t(threads));
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ImportPreparation::~ImportPreparation() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::shared_ptr<const PreparedPage> ImportPreparation::Take(const QString& path) {
  std::unique_lock lock(mutex_);
  const auto found = std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& j) { return j->path == path; });
  if (found == jobs_.end()) return nullptr;
  const std::shared_ptr<Job> job = *found;
  jobs_.erase(jobs_.begin(), found + 1);
  // Taking makes room ahead; the job itself is worked on here when no
  // worker came to it yet.
  wake_.notify_all();
  if (!job->started) {
    job->started = true;
    lock.unlock();
    prepare(*job);
    lock.lock();
    job->done = true;
  }
  finished_.wait(lock, [&] { return job->done; });
  if (job->unprepared) return nullptr;
  return job->page;
}

void ImportPreparation::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::shared_ptr<Job> job;
    wake_.wait(lock, [&] {
      if (stopping_) return true;
      const std::size_t window = std::min(ahead_, jobs_.size());
      const auto end = jobs_.begin() + std::ptrdiff_t(window);
      const auto open = std::find_if(jobs_.begin(), end, [](const auto& j) { return !j->started; });
      if (open == end) return false;
      job = *open;
      return true;
    });
    if (stopping_) return;
    job->started = true;
    lock.unlock();
    prepare(*job);
    lock.lock();
    job->done = true;
    finished_.notify_all();
  }
}

// What MainStore::storeImage and DBPicSave2 do to the page, on an image of
// this thread's own.
void ImportPreparation::prepare(Job& job) const {
  try {
    prepareOrThrow(job);
  } catch (...) {
    // Out of memory and the like: the store loads the file itself.
    job.page.reset();
    job.unprepared = true;
  }
}

void ImportPreparation::prepareOrThrow(Job& job) const {
  auto page = std::make_shared<PreparedPage>();
  imaging::ImageHolder holder;
  page->loaded = imaging::kImgErrFileNotFound;
  if (FileOperations::FileExists(job.path)) {
    try {
      page->loaded = holder.ImgLoadFile(job.path, 0, 0, 1);
    } catch (...) {
      page->loaded = imaging::kImgErrFailure;
    }
  }
  if (page->loaded != 0) {
    job.page = std::move(page);
    return;
  }
  // A photo kept unturned for want of memory is left to the store, whose
  // control says so in the log in the import's order.
  if (holder.ImgFilePageCount() > 1 || holder.ImgFileKeptUnturned()) {
    job.unprepared = true;
    return;
  }
  if (FileOperations::GetExtension(job.path).startsWith(QStringLiteral(".tif")) &&
      holder.ImgYResolution() == 98) {
    page->fax = true;
    page->reformatted = holder.ImgResize(holder.ImgWidth(), double(holder.ImgHeight()) * 2, 2);
  }
  if (invert_) holder.ImgInvert();
  const StoreFormat chosen = storeFormatFor(holder.ImgBits(), holder.ImgIsGreyscale());
  page->format = chosen.format;
  page->bits = chosen.bits;
  if (const QByteArray* kept = holder.ImgEncoded(chosen.format, chosen.bits)) {
    page->stored = *kept;
  } else if (holder.ImgSaveMemory(page->stored, chosen.format, chosen.bits, -2) != 0) {
    page->stored.clear();
  }
  page->image = holder.image();
  job.page = std::move(page);
}

}  // namespace database
