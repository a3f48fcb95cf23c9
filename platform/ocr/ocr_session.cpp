#include "platform/ocr/ocr_session.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/ocr/dib_reader.h"
#include "platform/ocr/progress_window.h"
#include "platform/ocr/tess_languages.h"

namespace trovocr {

Session& Session::instance() {
  static Session session;
  return session;
}

namespace {
// The engine keeps caches of its own that go at process exit; ending it
// first keeps them from reporting its models as leaked.
void endEngineAtExit() { Session::instance().endEngine(); }

// An exit() on the interface thread (Qt's X connection calls it when the
// display goes, inside the page's event loop) destroys that thread's
// thread_local objects before it runs any exit handler or destroys any
// static object. This one stops the page's worker there, so nothing the
// worker uses (the session, the engine and the engine's own statics) goes
// while it runs, whenever those were made.
struct StopPageAtThreadEnd {
  StopPageAtThreadEnd() = default;
  StopPageAtThreadEnd(const StopPageAtThreadEnd&) = delete;
  StopPageAtThreadEnd& operator=(const StopPageAtThreadEnd&) = delete;
  ~StopPageAtThreadEnd() { Session::instance().stopPageWorker(); }
};
}  // namespace

void Session::endEngine() {
  // The page's own call may never come back to clear busy_ (an exit()
  // inside its event loop); its worker is what must be gone.
  if (stopPageWorker()) recogniser_.unload();
}

bool Session::stopPageWorker() {
  std::lock_guard lock(workerMutex_);
  if (!worker_.joinable()) return true;
  if (worker_.get_id() == std::this_thread::get_id()) return false;
  // Tesseract's monitor polls the flag between words, so this takes a
  // word's time once layout analysis is done.
  cancelled_ = true;
  worker_.join();
  return true;
}

Session::Session() {
  captions_[1] = QStringLiteral("Text recognition");
  captions_[2] = QStringLiteral("Recognition:");
  captions_[3] = QStringLiteral("Document %d / %d");
  captions_[4] = QStringLiteral("Cancel");
}

// The progress window is never destroyed with the statics: they also go at
// an exit() while the application object is up (Qt's X connection calls it
// when the display goes), after some of Qt's own globals, and a window
// destroyed then crashes. It goes when the application object goes; an
// exit() before that leaves it to the process's end.
Session::~Session() {
  // Joined long before, unless the exit() came on the page's worker itself,
  // which never returns to the page.
  if (worker_.joinable()) worker_.detach();
}

void Session::deleteWindowWithApplication() { delete instance().window_.data(); }

bool Session::onGuiThread() const {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

ProgressWindow* Session::window() {
  if (!onGuiThread()) return nullptr;
  if (!window_) {
    window_ = new ProgressWindow;
    qAddPostRoutine(&Session::deleteWindowWithApplication);
    window_->setTitle(captions_[1]);
    window_->setRecognitionLabel(captions_[2]);
    window_->setCancelText(captions_[4]);
    QObject::connect(window_.data(), &ProgressWindow::cancelClicked, [this] { cancelled_ = true; });
    refreshDocumentLabel();
  }
  return window_.data();
}

void Session::refreshDocumentLabel() {
  if (!window_) return;
  // The caption may hold two %d: index and total. Filled by hand, never as a
  // format string.
  QString text = captions_[3];
  for (const int value : {documentIndex_, documentTotal_}) {
    const auto at = text.indexOf(QLatin1String("%d"));
    if (at < 0) break;
    text.replace(at, 2, QString::number(value));
  }
  window_->setDocumentLabel(text);
}

void Session::setLogFile(const char* path) { log_.setFile(path ? path : ""); }

void Session::setWorkingDir(const char* folder) {
  folder_ = folder ? folder : "";
  if (initialised_) chooseLanguages();
}

void Session::chooseLanguages() {
  const LanguageChoice choice = trovocr::chooseLanguages(folder_, primary_, secondary_);
  for (const auto& note : choice.notes) log_.line(note);
  languages_ = choice.langs;
}

int Session::initEngine(std::intptr_t window, const char* initText) {
  if (busy_) {
    log_.line("InitEngine refused while a page is being recognised");
    return 0;
  }
  ownerWindow_ = window;
  if (onGuiThread()) owner_ = QWidget::find(static_cast<WId>(window));
  initialised_ = false;
  if (!anyLanguagePresent(folder_)) {
    log_.line("no language file in '" + folder_ + "'");
    return 0;
  }
  chooseLanguages();
  if (!recogniser_.load(folder_, languages_)) {
    log_.line("languages '" + languages_ + "' could not be loaded from '" + folder_ + "'");
    return 0;
  }
  static const bool atExit = std::atexit(&endEngineAtExit) == 0;
  (void)atExit;
  initialised_ = true;
  log_.line("ready (" + languages_ + ")" +
            (initText && *initText ? std::string(" ") + initText : ""));
  return 1;
}

void Session::setCaption(int which, const char* text) {
  if (which < 1 || which > 4) return;
  captions_[which] = QString::fromUtf8(text ? text : "");
  if (!window_) return;
  switch (which) {
    case 1:
      window_->setTitle(captions_[1]);
      break;
    case 2:
      window_->setRecognitionLabel(captions_[2]);
      break;
    case 3:
      refreshDocumentLabel();
      break;
    case 4:
      window_->setCancelText(captions_[4]);
      break;
  }
}

int Session::setProgress(int pos, int max, int mode) {
  switch (mode) {
    case 1:
    case 4:
      cancelled_ = false;
      if (ProgressWindow* w = window()) {
        refreshDocumentLabel();
        if (!owner_ && ownerWindow_ != 0) owner_ = QWidget::find(static_cast<WId>(ownerWindow_));
        w->open(owner_, mode == 4);
      }
      return 1;
    case 2:
      if (window_) window_->setDocumentProgress(pos, max);
      return cancelled_ ? 0 : 1;
    case 3:
      cancelled_ = false;
      if (window_) window_->hide();
      return 1;
    default:
      return 1;
  }
}

void Session::setLanguages(int primary, int secondary) {
  if (primary == primary_ && secondary == secondary_) return;
  primary_ = primary;
  secondary_ = secondary;
  if (initialised_) chooseLanguages();
}

void Session::setDocumentTotal(int total) {
  documentTotal_ = total;
  refreshDocumentLabel();
}

void Session::setDocumentIndex(int index) {
  documentIndex_ = index;
  refreshDocumentLabel();
  if (window_ && documentTotal_ > 0) window_->setDocumentProgress(index, documentTotal_);
}

const char* Session::processPage(std::intptr_t dib, std::int32_t* status) {
  std::int32_t result = 1;
  if (busy_) {
    // The page being read owns the text until it is done.
    log_.line("ProcessPageMem2 refused while a page is being recognised");
    if (status != nullptr) *status = 1;
    return "";
  }
  text_.clear();
  if (!initialised_) {
    log_.line("ProcessPageMem2 before the engine was initialised");
  } else if (languages_.empty()) {
    log_.line("no language to recognise with");
  } else if (cancelled_) {
    result = -1;
  } else {
    PageImage page = readPackedDib(dib);
    if (!page.pix) {
      log_.line("bitmap refused: " + page.error);
    } else {
      busy_ = true;
      progress_ = 0;
      if (window_) window_->setRecognitionProgress(0);
      Recogniser::Outcome outcome = Recogniser::Outcome::Failed;
      const std::string folder = folder_;
      const std::string langs = languages_;
      bool loadFailed = false;
      std::string read;
      if (!recogniser_.loaded(folder, langs)) log_.line("loading languages " + langs);
      std::atomic<bool> done{false};
      const bool gui = onGuiThread();
      std::unique_ptr<QEventLoop> loop = gui ? std::make_unique<QEventLoop>() : nullptr;
      std::unique_lock workerLock(workerMutex_);
      worker_ = std::thread([&] {
        if (!recogniser_.load(folder, langs)) {
          loadFailed = true;
        } else {
          outcome = recogniser_.recognise(page.pix.get(), page.dpi, cancelled_, progress_, read);
        }
        done = true;
        if (loop) {
          QEventLoop* target = loop.get();
          QMetaObject::invokeMethod(
              target, [target] { target->quit(); }, Qt::QueuedConnection);
        }
      });
      workerLock.unlock();
      if (loop) {
        // Made on the thread whose exit() can come inside the loop below.
        static thread_local StopPageAtThreadEnd stopAtThreadEnd;
        // The caller's windows, the progress window's cancel button above
        // all, keep working while the page is read.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [this] {
          if (window_) window_->setRecognitionProgress(progress_);
        });
        ticker.start(100);
        while (!done) loop->exec();
      }
      workerLock.lock();
      if (worker_.joinable()) worker_.join();  // else a process end joined it
      workerLock.unlock();
      busy_ = false;
      if (window_) window_->setRecognitionProgress(100);
      if (loadFailed) {
        log_.line("languages '" + langs + "' could not be loaded");
      } else if (outcome == Recogniser::Outcome::Cancelled) {
        result = -1;
        text_.clear();
        log_.line("recognition cancelled at " + std::to_string(progress_.load()) + "%");
      } else if (outcome == Recogniser::Outcome::Text) {
        result = 0;
        text_ = std::move(read);
      } else {
        text_.clear();
        log_.line("page not recognised");
      }
    }
  }
  if (status != nullptr) *status = result;
  return text_.c_str();
}

}  // namespace trovocr
