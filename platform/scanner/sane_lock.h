#pragma once
// Inside the scanner layer: SANE is not thread-safe, and a page may be read
// on a worker thread while the user-interface thread lists devices. Every
// call into SANE holds this lock (a caller then waits for the page).

#include <mutex>

namespace scanner {
std::recursive_mutex& saneLock();
}
