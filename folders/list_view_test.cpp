// The document list's model and view: rows by key and by index, a large
// list's keys, tags and stable sort, one insertion per batch and one reset
// per refill, and a refill during a handler that pumps events.
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "folders/item_keys.h"
#include "folders/list_view.h"
#include "folders/search_results.h"
#include "folders/view_keys.h"

namespace {

using folders::KeyOf;
using folders::KeysOf;
using folders::ListRow;
using folders::ListView;
using folders::TagOf;

struct Shown {
  ListView list;
  Shown() {
    list.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Pages"), QStringLiteral("Date")});
    list.resize(400, 300);
    list.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
  }
  // n rows keyed PK<first + i>, named "doc <i % groups>", Tag the id, the
  // date column keyed as its text.
  void fill(int n, int first = 1, int groups = 0) {
    folders::KeyedBatch batch(&list);
    for (int i = 0; i < n; ++i) {
      const int id = first + i;
      ListRow* row = batch.add(folders::ItemKey(folders::kPicturePrefix, id),
                               QStringLiteral("doc %1").arg(groups ? i % groups : i), 2);
      ASSERT_NE(row, nullptr);
      row->setText(2, QStringLiteral("2026-%1").arg(i % 12 + 1));
      folders::SetCellKey(row, 2, QStringLiteral("DT%1").arg(i % 12 + 1));
      folders::SetTag(row, 0, id);
    }
    batch.place();
  }
};

TEST(ListView, HundredThousandRowsKeepKeysTagsAndAStableSort) {
  Shown s;
  constexpr int kRows = 100000;
  constexpr int kGroups = 7;
  QSignalSpy inserted(s.list.listModel(), &QAbstractItemModel::rowsInserted);
  QSignalSpy filled(s.list.listModel(), &QAbstractItemModel::modelReset);
  s.fill(kRows, 1, kGroups);
  // Into the empty list the whole batch is one reset.
  EXPECT_EQ(filled.count(), 1);
  EXPECT_EQ(inserted.count(), 0);
  ASSERT_EQ(s.list.topLevelItemCount(), kRows);
  EXPECT_EQ(KeysOf(&s.list).size(), kRows);
  for (int id : {1, 2, 50000, kRows}) {
    ListRow* row = folders::GetListItem(KeysOf(&s.list), id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(TagOf(row).toInt(), id);
    EXPECT_EQ(s.list.topLevelItem(id - 1), row);
    EXPECT_EQ(s.list.indexOfTopLevelItem(row), id - 1);
  }

  // Select a few rows and make one current; they follow their rows.
  ListRow* current = folders::GetListItem(KeysOf(&s.list), 77777);
  s.list.setCurrentItem(current);
  folders::GetListItem(KeysOf(&s.list), 3)->setSelected(true);

  // Descending on the names: groups in reverse, ids ascending inside each
  // group as they were (stable).
  s.list.sortRows([](const ListRow& r) { return r.text(0); }, false);
  ASSERT_EQ(s.list.topLevelItemCount(), kRows);
  int lastGroup = kGroups;
  int lastId = 0;
  for (int i = 0; i < kRows; ++i) {
    const ListRow* row = s.list.topLevelItem(i);
    ASSERT_EQ(row->index(), i);
    const int group = row->text(0).mid(4).toInt();
    const int id = TagOf(row).toInt();
    ASSERT_LE(group, lastGroup) << i;
    if (group == lastGroup) {
      ASSERT_GT(id, lastId) << i;
    }
    ASSERT_EQ(KeyOf(row), folders::ItemKey(folders::kPicturePrefix, id));
    ASSERT_EQ(KeysOf(&s.list).find(KeyOf(row)), row);
    lastGroup = group;
    lastId = id;
  }
  EXPECT_EQ(s.list.currentItem(), current);
  const QList<ListRow*> selected = s.list.selectedItems();
  ASSERT_EQ(selected.size(), 2);
  QSet<int> selectedIds;
  for (ListRow* r : selected) selectedIds << TagOf(r).toInt();
  EXPECT_EQ(selectedIds, (QSet<int>{3, 77777}));
  EXPECT_LT(selected[0]->index(), selected[1]->index());

  // Ensure visible far down: the row is then under its own rectangle.
  s.list.scrollToItem(current);
  const QRect rect = s.list.visualItemRect(current);
  ASSERT_TRUE(s.list.viewport()->rect().intersects(rect));
  EXPECT_EQ(s.list.itemAt(rect.center()), current);

  QSignalSpy reset(s.list.listModel(), &QAbstractItemModel::modelReset);
  QSignalSpy selection(&s.list, &ListView::itemSelectionChanged);
  s.list.clear();
  EXPECT_EQ(reset.count(), 1);
  EXPECT_GE(selection.count(), 1);
  EXPECT_EQ(s.list.topLevelItemCount(), 0);
  EXPECT_EQ(KeysOf(&s.list).size(), 0);
  EXPECT_EQ(s.list.currentItem(), nullptr);
}

TEST(ListView, RowsAnswerEveryRoleThroughTheModel) {
  Shown s;
  ListRow* row = folders::AddKeyedItem(&s.list, nullptr, QStringLiteral("FK9"), QStringLiteral("A"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(folders::AddKeyedItem(&s.list, nullptr, QStringLiteral("FK9"), QStringLiteral("B")),
            nullptr);
  row->setText(1, QStringLiteral("12"));
  row->setTextAlignment(1, Qt::AlignRight);
  folders::SetCellKey(row, 1, QStringLiteral("N12"));
  folders::SetTag(row, 1, QStringLiteral("t"));
  folders::SetImage(row, 1);
  row->setForeground(2, QBrush(Qt::gray));

  const folders::ListModel& m = *s.list.listModel();
  struct Case {
    int column;
    int role;
    QVariant want;
  } cases[] = {
      {0, Qt::DisplayRole, QStringLiteral("A")},
      {0, folders::kKeyRole, QStringLiteral("FK9")},
      {0, folders::kImageRole, 1},
      {1, Qt::DisplayRole, QStringLiteral("12")},
      {1, folders::kKeyRole, QStringLiteral("N12")},
      {1, folders::kTagRole, QStringLiteral("t")},
      {1, Qt::TextAlignmentRole, int(Qt::AlignRight)},
      {1, folders::kImageRole, QVariant()},
      {2, Qt::ForegroundRole, QBrush(Qt::gray)},
      {2, folders::kKeyRole, QVariant()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(m.data(m.index(0, c.column), c.role), c.want) << c.column << " " << c.role;
  EXPECT_FALSE(m.data(m.index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_EQ(folders::ImageOf(row), 1);
  EXPECT_EQ(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Date"));

  // A key changed on a shown row moves in the index; a row taken out takes
  // its key along, so the key can be given again.
  row->setData(0, folders::kKeyRole, QStringLiteral("FK10"));
  EXPECT_EQ(KeysOf(&s.list).find(QStringLiteral("FK10")), row);
  EXPECT_FALSE(KeysOf(&s.list).contains(QStringLiteral("FK9")));
  std::unique_ptr<ListRow> taken = s.list.takeTopLevelItem(0);
  EXPECT_EQ(taken.get(), row);
  EXPECT_EQ(taken->index(), -1);
  EXPECT_FALSE(taken->isSelected());
  EXPECT_EQ(KeysOf(&s.list).size(), 0);
  EXPECT_NE(folders::AddKeyedItem(&s.list, nullptr, QStringLiteral("FK10"), QStringLiteral("C")),
            nullptr);
}

// One brush for the three cells: each answers it, a cell's own brush wins,
// a column beyond them has none.
TEST(ListView, SharedForegroundAnswersForEachCell) {
  Shown s;
  ListRow* row = folders::AddKeyedItem(&s.list, nullptr, QStringLiteral("PK1"), QStringLiteral("A"));
  ASSERT_NE(row, nullptr);
  QSignalSpy changed(s.list.listModel(), &QAbstractItemModel::dataChanged);
  row->setForegrounds(QBrush(Qt::blue));
  EXPECT_EQ(changed.size(), 3);  // the view repaints each cell
  row->setForeground(1, QBrush(Qt::gray));
  const folders::ListModel& m = *s.list.listModel();
  const QVariant want[] = {QBrush(Qt::blue), QBrush(Qt::gray), QBrush(Qt::blue)};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(m.data(m.index(0, c), Qt::ForegroundRole), want[c]) << c;
    EXPECT_EQ(QVariant(row->foreground(c)), want[c]) << c;
  }
  EXPECT_EQ(row->data(3, Qt::ForegroundRole), QVariant());
  EXPECT_EQ(row->data(-1, Qt::ForegroundRole), QVariant());
}

TEST(ListView, BatchRefusesKeysPresentOrMadeBefore) {
  Shown s;
  s.fill(3);
  QSignalSpy inserted(s.list.listModel(), &QAbstractItemModel::rowsInserted);
  folders::KeyedBatch batch(&s.list);
  EXPECT_EQ(batch.add(QStringLiteral("PK2"), QStringLiteral("x"), 2), nullptr);
  EXPECT_NE(batch.add(QStringLiteral("PK9"), QStringLiteral("x"), 2), nullptr);
  EXPECT_EQ(batch.add(QStringLiteral("PK9"), QStringLiteral("y"), 2), nullptr);
  batch.place();
  EXPECT_EQ(inserted.count(), 1);  // added to a filled list: one insertion
  EXPECT_EQ(s.list.topLevelItemCount(), 4);
  EXPECT_EQ(KeyOf(s.list.topLevelItem(3)), QStringLiteral("PK9"));
  folders::RemoveKeyedItem(&s.list, KeysOf(&s.list).find(QStringLiteral("PK1")));
  EXPECT_EQ(s.list.topLevelItemCount(), 3);
  EXPECT_EQ(KeyOf(s.list.topLevelItem(0)), QStringLiteral("PK2"));
  EXPECT_EQ(KeysOf(&s.list).find(QStringLiteral("PK1")), nullptr);
}

// A batch enters its keys in the list's own index as it makes its rows: a
// key is refused across the list and the batch alike, a batch that never
// places its rows takes their keys out again, a row renamed or rekeyed
// before it is placed is found under its new key, and a list emptied while
// a batch gathers still gets every row of the batch by key.
TEST(ListView, BatchKeysLiveInTheListsIndexUntilPlacedOrDropped) {
  Shown s;
  s.fill(3);
  const QString page = folders::PageHitKey(77, 3);
  {
    folders::KeyedBatch batch(&s.list);
    ASSERT_NE(batch.add(QStringLiteral("PK10"), QStringLiteral("x"), 2), nullptr);
    ASSERT_NE(batch.add(page, QStringLiteral("p"), 9), nullptr);
    EXPECT_TRUE(batch.contains(page));
    EXPECT_EQ(batch.add(page, QStringLiteral("again"), 9), nullptr);
  }
  EXPECT_EQ(s.list.topLevelItemCount(), 3);
  EXPECT_EQ(KeysOf(&s.list).size(), 3);
  EXPECT_EQ(KeysOf(&s.list).find(QStringLiteral("PK10")), nullptr);
  EXPECT_EQ(KeysOf(&s.list).find(page), nullptr);

  folders::KeyedBatch batch(&s.list);
  ListRow* renamed = batch.add(page, QStringLiteral("p"), 9);
  ListRow* rekeyed = batch.add(QStringLiteral("PK11"), QStringLiteral("y"), 2);
  ASSERT_NE(renamed, nullptr);
  ASSERT_NE(rekeyed, nullptr);
  // The row's characters move; its key in the index must follow them.
  renamed->setText(0, QStringLiteral("a much longer name than before"));
  folders::SetCellKey(rekeyed, 0, QStringLiteral("PK12"));
  EXPECT_EQ(batch.add(QStringLiteral("PK11"), QStringLiteral("z"), 2)->text(0),
            QStringLiteral("z"));
  batch.place();
  ASSERT_EQ(s.list.topLevelItemCount(), 6);
  EXPECT_EQ(KeysOf(&s.list).size(), 6);
  EXPECT_EQ(KeysOf(&s.list).find(page), renamed);
  EXPECT_EQ(KeysOf(&s.list).find(QStringLiteral("PK12")), rekeyed);
  EXPECT_EQ(KeyOf(KeysOf(&s.list).find(QStringLiteral("PK11"))), QStringLiteral("PK11"));

  // Gathering goes on after a placing, while the list is emptied meanwhile.
  ASSERT_NE(batch.add(QStringLiteral("PK20"), QStringLiteral("w"), 2), nullptr);
  folders::ClearKeyed(&s.list);
  ASSERT_NE(batch.add(QStringLiteral("PK21"), QStringLiteral("v"), 2), nullptr);
  batch.place();
  ASSERT_EQ(s.list.topLevelItemCount(), 2);
  EXPECT_EQ(KeysOf(&s.list).size(), 2);
  EXPECT_EQ(KeysOf(&s.list).find(QStringLiteral("PK20")), s.list.topLevelItem(0));
  EXPECT_EQ(KeysOf(&s.list).find(QStringLiteral("PK21")), s.list.topLevelItem(1));
  EXPECT_EQ(KeysOf(&s.list).find(QStringLiteral("PK1")), nullptr);
}

// Rows taken out by a rule: a few runs one removal each, rows spread all
// over a long list in one reset. Either way the rows left keep their order,
// places, keys, selection and current row, and the keys of the rows gone
// are free again.
TEST(ListView, RowsTakenOutByARuleLeaveTheRestAsTheyWere) {
  const struct Case {
    const char* what;
    int rows;
    bool (*drop)(int id);
    int removals;
    int resets;
  } cases[] = {
      {"two runs", 1000, [](int id) { return (id > 100 && id <= 200) || id > 990; }, 2, 0},
      {"every third row", 30000, [](int id) { return id % 3 == 0; }, 0, 1},
      {"none", 100, [](int) { return false; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shown s;
    s.list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    s.fill(c.rows);
    QList<int> chosen;
    for (int id : {2, 3, 150, 500, 999, c.rows})
      if (id <= c.rows) chosen << id;
    for (int id : chosen) s.list.topLevelItem(id - 1)->setSelected(true);
    s.list.setCurrentItem(s.list.topLevelItem(1), 0, QItemSelectionModel::NoUpdate);  // id 2
    QSignalSpy removals(s.list.listModel(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(s.list.listModel(), &QAbstractItemModel::modelReset);
    int gone = 0;
    for (int id = 1; id <= c.rows; ++id) gone += c.drop(id) ? 1 : 0;

    EXPECT_EQ(s.list.listModel()->removeIf([&c](const ListRow& r) { return c.drop(TagOf(&r).toInt()); }),
              gone);
    EXPECT_EQ(removals.count(), c.removals);
    EXPECT_EQ(resets.count(), c.resets);
    ASSERT_EQ(s.list.topLevelItemCount(), c.rows - gone);
    EXPECT_EQ(KeysOf(&s.list).size(), c.rows - gone);
    int at = 0;
    QList<int> selected;
    for (int id = 1; id <= c.rows; ++id) {
      ListRow* keyed = KeysOf(&s.list).find(folders::ItemKey(folders::kPicturePrefix, id));
      if (c.drop(id)) {
        ASSERT_EQ(keyed, nullptr) << id;
        continue;
      }
      ListRow* row = s.list.topLevelItem(at);
      ASSERT_EQ(keyed, row) << id;
      ASSERT_EQ(TagOf(row).toInt(), id);
      ASSERT_EQ(s.list.indexOfTopLevelItem(row), at);
      if (row->isSelected()) selected << id;
      ++at;
    }
    QList<int> kept;
    for (int id : chosen)
      if (!c.drop(id)) kept << id;
    EXPECT_EQ(selected, kept);
    ASSERT_NE(s.list.currentItem(), nullptr);
    EXPECT_EQ(TagOf(s.list.currentItem()).toInt(), 2);
  }
}

// The search results' entries of documents: page hits carry their head's
// Tag and go with it; a Tag of none (0) names no document.
TEST(ListView, SearchResultsDropEveryEntryOfTheDocumentsNamed) {
  Shown s;
  const QList<QPair<QString, int>> entries{
      {QStringLiteral("PK5"), 5},          {QStringLiteral("MK7"), 7},
      {folders::PageHitKey(7, 2), 7},      {QStringLiteral("PK70"), 70},
      {folders::PageHitKey(7, 3), 7},      {QStringLiteral("FK9"), 9},
      {QStringLiteral("PK11"), 0}};
  for (const auto& [key, tag] : entries) {
    folders::SearchResultRow row;
    row.key = key;
    row.text = key;
    row.tag = tag;
    ASSERT_TRUE(folders::AddSearchResult(&s.list, row));
  }
  EXPECT_EQ(folders::DropSearchResultsOf(&s.list, {7, 9, 0, 123}), 4);
  QStringList left;
  for (int i = 0; i < s.list.topLevelItemCount(); ++i) left << KeyOf(s.list.topLevelItem(i));
  EXPECT_EQ(left, (QStringList{"PK5", "PK70", "PK11"}));
  EXPECT_FALSE(KeysOf(&s.list).contains(folders::PageHitKey(7, 2)));
}

// A click handler pumps events (as opening a document does) while the list
// is refilled under it: afterwards nothing in the view names a row of the
// old fill, and the handler finds its row again by key in the new one.
TEST(ListView, RefillWhileAHandlerPumpsLeavesNoDanglingRow) {
  Shown s;
  s.fill(50);
  QPointer<ListView> list(&s.list);
  QString clickedKey;
  int foundTag = 0;
  bool current = false;
  int refills = 0;
  QObject::connect(&s.list, &ListView::itemClicked, [&](ListRow* row, int) {
    clickedKey = KeyOf(row);
    QTimer::singleShot(0, [&] {
      // The same documents under new Tags, in one reset.
      std::vector<std::unique_ptr<ListRow>> rows;
      for (int id = 1; id <= 50; ++id) {
        auto r = std::make_unique<ListRow>(QStringList{QStringLiteral("new %1").arg(id)});
        r->setData(0, folders::kKeyRole, folders::ItemKey(folders::kPicturePrefix, id));
        folders::SetTag(r.get(), 0, id + 1000);
        rows.push_back(std::move(r));
      }
      s.list.replaceItems(std::move(rows));
      ++refills;
    });
    // The reset runs from the event loop while this handler waits.
    static_cast<void>(QTest::qWaitFor([&] { return refills == 1; }, 30000));
    if (!list) return;
    ListRow* again = KeysOf(list).find(clickedKey);
    foundTag = again ? TagOf(again).toInt() : 0;
    current = list->currentItem() == nullptr ||
              list->indexOfTopLevelItem(list->currentItem()) >= 0;
  });
  ListRow* target = s.list.topLevelItem(4);
  QTest::mouseClick(s.list.viewport(), Qt::LeftButton, {},
                    s.list.visualItemRect(target).center());
  EXPECT_EQ(refills, 1);
  EXPECT_EQ(clickedKey, QStringLiteral("PK5"));
  EXPECT_EQ(foundTag, 1005);
  EXPECT_TRUE(current);
  for (ListRow* r : s.list.selectedItems()) EXPECT_GE(s.list.indexOfTopLevelItem(r), 0);
  EXPECT_TRUE(s.list.selectedItems().isEmpty());
  EXPECT_EQ(s.list.topLevelItem(4)->text(0), QStringLiteral("new 5"));
}

}  // namespace
