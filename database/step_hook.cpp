/*
 * Keeps one process-wide hook in an atomic pointer and calls it, if set, at each step passed.
 */
#include "database/step_hook.h"

#include <atomic>

namespace archive {
namespace {

std::atomic<StepHook> hook{nullptr};

}  // namespace

void SetStepHook(StepHook h) { hook.store(h); }

void PassStep(const char* step) {
  if (const StepHook h = hook.load()) h(step);
}

}  // namespace archive
