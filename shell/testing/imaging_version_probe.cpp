// A library with nothing but a version block, standing in for an outside
// imaging control in the component check's tests. Its file version comes
// from the build (PROBE_FILE_VERSION).
#include <cstring>

namespace {

struct VersionEntry {
  const char* path;
  const char* value;
};

constexpr VersionEntry kVersionBlock[] = {
    {"\\VarFileInfo\\Translation", "040904B0"},
    {"\\StringFileInfo\\040904B0\\FileVersion", PROBE_FILE_VERSION},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* VerQueryValue(const char* subBlock) {
  if (!subBlock) return nullptr;
  for (const VersionEntry& e : kVersionBlock)
    if (std::strcmp(e.path, subBlock) == 0) return e.value;
  return nullptr;
}
