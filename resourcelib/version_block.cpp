/*
 * Answers version queries from a constant table by comparing the whole query path, case included.
 * A field with an empty value gives "", which a caller can tell from the nullptr of an unknown
 * path.
 */
#include "resourcelib/version_block.h"

#include <cstring>

namespace trov5wui {
namespace {

struct VersionEntry {
  const char* path;
  const char* value;
};

#ifndef TROV5WUI_FILE_VERSION
// A build may define the version itself; file and product version both take it.
#define TROV5WUI_FILE_VERSION "5, 0, 0, 4"
#endif
#define SFI "\\StringFileInfo\\040904B0\\"
constexpr VersionEntry kVersionBlock[] = {
    {"\\VarFileInfo\\Translation", "040904B0"},
    {SFI "FileVersion", TROV5WUI_FILE_VERSION},
    {SFI "ProductVersion", TROV5WUI_FILE_VERSION},
    {SFI "FileDescription", "Sortavo Resources"},
    {SFI "InternalName", "Sortavo Dynamic Link Library"},
    {SFI "OriginalFilename", "Sortavo.dll"},
    {SFI "ProductName", "Sortavo\xC2\xAE"},
    {SFI "CompanyName", "Velmora"},
    {SFI "Comments", ""},
    {SFI "LegalTrademarks", ""},
    {SFI "PrivateBuild", ""},
    {SFI "SpecialBuild", ""},
};
#undef SFI

}  // namespace

const char* VersionValue(const char* subBlock) {
  for (const auto& entry : kVersionBlock) {
    if (std::strcmp(entry.path, subBlock) == 0) return entry.value;
  }
  return nullptr;
}

}  // namespace trov5wui
