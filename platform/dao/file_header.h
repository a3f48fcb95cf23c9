#pragma once
// A look at a file's first bytes before SQLite is let near it, so that a file
// that is not one of our databases is turned away without being changed.

#include <cstdint>

namespace dao::detail {

class FilePresence;

// Marks the files of this layer: the SQLite header's application id, and
// the 'format' row of the layer's table dao_meta.
inline constexpr std::uint32_t kApplicationId = 0x534F5254;  // "SORT"
inline constexpr const char* kFormatMark = "dao 1";

enum class HeaderVerdict {
  Ours,         // an SQLite database of this layer, whole as far as the header tells
  NotDatabase,  // empty, or not an SQLite database at all
  Foreign,      // an SQLite database of someone else (or in WAL mode, which we never use)
  Damaged,      // our header, but the file is shorter than the header says
};

HeaderVerdict checkHeader(const FilePresence& file);

}  // namespace dao::detail
