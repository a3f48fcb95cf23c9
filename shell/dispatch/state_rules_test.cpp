// The command state's rules as a table of situations.

#include "shell/dispatch/state_rules.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// The common starting point: a writable database with its lists on show and nothing selected.
// noSubDatabase and listsShown must be set here because their defaults would switch off many of
// the rules.
StateInputs openDatabase() {
  StateInputs in;
  in.open = true;
  in.noSubDatabase = false;
  in.listsShown = true;
  return in;
}

struct Expect {
  const char* item;
  bool enabled;
};

// The expected value is wrapped in an optional, so an item that was never assigned fails even
// where false is expected.
void check(const std::vector<StateAssignment>& r, std::initializer_list<Expect> expected) {
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.item);
    EXPECT_EQ(AssignedItem(r, e.item), std::optional<bool>(e.enabled));
  }
}

// Selection, image, region and count are all filled in while `open` keeps its default of false, so
// it is the missing database that turns the items off.
TEST(StateRules, NoDatabase) {
  StateInputs in;
  in.listItem = true;
  in.image = true;
  in.region = true;
  in.count = 3;
  in.active = true;
  const auto r = ComputeState(in);
  for (const char* item : {"miStart", "miImport", "miSearch", "miOcr", "miPostIt", "miMail",
                           "miSave", "miPrint", "miMailSel", "miCreateFolder", "miMove", "miCopy",
                           "miEdit", "miDelete", "mi180", "miFirst", "miLast"})
    EXPECT_EQ(AssignedItem(r, item), std::optional<bool>(false)) << item;
  check(r, {{"miSettings", true}, {"miExit", true}});
  // Visible is looked up here; miCreateFolder is shown although its Enabled value was checked as
  // false above.
  for (const char* item :
       {"miNewDB", "miOpenDB", "miCreateFolder", "miUpdate", "miSep10", "miSep11"})
    EXPECT_EQ(AssignedItem(r, item, StateAssignment::Visible), std::optional<bool>(true)) << item;
  EXPECT_EQ(AssignedButton(r, 5, 0), std::optional<bool>(true));
}

TEST(StateRules, CommandModeHidesAndLeavesExitAsTheClientSetIt) {
  StateInputs in = openDatabase();
  in.commandMode = true;
  const auto r = ComputeState(in);
  for (const char* item :
       {"miNewDB", "miOpenDB", "miCreateFolder", "miUpdate", "miSep10", "miSep11"})
    EXPECT_EQ(AssignedItem(r, item, StateAssignment::Visible), std::optional<bool>(false)) << item;
  EXPECT_EQ(AssignedItem(r, "miCreateFolder"), std::optional<bool>(true));  // still given
  // An empty result, not false: a false here would mean the client's own setting gets overwritten.
  EXPECT_EQ(AssignedItem(r, "miExit"), std::nullopt);
  EXPECT_EQ(AssignedItem(r, "miSettings"), std::optional<bool>(true));
}

TEST(StateRules, Situations) {
  // `expected` does not own its entries; they live with the table below, so a Case should not be
  // copied out of it.
  struct Case {
    const char* what;
    std::function<void(StateInputs&)> set;
    std::initializer_list<Expect> expected;
  };
  const Case cases[] = {
      {"read-only database with a picture shown and a region",
       [](StateInputs& in) {
         // Both flags are set because the rules ask for them separately: readOnly turns off
         // miCopy, miPostIt and miOcrSel, noSubDatabase turns off mi180, miCrop, miMove and
         // miDelete.
         in.readOnly = true;
         in.noSubDatabase = true;
         in.image = in.region = in.listItem = in.active = true;
         in.count = 1;
       },
       {{"miCopy", false},
        {"miPostIt", false},
        {"mi180", false},
        {"miInvert", false},
        {"miStart", false},
        {"miPrint", true},
        {"miMail", true},
        {"miMailSel", true},
        {"miSearch", true},
        {"miSave", true},
        {"miZoomSel", true},
        {"miPrintSel", true},
        {"miEdit", true},
        {"miFirst", true},
        {"miOcrSel", false},
        {"miCrop", false},
        {"miMove", false},
        {"miDelete", false}}},
      {"two list items selected, list active",
       [](StateInputs& in) {
         // `several` blocks the list half of miEdit and the tree half lacks focus, so it is off.
         // miDelete is on through `active` together with `listItem`.
         in.several = in.listItem = in.active = true;
         in.count = 5;
       },
       {{"miEdit", false},
        {"miMail", true},
        {"miSave", true},
        {"miPrint", true},
        {"miOcr", true},
        {"miDelete", true}}},
      {"tree active, root selected",
       [](StateInputs& in) {
         // The selected list item first gives miMail true; the tree focus then appends false, and
         // the check sees that last value. The root blocks miDelete but not miEdit.
         in.treeNode = in.treeFocus = in.rootSelected = true;
         in.listItem = true;
         in.count = 2;
       },
       {{"miDelete", false},
        {"miEdit", true},
        {"miMail", false},
        {"miSave", false},
        {"miPrint", false}}},
      {"tree active, a folder selected (named like the database or not)",
       [](StateInputs& in) { in.treeNode = in.treeFocus = true; },
       {{"miDelete", true}, {"miEdit", true}}},
      {"window hidden in command mode with items in the list",
       [](StateInputs& in) {
         // listsShown is still true from openDatabase, as it would be for a hidden window, and
         // command mode itself does not enter the rule.
         in.commandMode = true;
         in.count = 4;
       },
       {{"miFirst", true}, {"miPrevious", true}, {"miNext", true}, {"miLast", true}}},
      {"no list shown",
       [](StateInputs& in) {
         // The count of 4 and the open database would allow miFirst, so listsShown alone decides.
         in.listsShown = false;
         in.count = 4;
       },
       {{"miFirst", false}}},
      {"list active with nothing selected (empty, or its entries went)",
       [](StateInputs& in) {
         // With the list active, an image could not make up for the missing selection. miEdit
         // still holds, since it asks for a count other than 0 and not for a selected item.
         in.active = in.listActive = true;
         in.count = 2;
       },
       {{"miDelete", false}, {"miMove", false}, {"miEdit", true}, {"miFirst", true}}},
      {"list active with an item selected",
       [](StateInputs& in) {
         in.active = in.listActive = in.listItem = true;
         in.count = 2;
       },
       {{"miDelete", true}, {"miMove", true}}},
      {"viewport active, nothing selected in the list (a page of the strip on show)",
       [](StateInputs& in) {
         // listActive stays false, so the image on show counts as the thing to delete or move.
         in.active = in.image = true;
         in.count = 2;
       },
       {{"miDelete", true}, {"miMove", true}}},
      {"viewport active with nothing on show and nothing selected (an empty list)",
       [](StateInputs& in) { in.active = true; },
       {{"miDelete", false}, {"miMove", false}}},
      {"tree active: the folder moves",
       [](StateInputs& in) { in.treeNode = in.treeFocus = true; },
       {{"miMove", true}}},
      {"image without sub database",
       [](StateInputs& in) {
         // Here readOnly stays false while noSubDatabase is true, which separates the rules that
         // ask for the one from those that ask for the other.
         in.image = true;
         in.noSubDatabase = true;
       },
       {{"mi180", false}, {"miCopy", true}, {"miPostIt", true}, {"miMove", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so no setting carries over to the next.
    StateInputs in = openDatabase();
    c.set(in);
    check(ComputeState(in), c.expected);
  }
}

// Read-only with a sub database still marked as open gives a mixture: miCrop and miMove come out
// true, miOcrSel and miCopy false. A button tied to the wrong item can therefore show up as a
// mismatch.
TEST(StateRules, ButtonsFollowTheirItems) {
  StateInputs in = openDatabase();
  in.image = in.region = in.listItem = in.active = true;
  in.count = 1;
  in.readOnly = true;
  const auto r = ComputeState(in);
  const struct {
    int tag, toolbar;
    const char* item;
  } pairs[] = {
      {11, 0, "miStart"},   {29, 0, "miImport"},  {1, 0, "miOcr"},       {2, 0, "miPrint"},
      {3, 0, "miMail"},     {4, 0, "miSave"},     {9, 0, "miSearch"},    {10, 0, "miCreateFolder"},
      {6, 1, "miMove"},     {16, 1, "miCopy"},    {34, 0, "miCopy"},     {7, 1, "miEdit"},
      {8, 1, "miDelete"},   {28, 2, "miMailSel"}, {26, 2, "miPrintSel"}, {25, 2, "miOcrSel"},
      {18, 2, "miZoomSel"}, {17, 2, "miCrop"},    {27, 2, "miCopySel"}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.item);
    // Needed before the comparison, because two empty results would compare equal and a mistyped
    // tag and name would pass.
    ASSERT_TRUE(AssignedButton(r, p.tag, p.toolbar).has_value());
    EXPECT_EQ(AssignedButton(r, p.tag, p.toolbar), AssignedItem(r, p.item));
  }
}

// miCreateFolder stays visible because only command mode hides it, yet it is disabled because the
// database is read-only.
TEST(StateRules, ReaderEdition) {
  StateInputs in = openDatabase();
  in.readerEdition = true;
  in.readOnly = true;
  const auto r = ComputeState(in);
  EXPECT_EQ(AssignedItem(r, "miNewDB", StateAssignment::Visible), std::optional<bool>(false));
  EXPECT_EQ(AssignedItem(r, "miCreateFolder", StateAssignment::Visible), std::optional<bool>(true));
  EXPECT_EQ(AssignedItem(r, "miCreateFolder"), std::optional<bool>(false));
  // Starts as false, so a missing band entry fails the test too.
  bool bandHidden = false;
  for (const auto& a : r)
    if (a.target == StateAssignment::Band && a.toolbar == 4) bandHidden = !a.value;
  EXPECT_TRUE(bandHidden);
}

}  // namespace
}  // namespace shell
