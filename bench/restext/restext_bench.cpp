// The cost of one text fetch from the resource library, which loads and
// frees the library each time: while the library is not pinned every fetch
// runs its whole start-up and shut-down; once a service export has pinned
// it, a fetch only adds and removes a reference. Both in one run.

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <cstdio>

#include "foundations/library_loader.h"
#include "foundations/resource_texts.h"
#include "platform/dao/dao_error.h"
#include "resourcelib/trov5wui.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFetches = 200;

// Milliseconds for `count` fetches of text 174.
double fetches(int count) {
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    if (Resource::LoadResString(174, "default") != "Sortavo 5") {
      std::fprintf(stderr, "text fetch failed\n");
      return -1;
    }
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool loaded() {
  const QByteArray path = QFile::encodeName(LoadedLibrary::resolve("trov5wui.dll"));
  void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The program holds the database layer for its own work.
  if (dao::errorDescription(dao::err::Reserved).isEmpty()) return 1;

  fetches(5);  // file cache and loader warm
  const double unpinned = fetches(kFetches);
  const bool unloadedBetween = !loaded();

  {
    LoadedLibrary library("trov5wui.dll");
    auto state = library.function<GetThreadStateFn>("GetThreadState");
    if (!state || state() != 0) return 1;
  }
  const double pinned = fetches(kFetches);

  std::printf("library unloaded between unpinned fetches: %s; loaded after pinning: %s\n",
              unloadedBetween ? "yes" : "NO", loaded() ? "yes" : "NO");
  std::printf("%d unpinned fetches: %.1f ms (%.1f us each)\n", kFetches, unpinned,
              1000 * unpinned / kFetches);
  std::printf("%d pinned fetches:   %.1f ms (%.1f us each)\n", kFetches, pinned,
              1000 * pinned / kFetches);
  std::printf("one fetch unpinned / pinned: %.1f\n", unpinned / pinned);
  return 0;
}
