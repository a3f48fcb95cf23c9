// The cost of the first fetch of each user-interface text (the start-up
// fetches nearly two hundred, each once): the text service against loading
// and freeing the resource library for every text, the texts' own way
// without the service's kept library. Both in one run, each over texts not
// fetched before.

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_smoke.h"
#include "foundations/resource_texts.h"
#include "platform/dao/dao_error.h"
#include "platform/files/library_loader.h"
#include "resourcelib/trov5wui.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kTexts = bench::size(150, 20);

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Text numbers the library holds, `count` of them from `first` on.
std::vector<int> textNumbers(int first, int count) {
  std::vector<int> numbers;
  LoadedLibrary library("trov5wui.dll");
  auto loadString = library.function<Trov5wuiLoadStringFn>("ResLoadString");
  if (!loadString) return numbers;
  char16_t buffer[Resource::kMaxTextLength + 1];
  for (int n = first; n < first + 20000 && int(numbers.size()) < count; ++n)
    if (loadString(n, buffer, Resource::kMaxTextLength + 1) > 0) numbers.push_back(n);
  return numbers;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The program holds the database layer for its own work.
  if (dao::errorDescription(dao::err::Reserved).isEmpty()) return 1;

  const std::vector<int> numbers = textNumbers(1, 2 * kTexts);
  if (int(numbers.size()) < 2 * kTexts) {
    std::fprintf(stderr, "the resource library holds too few texts\n");
    return 1;
  }
  // The anchor: the library loaded and freed around every text.
  auto start = Clock::now();
  for (int i = 0; i < kTexts; ++i) {
    LoadedLibrary library("trov5wui.dll");
    char16_t buffer[Resource::kMaxTextLength + 1] = {};
    if (library.function<Trov5wuiLoadStringFn>("ResLoadString")(numbers[i], buffer,
                                                                 Resource::kMaxTextLength + 1) <= 0)
      return 1;
  }
  const double perLoad = millisSince(start);
  // The service, on the other half of the texts (none of them kept yet).
  start = Clock::now();
  for (int i = kTexts; i < 2 * kTexts; ++i)
    if (Resource::LoadResString(numbers[i], QStringLiteral("\x01")) == QStringLiteral("\x01"))
      return 1;
  const double service = millisSince(start);
  // Both ways give the same text (one the service has not kept yet).
  {
    LoadedLibrary library("trov5wui.dll");
    char16_t buffer[Resource::kMaxTextLength + 1] = {};
    const int n = library.function<Trov5wuiLoadStringFn>("ResLoadString")(numbers[0], buffer,
                                                                           Resource::kMaxTextLength + 1);
    bench::agree(n > 0 && Resource::LoadResString(numbers[0], QString()) ==
                              QString::fromUtf16(buffer, n),
                 "the text service and the library gave different texts");
  }
  std::printf("%d first fetches: text service %.1f ms (%.1f us each); a library load per text "
              "%.1f ms (%.1f us each); ratio %.3f\n",
              kTexts, service, 1000 * service / kTexts, perLoad, 1000 * perLoad / kTexts,
              perLoad > 0 ? service / perLoad : 0.0);
  return 0;
}
