/*
 * Holds the fixed button tables of toolbars 0 to 3 and 5, and works out which buttons and bands to
 * show. ToolbarSpecs hands out a table, and PlanToolbarVisibility turns the mode flags into lists
 * of rules without touching a widget. Its position rules name table rows by number, counted from 1
 * with separators included, so adding or moving a row means adjusting them as well.
 */
#include "shell/bars/toolbar_specs.h"

#include <algorithm>
#include <iterator>

namespace shell {

namespace {

using S = ButtonStyle;
// Tag 0 is not in kAdminTags, so separators never get an admin rule.
constexpr ButtonSpec kSep{"", 0, "", 0, S::Separator};

// clang-format off
constexpr ButtonSpec kToolbar0[] = {
    {"IMG_START", 859, "Start new scan session", 11, S::Default},
    {"IMG_IMPORT", 1146, "Bestand(en) importeren", 29, S::Default},
    {"IMG_SEARCH", 860, "Start search", 9, S::Default},
    {"IMG_OCR", 861, "Text recognition", 1, S::Default},
    {"IMG_POSTIT", 932, "Memo", 34, S::Default},
    kSep,
    {"IMG_NEWFOLDER", 872, "Create folder", 10, S::Default},
    kSep,
    {"IMG_MAIL", 862, "Send by email", 3, S::Default},
    {"IMG_PRINT", 863, "Print", 2, S::Default},
    {"IMG_EXPORT", 864, "Export document(s)", 4, S::Default},
    kSep,
    {"IMG_SETTINGS", 865, "Settings", 5, S::Default},
};
constexpr ButtonSpec kToolbar1[] = {
    {"IMG_MOVE", 873, "Move documents/folders", 6, S::Default},
    {"IMG_COPY", 874, "Copy document", 16, S::Default},
    {"IMG_EDIT", 1077, "Properties", 7, S::Default},
    {"IMG_DELETE", 876, "Delete document(s)", 8, S::Default},
};
constexpr ButtonSpec kToolbar2[] = {
    {"IMG_MAILSEL", 866, "Send selection by email", 28, S::Default},
    {"IMG_PRINTSEL", 867, "Print selection", 26, S::Default},
    {"IMG_OCRSEL", 868, "Apply OCR to selected region only", 25, S::Default},
    {"IMG_ZOOMSEL", 869, "Zoom in on selection", 18, S::Default},
    {"IMG_CROP", 870, "Crop", 17, S::Default},
    {"IMG_COPYSEL", 871, "Copy selection to new image", 27, S::Default},
};
constexpr ButtonSpec kToolbar3[] = {
    {"IMG_ROTATERIGHT", 877, "Rotate 90 degrees", 15, S::Default},
    {"IMG_INVERT", 878, "Invert image (selection)", 12, S::Default},
    {"IMG_DESPECKLE", 879, "Despeckle image (selection)", 13, S::Default},
    {"IMG_SHARPEN", 880, "Sharpen image (selection)", 14, S::Default},
};
constexpr ButtonSpec kToolbar5[] = {
    {"IMG_FIRST", 881, "First document in list", 21, S::Default},
    {"IMG_PREVIOUS", 882, "Prevous document in list", 19, S::Default},
    {"IMG_NEXT", 883, "Next document in list", 20, S::Default},
    {"IMG_LAST", 884, "Last document in list", 22, S::Default},
};
// clang-format on

// Commands that user mode leaves out.
constexpr std::int16_t kAdminTags[] = {5, 6, 8, 10, 12, 13, 14, 16, 17, 25, 27};

}  // namespace

bool IsAdminOnlyTag(std::int16_t tag) {
  return std::find(std::begin(kAdminTags), std::end(kAdminTags), tag) != std::end(kAdminTags);
}

// The tables are static, so the span stays valid. Other numbers, such as 4 for the zoom toolbar,
// give an empty span.
std::span<const ButtonSpec> ToolbarSpecs(int toolbar) {
  switch (toolbar) {
    case 0:
      return kToolbar0;
    case 1:
      return kToolbar1;
    case 2:
      return kToolbar2;
    case 3:
      return kToolbar3;
    case 5:
      return kToolbar5;
    default:
      return {};
  }
}

ToolbarPlan PlanToolbarVisibility(bool E, bool R, std::optional<bool> admin) {
  ToolbarPlan plan;
  // Without a value no admin rules are made. With one, each admin-only button gets a rule that
  // shows it for true and hides it for false, for example toolbar 0, positions 7 and 13.
  if (admin) {
    for (int t : {0, 1, 2, 3, 5}) {
      const auto specs = ToolbarSpecs(t);
      for (int p = 1; p <= static_cast<int>(specs.size()); ++p) {
        const std::int16_t tag = specs[p - 1].tag;
        if (IsAdminOnlyTag(tag)) {
          plan.AdminRule.push_back({t, p, *admin});
        }
      }
    }
  }
  auto& rules = plan.PositionRules;
  // Positions 6, 8 and 12 are separators, hidden along with their neighbours. Some positions, such
  // as 7, may also have an admin rule with the opposite result, so the order in which the two
  // lists are applied matters.
  for (int p : {1, 2, 4, 5, 6, 7, 8, 12, 13}) rules.push_back({0, p, !(E || R)});
  // Search depends on E alone, so it stays when only R is set. Position 10, print, gets no rule in
  // either list.
  rules.push_back({0, 3, !E});
  rules.push_back({0, 9, true});
  rules.push_back({0, 11, true});
  for (int p = 1; p <= 4; ++p) rules.push_back({1, p, !(R || E)});
  for (int p : {3, 5, 6}) rules.push_back({2, p, !(E || R)});
  // With only E set, bands 2 and 6 are hidden and 4 is shown; with only R set, 2 and 4 are hidden
  // and 6 is shown.
  plan.Bands = {{{2, !(R || E)}, {4, !R}, {6, !E}}};
  return plan;
}

}  // namespace shell
