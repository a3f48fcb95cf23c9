#pragma once
// The buttons of the toolbars as data, and the visibility that SetToolbars
// gives them for command mode, reader edition and admin mode.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "shell/bars/toolbar.h"

namespace shell {

struct ButtonSpec {
  const char* key;
  int textId;  // tooltip text; 0 for none
  const char* tip;
  std::int16_t tag;  // 0: no Tag
  ButtonStyle style;
};

// The buttons BuildToolbars adds to toolbars 0, 1, 2, 3 and 5, in order.
// Toolbar 4 is built around the zoom box; 6 and 7 hold the answer buttons.
std::span<const ButtonSpec> ToolbarSpecs(int toolbar);

struct ButtonVisibility {
  int toolbar;
  int position;
  bool visible;
  bool operator==(const ButtonVisibility&) const = default;
};

struct ToolbarPlan {
  // Step 3: the buttons of the admin-only commands, when an argument is given.
  std::vector<ButtonVisibility> AdminRule;
  // Step 4: fixed rules by position, applied after step 3 regardless of it.
  std::vector<ButtonVisibility> PositionRules;
  // Step 5: bands 2, 4 and 6.
  std::array<std::pair<int, bool>, 3> Bands;
};

// The commands user mode leaves out: settings, move, delete, new folder,
// the image edits, copy, crop, recognition and copy of a selection.
bool IsAdminOnlyTag(std::int16_t tag);

ToolbarPlan PlanToolbarVisibility(bool ecfMode, bool reader, std::optional<bool> adminMode);

}  // namespace shell
