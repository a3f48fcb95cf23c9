#include "capture/ocr_engine_start.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

#include "capture/ocr_languages.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "platform/ocr/ocr_wrapper.h"
#include "foundations/program_state/program_globals.h"

bool g_bOcrInitialised = false;
bool g_bOcrAvailable = false;

namespace capture {

namespace {

// What the worker's call into the library gave.
struct StartAnswer {
  bool ready = false;
  std::optional<trovocr3::BindError> bindError;
};

struct PendingStart {
  std::future<StartAnswer> answer;
  int number = 0;  // which start: a late notice of an earlier one is ignored
  QPointer<QObject> context;
  bool hasContext = false;
  std::function<void(bool)> ready;
  QPointer<QTimer> watch;  // looks for the answer on the interface thread
};

// Only touched on the interface thread.
std::optional<PendingStart>& pending() {
  static std::optional<PendingStart> start;
  return start;
}

StartAnswer startInLibrary(std::intptr_t mainWindow, const QString& logFile,
                           const QString& folder, const QString& initText) {
  StartAnswer answer;
  try {
    trovocr3::SetLogFile(logFile);
    trovocr3::SetWorkingDir(folder);
    answer.ready = trovocr3::InitEngine(mainWindow, initText) != 0;
  } catch (const trovocr3::BindError& e) {
    answer.bindError = e;
  }
  return answer;
}

bool bindFailed(const trovocr3::BindError& e) {
  User::WriteLog(QString::fromUtf8(e.what()) + QStringLiteral(" (") +
                     QString::number(e.number()) + QLatin1Char(')'),
                 true, LOG_ERROR);
  User::WriteLog(QStringLiteral("OCR: Add-on is not installed. (trovocr.dll) is missing, "
                                "invalid or unregistered)"),
                 true, LOG_ERROR);
  g_bOcrInitialised = false;
  g_bOcrAvailable = false;
  return false;
}

bool applyAnswer(const StartAnswer& answer) {
  if (answer.bindError) return bindFailed(*answer.bindError);
  try {
    g_bOcrInitialised = true;
    g_bOcrAvailable = answer.ready;
    if (answer.ready) {
      User::WriteLog(QStringLiteral("OCR: Engine initialised [3]"), true, LOG_INFO);
      trovocr3::OcrSetCaption(1, Lanuage::GetText(1141, QStringLiteral("Text recognition...")));
      trovocr3::OcrSetCaption(4, Lanuage::GetText(1054, QStringLiteral("Cancel")));
      return true;
    }
    g_bOcrInitialised = false;
    User::WriteLog(QStringLiteral("OCR: Engine could not be initialised [1]"), true, LOG_ERROR);
    return false;
  } catch (const trovocr3::BindError& e) {
    return bindFailed(e);
  }
}

// Waits until the start under way, if any, has answered.
void waitForTheWorker() {
  if (pending() && pending()->answer.valid()) pending()->answer.wait();
}

// An exit() on the interface thread (Qt's X connection calls it when the
// display goes, EndProgram too) destroys that thread's thread_local objects
// before it runs any exit handler or destroys any static object. This one
// waits there for the worker: what the worker uses (the library's session,
// the engine's own caches) was made on the worker itself, after any exit
// handler registered here, and would otherwise go while it still runs.
struct WaitAtThreadEnd {
  WaitAtThreadEnd() = default;
  WaitAtThreadEnd(const WaitAtThreadEnd&) = delete;
  WaitAtThreadEnd& operator=(const WaitAtThreadEnd&) = delete;
  ~WaitAtThreadEnd() { waitForTheWorker(); }
};

// Applies the answer of the start under way, once; waits for it first.
void finishStart(int number) {
  std::optional<PendingStart>& start = pending();
  if (!start || (number != 0 && start->number != number)) return;
  PendingStart taken = std::move(*start);
  start.reset();
  if (taken.watch) taken.watch->deleteLater();
  const bool ready = applyAnswer(taken.answer.get());
  if (taken.ready && (!taken.hasContext || taken.context)) taken.ready(ready);
}

}  // namespace

void startOcrEngine(std::intptr_t mainWindow, QObject* context, std::function<void(bool)> ready,
                    const QString& initText) {
  if (pending()) return;
  // A program that ends while the engine still starts waits for the worker
  // before the process exits: the engine's own caches are destroyed at exit
  // and must not go while the worker still fills them. The application
  // object's end comes before exit; an exit() on this thread waits first
  // thing; an exit handler is the fallback for an exit() elsewhere.
  static const bool waitAtEnd = [] {
    if (QCoreApplication::instance()) qAddPostRoutine(&waitForTheWorker);
    std::atexit(&waitForTheWorker);
    return true;
  }();
  (void)waitAtEnd;
  static thread_local WaitAtThreadEnd waitAtThreadEnd;
  static int starts = 0;
  PendingStart start;
  start.number = ++starts;
  const int number = start.number;
  start.context = context;
  start.hasContext = context != nullptr;
  start.ready = std::move(ready);
  // Read on this thread: the worker touches no program state.
  const QString logFile = g_nLogLevel >= 2 ? g_sLogFile : QString();
  const QString folder = ocrLanguageFolder();
  start.answer = std::async(std::launch::async, [=] {
    return startInLibrary(mainWindow, logFile, folder, initText);
  });
  // The interface thread applies the answer when it has come, unless
  // something waited for it first. The watch lives on this thread and goes
  // with the application: the worker never touches either.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    auto* watch = new QTimer(app);
    watch->setInterval(20);
    QObject::connect(watch, &QTimer::timeout, watch, [number] {
      try {
        std::optional<PendingStart>& now = pending();
        if (now && now->number == number &&
            now->answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
          finishStart(number);
        }
      } catch (const std::exception& e) {
        User::WriteLog(QStringLiteral("OCR: ") + QString::fromUtf8(e.what()), true, LOG_ERROR);
      }
    });
    watch->start();
    start.watch = watch;
  }
  pending() = std::move(start);
}

bool ocrEngineStarting() { return pending().has_value(); }

void waitForOcrEngine() {
  if (!pending()) return;
  const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  if (gui) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  pending()->answer.wait();
  if (gui) QGuiApplication::restoreOverrideCursor();
  finishStart(0);
}

bool initialiseOcrEngine(std::intptr_t mainWindow, const QString& initText) {
  bool answer = false;
  waitForOcrEngine();
  startOcrEngine(mainWindow, nullptr, [&answer](bool ready) { answer = ready; }, initText);
  waitForOcrEngine();
  return answer;
}

}  // namespace capture
