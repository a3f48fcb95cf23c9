/*
 * Keeps the user-interface texts in a constant table and hands out a view of it.
 */
#include "resourcelib/string_table.h"

namespace trov5wui {
namespace {
constexpr StringEntry kUiTexts[] = {
    {174, "Sortavo 5"},
    {726, "Progress: %s of %s"},
    {801, "%n%nCode: %i"},
    {805, "Error..."},
};
}  // namespace
std::span<const StringEntry> UiTexts() { return kUiTexts; }
}  // namespace trov5wui
