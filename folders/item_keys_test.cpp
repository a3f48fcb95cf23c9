/*
 * Checks the item keys from both ends: the makers against QString::number, the readers against
 * good and malformed keys, and KeyIndex with GetListItem on keys that share an id. The choice of
 * the current document is walked through rule by rule. IsValidFolder runs against a real archive
 * database from the test helpers.
 */
#include "folders/item_keys.h"

#include <gtest/gtest.h>

#include "folders/folders_test_util.h"
#include "foundations/test_colour_log.h"

namespace folders {
namespace {

TEST(ItemKeys, IdFromKey) {
  const QChar nul(0);
  struct Case {
    QString key;
    std::int32_t id;
    bool logged;
  };
  // The cases sit on the edges: the largest 32-bit id and the one above it, blanks before the
  // digits, and a NUL straight after the prefix, which leaves no digits to read. "FK0" and the bad
  // keys both give 0, hence the separate logged flag.
  const Case cases[] = {
      {"PK1234", 1234, false},
      {QString("MK77") + nul + "3", 77, false},
      {"FK0", 0, false},
      {"PY5", 5, false},  {"RY6", 6, false},  {"DY7", 7, false}, {"TY8", 8, false},
      {"HY9", 9, false},  {"RK10", 10, false}, {"UK11", 11, false},
      {"PK  12", 12, false},
      {"PK2147483647", 2147483647, false},
      {"pk12", 0, true},
      {"DK5", 0, true},
      {"PK", 0, true},
      {"PK12a", 0, true},
      {"PK99999999999", 0, true},
      {"PK2147483648", 0, true},
      {"PK-5", 0, true},
      {QString("PK") + nul + "5", 0, true},
      {"P", 0, true},
      {"", 0, true},
  };
  for (const Case& c : cases) {
    // A log for each case, so that one line counted below belongs to that key.
    ColourLog log;
    EXPECT_EQ(lvSubstractIDFromKey(c.key), c.id) << qPrintable(c.key);
    if (c.logged) {
      ASSERT_EQ(log.lines().size(), 1) << qPrintable(c.key);
      EXPECT_TRUE(log.has("Invalid key: " + c.key, LOG_ERROR)) << qPrintable(c.key);
    } else {
      EXPECT_TRUE(log.lines().isEmpty()) << qPrintable(c.key);
    }
  }
}

// Keys written digit by digit read as the prefix and QString::number.
TEST(ItemKeys, KeysSpellTheirNumbersAsNumberDoes) {
  // The 64-bit extremes matter most: INT64_MIN has no positive counterpart and, with its sign,
  // fills all twenty places ItemKey reserves.
  for (std::int64_t id : {std::int64_t(0), std::int64_t(7), std::int64_t(-7), std::int64_t(1234567),
                          std::int64_t(INT32_MAX), std::int64_t(INT32_MIN), INT64_MAX, INT64_MIN}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ItemKey(kPicturePrefix, id), kPicturePrefix + QString::number(id));
    EXPECT_EQ(ItemKey(QString(), id), QString::number(id));
  }
  // INT32_MIN on both sides gives the longest page hit: two numbers of eleven characters around
  // the NUL.
  for (std::int32_t head : {0, 77, -77, INT32_MAX, INT32_MIN})
    for (int page : {0, 3, 100, -1, INT32_MIN}) {
      SCOPED_TRACE(head);
      SCOPED_TRACE(page);
      EXPECT_EQ(PageHitKey(head, page),
                "MK" + QString::number(head) + QChar(0) + QString::number(page));
    }
}

TEST(ItemKeys, KindTests) {
  const QString hit = PageHitKey(77, 3);
  EXPECT_EQ(hit.size(), 6);  // the NUL is part of the key
  EXPECT_TRUE(IsMultipageKey(hit));
  EXPECT_TRUE(IsUpKey("RK1"));
  EXPECT_TRUE(IsFolderKey(kRootKey));
  EXPECT_TRUE(IsPictureKey("PK1"));
  EXPECT_FALSE(IsPictureKey("pk1"));
  for (const char* k : {"DY1", "RY1", "TY1", "HY1", "PY1", "UK1"}) EXPECT_TRUE(IsStoredFileKey(k)) << k;
  // "DK1" and "RK1" are kinds without a stored file; "uk1" shows that case counts.
  for (const char* k : {"PK1", "MK1", "FK1", "DK1", "RK1", "uk1"}) EXPECT_FALSE(IsStoredFileKey(k)) << k;
  EXPECT_EQ(DateKey(""), "DT");
  EXPECT_EQ(DateKey("20040105"), "DT20040105");
}

// From line to line the rule that decided before is switched off: first the multipage view, then a
// shown id above 0, then the selected key. The bad key yields 0 where no key at all leaves -1.
TEST(ItemKeys, CurrentDocument) {
  const QString hit = PageHitKey(77, 3);
  const QString bad = "DK4";
  EXPECT_EQ(CurrentDocumentId(true, 77, 12, &hit), 77);
  EXPECT_EQ(CurrentDocumentId(false, 0, 12, &hit), 12);
  EXPECT_EQ(CurrentDocumentId(false, 0, -1, &hit), 77);
  EXPECT_EQ(CurrentDocumentId(false, 0, -1, &bad), 0);
  EXPECT_EQ(CurrentDocumentId(false, 0, -1, nullptr), -1);
  EXPECT_EQ(CurrentDocumentId(false, 0, 0, nullptr), 0);
}

// The index stores the pointer and does not read the item; the key is handed to add separately.
struct Item {
  QString key;
};

// Items sharing id 12 are added from the last prefix tried to the first, so each one added takes
// over the look-up without a prefix from the one before.
TEST(ItemKeys, IndexRefusesASecondKeyAndLooksUpInOrder) {
  KeyIndex<Item> index;
  Item uk{"UK12"}, pk{"PK12"}, mk{"MK12"}, fk{"FK12"}, rk{"RK12"}, dk{"DK12"};
  Item head{"MK77"}, page{PageHitKey(77, 3)};
  ASSERT_TRUE(index.add(uk.key, &uk));
  Item again{"UK12"};
  EXPECT_FALSE(index.add(again.key, &again));
  EXPECT_EQ(index.find("UK12"), &uk);
  EXPECT_EQ(GetListItem(index, 12), &uk);
  // The up entry and the placeholder go in as well, yet the folder is found: their prefixes are
  // not in the look-up order.
  for (Item* i : {&rk, &dk, &fk}) ASSERT_TRUE(index.add(i->key, i));
  EXPECT_EQ(GetListItem(index, 12), &fk);
  ASSERT_TRUE(index.add(mk.key, &mk));
  EXPECT_EQ(GetListItem(index, 12), &mk);
  ASSERT_TRUE(index.add(pk.key, &pk));
  EXPECT_EQ(GetListItem(index, 12), &pk);
  EXPECT_EQ(GetListItem(index, 12, kUpPrefix), &rk);
  EXPECT_EQ(GetListItem(index, 12, kPlaceholderPrefix), &dk);
  EXPECT_EQ(GetListItem(index, 13), nullptr);

  // Head row and page hit share id 77 but not their text, so both fit in one index.
  ASSERT_TRUE(index.add(head.key, &head));
  ASSERT_TRUE(index.add(page.key, &page));
  EXPECT_EQ(GetListItem2(index, PageHitKey(77, 3)), &page);
  EXPECT_EQ(GetListItem2(index, "MK77"), &head);
  EXPECT_EQ(GetListItem(index, 77), &head);
  EXPECT_TRUE(index.remove("MK77"));
  EXPECT_EQ(GetListItem(index, 77), nullptr);  // a page hit is never found by id
}

TEST(ItemKeys, ValidFolder) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t folder = folderstest::AddFolder(db, "A");
  // An existing row that is no folder must fail as a missing id does.
  const std::int32_t doc = folderstest::Add(db, {"Scan 1", folder});
  EXPECT_TRUE(IsValidFolder(db, 0));
  EXPECT_TRUE(IsValidFolder(db, folder));
  EXPECT_FALSE(IsValidFolder(db, doc));
  EXPECT_FALSE(IsValidFolder(db, -5));
  EXPECT_FALSE(IsValidFolder(db, 999));
  // The id was valid in db, so the false below comes from the database and not from the id.
  dao::Database none;
  EXPECT_FALSE(IsValidFolder(none, folder));
}

}  // namespace
}  // namespace folders
