/*
 * Runs a compaction or repair on a worker thread and turns its outcome, exceptions included, into
 * one number in a shared atomic. Both entry points hand a closure to startOperation, which sets
 * the state to -1 and starts the thread; the worker logs its result and then stores the final
 * state. Both operations share that one state, so a caller waits for it to leave -1 before
 * starting another.
 */
#include "resourcelib/database_worker.h"

#include <QString>
#include <atomic>
#include <functional>
#include <new>
#include <string>

#include "platform/dao/dao_error.h"
#include "platform/dao/maintenance.h"
#include "resourcelib/library_log.h"
#include "resourcelib/worker_thread.h"

namespace trov5wui {
namespace {

std::atomic<int> g_nThreadState{0};

constexpr int kUnforeseen = dao::err::Reserved;
constexpr int kNoThread = dao::err::ResourceExceeded;

// Lets no exception out into the thread and keeps the database layer's own number where there is
// one.
int runOperation(const std::function<void()>& operation) {
  try {
    operation();
    return 0;
  } catch (const dao::DaoError& e) {
    return e.number();
  } catch (const std::bad_alloc&) {
    return kNoThread;
  } catch (...) {
    return kUnforeseen;
  }
}

void startOperation(const char* action, std::function<void()> operation) {
  // Set before the thread exists; set later, it could overwrite the result of a worker that had
  // already finished.
  g_nThreadState.store(-1);
  const std::string name = action;
  auto body = [name, operation = std::move(operation)] {
    const int state = runOperation(operation);
    // The last line goes out before the state: a caller that saw the state
    // finds both lines in the file.
    AppendLog(name + ": Done executing thread return value = " + std::to_string(state) + "\n");
    g_nThreadState.store(state);
  };
  auto announce = [&name](long id) {
    AppendLog(name + ": Executing thread " + std::to_string(id) + "\n");
  };
  if (!StartWorker(std::move(body), announce)) {
    AppendLog(name + ": Unable to start thread return value = " + std::to_string(kNoThread) + "\n");
    g_nThreadState.store(kNoThread);
  }
}

}  // namespace

int ThreadState() { return g_nThreadState.load(); }

void StartCompact(std::string source, std::string destination, std::string connect) {
  try {
    startOperation("Compact", [source = QString::fromUtf8(source),
                               destination = QString::fromUtf8(destination),
                               connect = QString::fromUtf8(connect)] {
      dao::compactDatabase(source, destination, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"),
                           32, connect);
    });
  } catch (...) {
    // Copying strings or building the closure can fail before a thread starts; the state must
    // still become final, or a polling caller would wait forever.
    g_nThreadState.store(kNoThread);
  }
}

void StartRepair(std::string path) {
  try {
    startOperation("Repair", [path = QString::fromUtf8(path)] { dao::repairDatabase(path); });
  } catch (...) {
    g_nThreadState.store(kNoThread);
  }
}

}  // namespace trov5wui
