#include "folders/id_key_table.h"

#include <gtest/gtest.h>

#include <QString>
#include <map>
#include <vector>
#include <random>

#include "folders/item_keys.h"

namespace folders {
namespace {

TEST(IdKeyTable, PacksOnlyKeysWrittenPlainly) {
  struct Case {
    QString key;
    bool packed;
  };
  const Case cases[] = {
      {"PK1234", true},       {"FK0", true},           {"MK4294967295", true},
      {"MK4294967296", false}, {"PK00", false},         {"PK012", false},
      {"PK 12", false},       {"pk12", false},         {"Pk12", false},
      {"PK", false},          {"P1", false},           {"", false},
      {"PK12a", false},       {"PK-5", false},         {QString("MK77") + QChar(0) + "3", false},
      {"PK99999999999", false}, {QString::fromUtf8("ÄK12"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(PackedKey(c.key) != 0, c.packed) << qPrintable(c.key);
  // One number per text, and prefix + id packs as its text does.
  EXPECT_NE(PackedKey(QStringLiteral("PK12")), PackedKey(QStringLiteral("KP12")));
  EXPECT_NE(PackedKey(QStringLiteral("PK12")), PackedKey(QStringLiteral("PK120")));
  EXPECT_EQ(PackedKey(QStringLiteral("PK"), 12), PackedKey(QStringLiteral("PK12")));
  EXPECT_EQ(PackedKey(QStringLiteral("FK"), 0), PackedKey(QStringLiteral("FK0")));
  EXPECT_EQ(PackedKey(QStringLiteral("PK"), -1), 0u);
  EXPECT_EQ(PackedKey(QStringLiteral("pk"), 1), 0u);
}

// Random adds, finds and removes against std::map: the table answers as the
// map does, through growth and the back shifts of removal.
TEST(IdKeyTable, AnswersAsAMapThroughGrowthAndRemoval) {
  std::mt19937_64 random(20261213);
  IdKeyTable table;
  std::map<std::uint64_t, void*> expected;
  // Few distinct keys, so adds meet present keys and removes find them.
  auto key = [&] { return PackedKey(QStringLiteral("PK"), std::int64_t(random() % 5000)); };
  for (int step = 0; step < 60000; ++step) {
    const std::uint64_t k = key();
    void* value = reinterpret_cast<void*>(std::uintptr_t(step + 1));
    switch (random() % 3) {
      case 0: {
        const bool fresh = expected.emplace(k, value).second;
        ASSERT_EQ(table.add(k, value), fresh) << step;
        break;
      }
      case 1:
        ASSERT_EQ(table.remove(k), expected.erase(k) == 1) << step;
        break;
      default: {
        const auto it = expected.find(k);
        ASSERT_EQ(table.find(k), it == expected.end() ? nullptr : it->second) << step;
        ASSERT_EQ(table.contains(k), it != expected.end()) << step;
      }
    }
    ASSERT_EQ(table.size(), expected.size()) << step;
  }
  for (const auto& [k, v] : expected) EXPECT_EQ(table.find(k), v);
  IdKeyTable moved = std::move(table);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.find(expected.begin()->first), nullptr);
  EXPECT_EQ(moved.size(), expected.size());
  moved.clear();
  EXPECT_EQ(moved.find(expected.begin()->first), nullptr);
  EXPECT_TRUE(moved.add(expected.begin()->first, nullptr));
  EXPECT_TRUE(moved.contains(expected.begin()->first));  // a null item is present all the same
}

// Keys with and without a number live side by side; a key that only reads
// like another ("PK012", "PK12") is a key of its own.
TEST(IdKeyTable, IndexKeepsKeysWithoutANumberApart) {
  struct Item {
    QString key;
  };
  KeyIndex<Item> index;
  Item plain{"PK12"}, padded{"PK012"}, lower{"pk12"}, hit{PageHitKey(12, 2)};
  for (Item* i : {&plain, &padded, &lower, &hit}) ASSERT_TRUE(index.add(i->key, i)) << qPrintable(i->key);
  for (Item* i : {&plain, &padded, &lower, &hit}) {
    EXPECT_FALSE(index.add(i->key, i)) << qPrintable(i->key);
    EXPECT_EQ(index.find(i->key), i) << qPrintable(i->key);
  }
  EXPECT_EQ(index.size(), 4);
  EXPECT_EQ(GetListItem(index, 12), &plain);
  EXPECT_EQ(index.find(QStringLiteral("pk"), 12), &lower);
  EXPECT_TRUE(index.remove("PK12"));
  EXPECT_EQ(GetListItem(index, 12), nullptr);
  EXPECT_EQ(index.find("PK012"), &padded);
  EXPECT_TRUE(index.remove("PK012"));
  EXPECT_FALSE(index.remove("PK012"));
  EXPECT_EQ(index.size(), 2);
}

// An index emptied with its room kept holds nothing afterwards, numbered or
// not, and fills again as a new one; the text keys go with what it returns.
TEST(IdKeyTable, IndexEmptiedWithItsRoomFillsAgain) {
  struct Item {
    QString key;
  };
  for (std::size_t most : {std::size_t(0), std::size_t(1) << 18}) {
    SCOPED_TRACE(most);
    KeyIndex<Item> index;
    std::vector<Item> items;
    for (int i = 0; i < 3000; ++i) items.push_back({ItemKey(kPicturePrefix, i)});
    Item hit{PageHitKey(12, 2)};
    for (Item& i : items) ASSERT_TRUE(index.add(i.key, &i));
    ASSERT_TRUE(index.add(hit.key, &hit));
    KeyIndex<Item> old = index.takeKeepingRoom(most);
    EXPECT_EQ(index.size(), 0);
    EXPECT_EQ(old.find(hit.key), &hit);
    for (const Item& i : items) EXPECT_EQ(index.find(i.key), nullptr);
    EXPECT_EQ(index.find(hit.key), nullptr);
    for (int i = 2999; i >= 0; --i) ASSERT_TRUE(index.add(items[std::size_t(i)].key, &items[std::size_t(i)]));
    EXPECT_FALSE(index.add(items[7].key, &hit));
    EXPECT_EQ(index.size(), 3000);
    for (const Item& i : items) EXPECT_EQ(index.find(i.key), &i);
  }
}

}  // namespace
}  // namespace folders
