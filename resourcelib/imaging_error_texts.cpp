/*
 * Gives out a read-only span over a constant table of numbers and their texts.
 */
#include "resourcelib/string_table.h"

namespace trov5wui {
namespace {
constexpr StringEntry kImagingErrorTexts[] = {
    {20000, "ERROR_FAILURE - Unknown error."},
};
}  // namespace
std::span<const StringEntry> ImagingErrorTexts() { return kImagingErrorTexts; }
}  // namespace trov5wui
