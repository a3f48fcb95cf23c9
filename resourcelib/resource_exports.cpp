// Texts, pictures and the version block of the resource library.

#include <QString>

#include <algorithm>
#include <cstring>
#include <string>

#include "resourcelib/bitmaps.h"
#include "resourcelib/string_table.h"
#include "resourcelib/trov5wui.h"
#include "resourcelib/version_block.h"

namespace {

// Serves texts, pictures and version values by number or name from data built into the library.
// Texts are copied into the caller's buffer, while the other two exports hand out pointers. None
// of them pins the library.
const trov5wui::StringEntry* findText(int number) {
#ifdef TROV5WUI_TEST_LONG_TEXT
  // A test build: one text longer than any reader's buffer.
  static const std::string longText(1100, 'L');
  static const trov5wui::StringEntry longEntry{1216, longText.c_str()};
  if (number == 1216) return &longEntry;
#endif
  for (auto table : {trov5wui::UiTexts(), trov5wui::ImagingErrorTexts()}) {
    auto it = std::lower_bound(table.begin(), table.end(), number,
                               [](const trov5wui::StringEntry& e, int n) { return e.number < n; });
    // lower_bound stops at the first number that is not smaller, so a gap in the table lands on
    // the next entry; only an equal number counts.
    if (it != table.end() && it->number == number) return &*it;
  }
  return nullptr;
}

}  // namespace

// Returns the UTF-16 units copied, without the closing zero. A longer text is cut: capacity 5
// gives at most 4 units. An unknown number leaves an empty string and returns 0.
extern "C" __attribute__((visibility("default"))) int ResLoadString(int number, char16_t* buffer,
                                                                     int capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  const trov5wui::StringEntry* entry = findText(number);
  if (!entry || capacity < 2) return 0;
  const QString text = QString::fromUtf8(entry->text);
  const int count = static_cast<int>(std::min<qsizetype>(text.size(), capacity - 1));
  std::memcpy(buffer, text.utf16(), sizeof(char16_t) * count);
  buffer[count] = 0;
  return count;
}

extern "C" __attribute__((visibility("default"))) const unsigned char* ResLoadBitmap(int number,
                                                                                   int* size) {
  const auto bytes = trov5wui::BitmapBytes(number);
  // An unknown number reports size 0 with a null pointer.
  if (size) *size = static_cast<int>(bytes.size());
  return bytes.empty() ? nullptr : bytes.data();
}

extern "C" __attribute__((visibility("default"))) const char* VerQueryValue(const char* subBlock) {
  return subBlock ? trov5wui::VersionValue(subBlock) : nullptr;
}
