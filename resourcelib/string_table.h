#pragma once
// The string table of the resource library: the English user-interface texts
// (101-1216) and the texts of the imaging control's error numbers
// (20000-20315). A number that is not listed has no text.

#include <cstddef>
#include <span>

namespace trov5wui {

struct StringEntry {
  int number;
  const char* text;  // UTF-8, never null
};

// Each list is sorted by number, without duplicates.
std::span<const StringEntry> UiTexts();
std::span<const StringEntry> ImagingErrorTexts();

}  // namespace trov5wui
