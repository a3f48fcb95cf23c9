#pragma once
// The library's version block: file and product version 5.0.0.4, English
// (United States), Unicode code page.

namespace trov5wui {
// The value of a version block entry by its query path, or nullptr.
const char* VersionValue(const char* subBlock);
}  // namespace trov5wui
