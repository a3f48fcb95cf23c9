#pragma once
// The library's worker threads: each runs one operation and ends by itself.

#include <functional>

namespace trov5wui {

// Starts body on a new thread. announce runs first, on the caller's thread,
// with the new thread's kernel thread id; body starts only after announce has
// returned, so a line that announce writes always comes before the worker's
// own. False when no thread could be made (body is then never run).
bool StartWorker(std::function<void()> body, const std::function<void(long)>& announce) noexcept;

}  // namespace trov5wui
