/*
 * Checks the toolbar button tables against fixed tags and picture keys, then the visibility plan
 * against the positions it should leave visible. The resulting helper starts from fully visible
 * toolbars and replays a plan's rules over them, and visibleOn reads one toolbar back from that
 * map. The expectations therefore describe the final state of the toolbars, whichever rule
 * produced it. The bands are compared directly on the plan.
 */
#include "shell/bars/toolbar_specs.h"

#include <gtest/gtest.h>

#include <map>

#include "shell/bars/toolbar_pictures.h"

namespace shell {
namespace {

// Visibility of every button after SetToolbars' steps 3 and 4 over buttons
// that were all visible; key: toolbar * 100 + position.
std::map<int, bool> resulting(bool E, bool R, std::optional<bool> A) {
  std::map<int, bool> shown;
  for (int t : {0, 1, 2, 3, 5}) {
    // Positions count from 1, as in the plan's rules, so the last one equals the number of
    // buttons.
    for (int p = 1; p <= static_cast<int>(ToolbarSpecs(t).size()); ++p) shown[t * 100 + p] = true;
  }
  const ToolbarPlan plan = PlanToolbarVisibility(E, R, A);
  // The order matters: where both lists name the same button, the later position rule overwrites
  // the admin rule. Swapping the two loops would let user mode hide buttons that the cases expect
  // to stay.
  for (const auto& v : plan.AdminRule) shown[v.toolbar * 100 + v.position] = v.visible;
  for (const auto& v : plan.PositionRules) shown[v.toolbar * 100 + v.position] = v.visible;
  return shown;
}

std::vector<int> visibleOn(const std::map<int, bool>& shown, int toolbar) {
  std::vector<int> positions;
  for (const auto& [key, visible] : shown) {
    // Undoes the key: 204 is toolbar 2, position 4, and 13 is toolbar 0, position 13. The map is
    // sorted by key, so the positions come out ascending and compare directly with the lists in
    // the cases.
    if (key / 100 == toolbar && visible) positions.push_back(key % 100);
  }
  return positions;
}

TEST(ToolbarSpecs, ButtonsCarryTheirPicturesAndTags) {
  const std::pair<int, std::vector<int>> tags[] = {
      {0, {11, 29, 9, 1, 34, 0, 10, 0, 3, 2, 4, 0, 5}},
      {1, {6, 16, 7, 8}},
      {2, {28, 26, 25, 18, 17, 27}},
      {3, {15, 12, 13, 14}},
      {5, {21, 19, 20, 22}},
  };
  for (const auto& [toolbar, expected] : tags) {
    const auto specs = ToolbarSpecs(toolbar);
    // Must stop the test on a mismatch, because the loop below indexes the expected tags by the
    // number of specs.
    ASSERT_EQ(specs.size(), expected.size()) << toolbar;
    for (size_t i = 0; i < specs.size(); ++i) {
      EXPECT_EQ(specs[i].tag, expected[i]) << toolbar << "/" << i + 1;
      const bool separator = specs[i].style == ButtonStyle::Separator;
      // Holds in both directions: a separator has tag 0, and a button with tag 0 is a separator.
      // Only the others need a picture key.
      EXPECT_EQ(separator, expected[i] == 0);
      if (!separator) {
        EXPECT_TRUE(ToolbarPictureKeys().contains(specs[i].key)) << specs[i].key;
      }
    }
  }
  EXPECT_TRUE(ToolbarSpecs(4).empty());
}

TEST(ToolbarVisibility, EachSwitchLeavesItsButtons) {
  struct Case {
    const char* what;
    bool E, R;
    // Three states: nullopt skips the admin rule, while false runs it for user mode. On toolbar 3
    // that is the difference between keeping positions 1 to 4 and keeping only 1.
    std::optional<bool> A;
    // Positions, not tags: command mode's 9, 10 and 11 on toolbar 0 are the buttons with tags 3, 2
    // and 4.
    std::vector<int> t0, t1, t2, t3;
    std::array<bool, 3> bands;  // 2, 4, 6
  } cases[] = {
      {"main, admin",
       false,
       false,
       true,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
       {1, 2, 3, 4},
       {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 4},
       {true, true, true}},
      {"command mode",
       true,
       false,
       true,
       {9, 10, 11},
       {},
       {1, 2, 4},
       {1, 2, 3, 4},
       {false, true, false}},
      {"reader",
       false,
       true,
       true,
       {3, 9, 10, 11},
       {},
       {1, 2, 4},
       {1, 2, 3, 4},
       {false, false, true}},
      // New folder and settings stay: the position rules come after.
      {"user mode",
       false,
       false,
       false,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
       {1, 2, 3, 4},
       {1, 2, 3, 4, 5, 6},
       {1},
       {true, true, true}},
      // Without an argument the admin rule does not run.
      {"no argument",
       false,
       false,
       std::nullopt,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
       {1, 2, 3, 4},
       {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 4},
       {true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto shown = resulting(c.E, c.R, c.A);
    EXPECT_EQ(visibleOn(shown, 0), c.t0);
    EXPECT_EQ(visibleOn(shown, 1), c.t1);
    EXPECT_EQ(visibleOn(shown, 2), c.t2);
    EXPECT_EQ(visibleOn(shown, 3), c.t3);
    // Toolbar 5 has no column in the cases because its four buttons stay visible in each of them.
    EXPECT_EQ(visibleOn(shown, 5), (std::vector<int>{1, 2, 3, 4}));
    const ToolbarPlan plan = PlanToolbarVisibility(c.E, c.R, c.A);
    // Comparing whole pairs also fixes the order of the bands: 2, 4, 6.
    EXPECT_EQ(plan.Bands[0], std::make_pair(2, c.bands[0]));
    EXPECT_EQ(plan.Bands[1], std::make_pair(4, c.bands[1]));
    EXPECT_EQ(plan.Bands[2], std::make_pair(6, c.bands[2]));
  }
}

}  // namespace
}  // namespace shell
