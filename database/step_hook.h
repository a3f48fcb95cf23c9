#pragma once
// Named points between the steps of an operation that changes archive files
// on disk. The crash tests stop a child process at a chosen point to see
// that every state a crash can leave behind is sound; the programs set no
// hook, and passing a point then costs one load.

namespace archive {

using StepHook = void (*)(const char* step);

void SetStepHook(StepHook hook);
void PassStep(const char* step);

}  // namespace archive
