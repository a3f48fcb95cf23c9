/*
 * Runs CheckEntries on real archives: a case builds documents, changes their rows by SQL as
 * another program would, and compares the fate of the entry as it was shown before. Document list
 * cases get an archive each, while the search hits share one archive and one call. The helpers
 * have to agree on name, date and page count, because the search for a deleted head's former page
 * 2 matches on all three.
 */
#include "folders/entry_check.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

#include "folders/folders_test_util.h"
#include "folders/item_keys.h"

namespace folders {
namespace {

using folderstest::Add;
using folderstest::Row;

// The Template1 of a follow-up page: MC(12) gives "MC12", a page of the document headed by row 12.
QString MC(std::int32_t head) { return QStringLiteral("MC%1").arg(head); }

// The column name is put into the statement because SQL cannot bind one; the value and id are
// bound. An empty QVariant stores Null, which makes a document a plain picture or moves it to the
// top level.
void Set(dao::Database& db, std::int32_t id, const QString& column, const QVariant& value) {
  db.execute(QStringLiteral("UPDATE Folders SET %1 = ?1 WHERE ID = ?2").arg(column), {value, id});
}
// Page count, name and date stay empty, as the check of search results reads only key and tag.
ShownEntry Hit(const QString& key, std::int32_t tag) {
  ShownEntry e;
  e.key = key;
  e.tag = tag;
  return e;
}

void Delete(dao::Database& db, std::int32_t id) {
  db.execute(QStringLiteral("DELETE FROM Folders WHERE ID = ?1"), {id});
}

// A folder's documents as its list shows them, changed afterwards by
// another program, then checked entry by entry.
struct Archive {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  // Declared after db, because members are initialised in order and AddFolder needs the open
  // database.
  std::int32_t folder = folderstest::AddFolder(db, "F");
  // A document of `pages` pages named `name`: its head, then its pages.
  QList<std::int32_t> document(const QString& name, int pages) {
    // The list index is the page number less one: document("x", 3) gives an "MP" head in ids[0]
    // and pages 2 and 3 in ids[1] and ids[2], both naming ids[0].
    QList<std::int32_t> ids{Add(db, Row(name, folder, false, pages > 1 ? QVariant("MP") : QVariant()))};
    for (int p = 2; p <= pages; ++p) ids << Add(db, Row("p", folder, false, MC(ids[0]), "20040105", p));
    return ids;
  }
  ShownEntry entry(std::int32_t id, int pages, const QString& name) {
    const QString prefix = pages > 1 ? kMultipagePrefix : kPicturePrefix;
    // The page column takes the form ListRowOf gives it: the count for a multipage document, a
    // single space for a picture.
    return {ItemKey(prefix, id), id, pages > 1 ? QString::number(pages) : QStringLiteral(" "), name,
            QStringLiteral("DT20040105")};
  }
  // What the deletion of page 1 does: page 2 heads the rest, under the
  // head's name and date.
  std::int32_t removeFirstPage(const QList<std::int32_t>& ids, const QString& name) {
    Delete(db, ids[0]);
    Set(db, ids[1], "Template1", "MP");
    Set(db, ids[1], "Name", name);
    Set(db, ids[1], "Page", 1);
    // The remaining pages move down by one: of three, ids[2] was page 3 and becomes page 2 under
    // ids[1]. The count is then 2, the 3 - 1 that the search for a former page 2 asks for.
    for (int i = 2; i < ids.size(); ++i) {
      Set(db, ids[i], "Template1", MC(ids[1]));
      Set(db, ids[i], "Page", i);
    }
    return ids[1];
  }
};

// Only the Changed cases fill keyNow, since the loop compares the row for no other fate.
TEST(EntryCheck, DocumentListEntriesStandChangeOrGo) {
  struct Case {
    const char* what;
    // Makes the document, changes it as another program would, and
    // returns the entry as the list showed it before.
    std::function<ShownEntry(Archive&, QSet<std::int32_t>& listed, QString& keyNow)> run;
    EntryFate fate;
    QString pages;  // Changed: the page column now
  };
  const Case cases[] = {
      {"untouched picture",
       [](Archive& a, QSet<std::int32_t>&, QString&) { return a.entry(a.document("x", 1)[0], 1, "x"); },
       EntryFate::Stands, {}},
      {"renamed and moved: still the document",
       [](Archive& a, QSet<std::int32_t>&, QString&) {
         const auto ids = a.document("x", 1);
         // Neither name nor parent is compared for a row that still exists, only key and page
         // count, so the entry stands though its text is out of date.
         Set(a.db, ids[0], "Name", "y");
         Set(a.db, ids[0], "Parent", QVariant());
         return a.entry(ids[0], 1, "x");
       },
       EntryFate::Stands, {}},
      {"deleted picture",
       [](Archive& a, QSet<std::int32_t>&, QString&) {
         const auto ids = a.document("x", 1);
         Delete(a.db, ids[0]);
         return a.entry(ids[0], 1, "x");
       },
       EntryFate::Gone, {}},
      {"last page deleted",
       [](Archive& a, QSet<std::int32_t>&, QString& keyNow) {
         const auto ids = a.document("x", 3);
         // The key stays the same; the count of 2 against the 3 shown is what makes the entry
         // Changed.
         Delete(a.db, ids[2]);
         keyNow = ItemKey(kMultipagePrefix, ids[0]);
         return a.entry(ids[0], 3, "x");
       },
       EntryFate::Changed, "2"},
      {"first page deleted: page 2 heads the rest",
       [](Archive& a, QSet<std::int32_t>&, QString& keyNow) {
         const auto ids = a.document("x", 3);
         keyNow = ItemKey(kMultipagePrefix, a.removeFirstPage(ids, "x"));
         return a.entry(ids[0], 3, "x");
       },
       EntryFate::Changed, "2"},
      {"first page deleted, the new head listed already",
       [](Archive& a, QSet<std::int32_t>& listed, QString&) {
         const auto ids = a.document("x", 3);
         // The new head counts as listed and is passed over, so one document does not get two
         // entries.
         listed << a.removeFirstPage(ids, "x");
         return a.entry(ids[0], 3, "x");
       },
       EntryFate::Gone, {}},
      {"first page deleted and renamed: not known",
       [](Archive& a, QSet<std::int32_t>&, QString&) {
         const auto ids = a.document("x", 3);
         // The search goes by the name the entry shows, "x", and finds no row under it.
         a.removeFirstPage(ids, "renamed");
         return a.entry(ids[0], 3, "x");
       },
       EntryFate::Gone, {}},
      {"merged into a document not listed",
       [](Archive& a, QSet<std::int32_t>&, QString& keyNow) {
         const auto head = a.document("h", 2);
         const auto ids = a.document("x", 1);
         Set(a.db, ids[0], "Template1", MC(head[0]));
         // As page 3 the picture lengthens the two-page document, so the entry that now shows that
         // document has "3" in its page column.
         Set(a.db, ids[0], "Page", 3);
         keyNow = ItemKey(kMultipagePrefix, head[0]);
         return a.entry(ids[0], 1, "x");
       },
       EntryFate::Changed, "3"},
      {"merged into a listed document",
       [](Archive& a, QSet<std::int32_t>& listed, QString&) {
         const auto head = a.document("h", 2);
         const auto ids = a.document("x", 1);
         Set(a.db, ids[0], "Template1", MC(head[0]));
         // A listed head ends the check before any page is counted, so this case need not set
         // Page.
         listed << head[0];
         return a.entry(ids[0], 1, "x");
       },
       EntryFate::Gone, {}},
      {"a picture now heads a merge",
       [](Archive& a, QSet<std::int32_t>&, QString& keyNow) {
         const auto ids = a.document("x", 1);
         Set(a.db, ids[0], "Template1", "MP");
         // The added page 2 gives the count of "2"; the picture's own row now has the multipage
         // prefix in its key.
         Add(a.db, Row("p", a.folder, false, MC(ids[0]), "20040105", 2));
         keyNow = ItemKey(kMultipagePrefix, ids[0]);
         return a.entry(ids[0], 1, "x");
       },
       EntryFate::Changed, "2"},
      {"split: the head is a picture",
       [](Archive& a, QSet<std::int32_t>&, QString& keyNow) {
         const auto ids = a.document("x", 2);
         Set(a.db, ids[0], "Template1", QVariant());
         // Both pages become pictures, but the entry follows its own id and shows only the former
         // head.
         Set(a.db, ids[1], "Template1", QVariant());
         keyNow = ItemKey(kPicturePrefix, ids[0]);
         return a.entry(ids[0], 2, "x");
       },
       EntryFate::Changed, " "},
      {"the up entry",
       [](Archive&, QSet<std::int32_t>&, QString&) {
         // Up entries are skipped before any row is looked up, so tag 0 needs no row.
         return ShownEntry{ItemKey(kUpPrefix, 0), 0, " ", "..", "DT"};
       },
       EntryFate::Stands, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Archive a;
    QSet<std::int32_t> listed;
    QString keyNow;
    const ShownEntry shown = c.run(a, listed, keyNow);
    // The folder has to be given: with the default of -1 a deleted head's former page 2 is not
    // looked for, and that case would end as Gone.
    const QList<EntryNow> now = CheckEntries(a.db, EntryList::Documents, {shown}, a.folder,
                                             [&](std::int32_t id) { return listed.contains(id); });
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(int(now[0].fate), int(c.fate));
    if (c.fate != EntryFate::Changed) continue;
    EXPECT_EQ(now[0].row.key.toStdString(), keyNow.toStdString());
    // The id comes from the expected key, not from the entry's tag, because a Changed entry may
    // now show another row.
    EXPECT_EQ(now[0].row.id, lvSubstractIDFromKey(keyNow));
    EXPECT_EQ(now[0].row.pages, c.pages);
    EXPECT_EQ(now[0].row.dateKey, "DT20040105");
  }
}

TEST(EntryCheck, SearchHitsStandOrGoAndManyAreReadTogether) {
  Archive a;
  const auto doc = a.document("doc", 3);
  const auto gone = a.document("gone", 1);
  const auto split = a.document("split", 2);
  Delete(a.db, gone[0]);
  // Two pages remain, so the hit on page 2 stands and the one on page 3 goes.
  Delete(a.db, doc[2]);  // page 3
  // Page 2 still names this head, but a page hit needs a head that is multipage, so both hits on
  // the document go.
  Set(a.db, split[0], "Template1", QVariant());
  struct Case {
    ShownEntry hit;
    EntryFate fate;
  };
  const Case cases[] = {
      {Hit(ItemKey(kMultipagePrefix, doc[0]), doc[0]), EntryFate::Stands},
      {Hit(PageHitKey(doc[0], 2), doc[0]), EntryFate::Stands},
      {Hit(PageHitKey(doc[0], 3), doc[0]), EntryFate::Gone},  // past the last page
      {Hit(ItemKey(kPicturePrefix, gone[0]), gone[0]), EntryFate::Gone},
      {Hit(ItemKey(kMultipagePrefix, split[0]), split[0]), EntryFate::Gone},
      {Hit(PageHitKey(split[0], 2), split[0]), EntryFate::Gone},
      {Hit(ItemKey(kFolderPrefix, a.folder), a.folder), EntryFate::Stands},
  };
  QList<ShownEntry> hits;
  for (const Case& c : cases) hits << c.hit;
  // Past one statement's run of ids: the rest are read all the same.
  for (int i = 0; i < 250; ++i) hits << Hit(ItemKey(kPicturePrefix, 100000 + i), 100000 + i);
  // Folder and listed ids are left out, as the check of search results uses neither.
  const QList<EntryNow> now = CheckEntries(a.db, EntryList::SearchResults, hits);
  ASSERT_EQ(now.size(), hits.size());
  // Results keep the order of the entries, so the first ones line up with cases.
  for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i)
    EXPECT_EQ(int(now[i].fate), int(cases[i].fate)) << i;
  // No row has an id from 100000 to 100249, so each of these hits is Gone.
  for (qsizetype i = qsizetype(std::size(cases)); i < hits.size(); ++i) EXPECT_EQ(int(now[i].fate), int(EntryFate::Gone));

  // The key rule the search results' own refresh shares.
  EXPECT_TRUE(StillShows(PageHitKey(7, 2), 7, ItemKey(kMultipagePrefix, 7)));
  // A page hit is compared with its head's multipage key, so a head that became a picture no
  // longer matches.
  EXPECT_FALSE(StillShows(PageHitKey(7, 2), 7, ItemKey(kPicturePrefix, 7)));
  EXPECT_FALSE(StillShows(ItemKey(kPicturePrefix, 7), 7, QString()));
  // A follow-up page has no entry of its own, hence the empty key, which StillShows turns down.
  EXPECT_EQ(EntryKeyOf(7, false, MC(3)), QString());
  EXPECT_EQ(EntryKeyOf(7, true, QString()), ItemKey(kFolderPrefix, 7));
  EXPECT_EQ(EntryKeyOf(7, false, "FFSTR_PDF"), ItemKey(kPdfPrefix, 7));

  // An archive that cannot be read says so.
  dao::Database closed;
  // A database that was never opened must throw; an empty result would make each hit look deleted.
  EXPECT_THROW(CheckEntries(closed, EntryList::SearchResults, hits), dao::DaoError);
}

}  // namespace
}  // namespace folders
