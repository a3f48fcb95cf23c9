#pragma once
// The single-page image files of an import, loaded and encoded ahead on
// worker threads while the import stores the files before them. Each is
// taken exactly as the store would make it on its own thread: the page
// loaded at its own depth, a low-quality fax page doubled in height, the
// image inverted when asked, and its stored form (the file itself where
// it is already that form, else encoded); the store then writes the rows
// in its own order and only the database is touched on its thread.
//
// Workers own their images; the preparation holds at most a few pages
// ahead of the store. The destructor drops what is queued and waits for
// the pages being worked on.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/imaging/image_buffer.h"

namespace database {

struct PreparedPage {
  int loaded = 0;             // the load's answer (0, or the layer's error)
  bool fax = false;           // a low-quality fax page, reformatted
  int reformatted = 0;        // the reformat's answer
  imaging::ImageBuffer image; // the page as it is to be stored
  int format = 0;             // its stored form and depth
  int bits = 0;
  QByteArray stored;          // the stored file; empty when it could not be encoded
};

class ImportPreparation {
 public:
  // files in the order the import stores them; invert as the import's
  // setting says. threads 0: by the cores.
  ImportPreparation(const QStringList& files, bool invert, int threads = 0);
  ~ImportPreparation();
  ImportPreparation(const ImportPreparation&) = delete;
  ImportPreparation& operator=(const ImportPreparation&) = delete;

  bool Inverts() const { return invert_; }
  // The page of the file at path, waiting for it; files queued before it
  // are dropped. Null when the file was not queued (or was passed), or
  // holds more than one page.
  std::shared_ptr<const PreparedPage> Take(const QString& path);

 private:
  struct Job {
    QString path;
    bool started = false;
    bool done = false;
    bool unprepared = false;  // more than one page, or the work failed: the store's own
    std::shared_ptr<PreparedPage> page;
  };
  void work();
  void prepare(Job& job) const;
  void prepareOrThrow(Job& job) const;

  const bool invert_;
  std::size_t ahead_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;      // a job may start, or stopping
  std::condition_variable finished_;  // a job is done
  std::deque<std::shared_ptr<Job>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace database
