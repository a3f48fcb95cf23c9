/*
 * Runs a body on a detached thread, held back by two promises: one brings the thread's kernel id
 * to the caller, the other lets the body start.
 */
#include "resourcelib/worker_thread.h"

#include <unistd.h>

#include <future>
#include <thread>

namespace trov5wui {

bool StartWorker(std::function<void()> body, const std::function<void(long)>& announce) noexcept {
  try {
    std::promise<long> id;
    std::future<long> idKnown = id.get_future();
    std::promise<void> go;
    std::shared_future<void> mayRun = go.get_future().share();
    std::thread worker([id = std::move(id), mayRun, body = std::move(body)]() mutable {
      id.set_value(static_cast<long>(::gettid()));
      mayRun.wait();
      try {
        body();
      } catch (...) {
        // The bodies report their own failures; nothing may end the process.
      }
    });
    worker.detach();
    try {
      announce(idKnown.get());
    } catch (...) {
    }
    // Reached even when announce threw, so a failed announcement does not cost the operation.
    go.set_value();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace trov5wui
