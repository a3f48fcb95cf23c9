// The selection commands over the folder part's real lists, without the
// rest of the window.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <QWidget>

#include "commandserver/ecf_filing_window.h"
#include "commandserver/ecf_selection_commands.h"
#include "commandserver/ecf_state.h"
#include "folders/item_keys.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"

namespace {

// Registers the folder part as the filing window for as long as the object lives. The destructor
// withdraws it, so the commands are not left with a pointer to a destroyed part.
struct Lists {
  QWidget client;
  folders::MainFolders part{&client};
  Lists() {
    ECF::FilingWindow w;
    w.folders = &part;
    ECF::SetFilingWindow(std::move(w));
  }
  ~Lists() { ECF::SetFilingWindow({}); }
  // Items "PK<first>" to "PK<first + count - 1>", those whose index is in
  // `selected` (or all) selected.
  void fill(int first, int count, const QList<int>& selected = {}) {
    QTreeWidget* list = part.lvActiveRef;
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    folders::KeyedBatch batch(list);
    for (int i = 0; i < count; ++i)
      batch.add(folders::ItemKey(folders::kPicturePrefix, first + i), QStringLiteral("d"), 2);
    batch.place();
    if (selected.isEmpty()) list->selectAll();
    for (int i : selected) list->topLevelItem(i)->setSelected(true);
  }
};

// Rows 7, 2 and 4 are selected out of order and must come back as 102, 104, 107. The 40000 rows
// exceed what 16 bits can count.
TEST(EcfSelection, EnumeratesInListOrderAndCountsLongListsWhole) {
  struct Case {
    int count;
    QList<int> selected;  // empty: all
    std::int32_t expected;
  };
  for (const Case& c : {Case{10, {7, 2, 4}, 3}, Case{40000, {}, 40000}}) {
    SCOPED_TRACE(c.count);
    Lists lists;
    lists.fill(100, c.count, c.selected);
    std::int32_t count = -1;
    ASSERT_EQ(ECF::EnumSelection(count), ECF::ECF_OK);
    EXPECT_EQ(count, c.expected);
    ASSERT_EQ(g_alEcfSelectionList.size(), c.expected + 1);
    std::int32_t id = 0;
    EXPECT_EQ(ECF::GetSelectedItem(1, id), ECF::ECF_OK);
    EXPECT_EQ(id, c.selected.isEmpty() ? 100 : 102);
    EXPECT_EQ(ECF::GetSelectedItem(0, id), ECF::ECF_ERR_INVALIDARG);
    EXPECT_EQ(ECF::GetSelectedItem(-5, id), ECF::ECF_ERR_INVALIDARG);
    // For 40000 the cast of 40001 would wrap to -25535 and test the lower bound instead, so the
    // upper bound is tried only where it fits.
    if (c.expected < 32767) {
      EXPECT_EQ(ECF::GetSelectedItem(std::int16_t(c.expected + 1), id), ECF::ECF_ERR_INVALIDARG);
    }
    // The largest number a client can pass: inside the list of 40000, outside that of 3.
    EXPECT_EQ(ECF::GetSelectedItem(32767, id), c.expected >= 32767 ? ECF::ECF_OK : ECF::ECF_ERR_INVALIDARG);
    if (!c.selected.isEmpty()) {
      EXPECT_EQ(ECF::GetSelectedItem(3, id), ECF::ECF_OK);
      EXPECT_EQ(id, 107);
    }
    // Several selected: no single active item.
    EXPECT_EQ(ECF::GetActiveItemId(id), ECF::ECF_OK);
    EXPECT_EQ(id, -1);
    ECF::ClearSelection();
    // After the reset only the element at index 0 is left, so even 1 is refused.
    EXPECT_EQ(ECF::GetSelectedItem(1, id), ECF::ECF_ERR_INVALIDARG);
  }
}

}  // namespace
