#pragma once
// The state behind the library's nine exported functions: log, working
// folder, languages, captions, document counts, the progress window, the
// recogniser and the last text. One per process; every function is meant
// for the thread that runs the application's event loop.

#include <QPointer>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ocr/ocr_log.h"
#include "platform/ocr/recogniser.h"

class QWidget;

namespace trovocr {

class ProgressWindow;

class Session {
 public:
  static Session& instance();
  ~Session();

  void setLogFile(const char* path);
  void setWorkingDir(const char* folder);
  int initEngine(std::intptr_t window, const char* initText);
  void setCaption(int which, const char* text);
  int setProgress(int pos, int max, int mode);
  void setLanguages(int primary, int secondary);
  void setDocumentTotal(int total);
  void setDocumentIndex(int index);
  // Status 0: the text is valid; -1: cancelled; 1: not recognised (bad
  // bitmap, no language, not initialised, busy) with an empty text. The
  // text stays valid until the next call.
  const char* processPage(std::intptr_t dib, std::int32_t* status);

  OcrLog& log() { return log_; }
  // Frees the engine (at process exit), a page being read stopped first.
  void endEngine();
  // Tells the engine to cancel the page being read and waits for the
  // page's worker to end. False when called on that worker itself, which
  // then still runs.
  bool stopPageWorker();

 private:
  Session();
  bool onGuiThread() const;
  // Made on first use; it goes with the application object.
  ProgressWindow* window();
  static void deleteWindowWithApplication();
  void refreshDocumentLabel();
  void chooseLanguages();

  OcrLog log_;
  std::string folder_;
  bool initialised_ = false;
  bool busy_ = false;
  QPointer<QWidget> owner_;
  // The window InitEngine was given: found on the interface thread when the
  // engine was started on another.
  std::intptr_t ownerWindow_ = 0;
  QPointer<ProgressWindow> window_;
  std::array<QString, 5> captions_;
  int documentIndex_ = 0;
  int documentTotal_ = 0;
  int primary_ = 1;
  int secondary_ = 0;
  std::string languages_;
  Recogniser recogniser_;
  // The thread reading a page: joined by the page's own call, or by the
  // process's end when that comes while the page is read.
  std::mutex workerMutex_;
  std::thread worker_;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> progress_{0};
  std::string text_;
};

}  // namespace trovocr
