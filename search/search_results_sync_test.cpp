// The search results after the archive changed under them: a real search
// over a real archive fills the list, the rows are changed as a move, a
// delete, a merge or a split changes them, and the list is brought up to
// date.
#include "search/search_results_sync.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QWidget>
#include <functional>

#include "folders/folders_test_util.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "search/dlg_search.h"
#include "search/search_run.h"

namespace {

using folderstest::Add;
using folderstest::AddFolder;
using folderstest::Row;

// Folders Post (holding Sub) and Archive (holding Deep); in Post the
// pictures Letter and Note and the three pages of Multi, in Sub the
// picture Far. Every row is a hit.
struct Found {
  // The members are built in this order: the archive is opened from path, and part is given the
  // address of client, so neither pair may be swapped.
  QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  QWidget client;
  folders::MainFolders part{&client};
  // Turns null once the dialog is deleted, which the isSearching hook relies on.
  QPointer<dlgSearch> dialog = new dlgSearch;
  std::int32_t post = 0, sub = 0, archive = 0, deep = 0;
  std::int32_t letter = 0, note = 0, multi = 0, page2 = 0, page3 = 0, far = 0;

  Found() {
    // With 0 the run places its entries and handles events after every row instead of waiting for
    // time to pass. The setting is shared by all runs and is not put back.
    search::SearchRun::SetPumpInterval(0);
    part.hooks.isSearching = [this] { return dialog && dialog->m_bIsSearching; };
    // The run reaches the main window and the result list only through the dialog, so these must
    // be set before Start.
    dialog->mainFolders = &part;
    dialog->lvRealRef = part.lvSearchResults;
    dialog->lvFakeRef = part.lvFake;
    // Parents are added before what they hold, because each child row stores its parent's id.
    post = AddFolder(db, "Post");
    sub = AddFolder(db, "Sub", post);
    archive = AddFolder(db, "Archive");
    deep = AddFolder(db, "Deep", archive);
    letter = Add(db, Row("Letter", post));
    note = Add(db, Row("Note", post));
    // The head is added before its pages: their mark is "MC" followed by the head's id, which is
    // known only after this call.
    multi = Add(db, Row("Multi", post, false, "MP[Multi]"));
    page2 = Add(db, Row("Multi 2", post, false, QStringLiteral("MC%1").arg(multi), "20040105", 2));
    page3 = Add(db, Row("Multi 3", post, false, QStringLiteral("MC%1").arg(multi), "20040105", 3));
    far = Add(db, Row("Far", sub));
    search::SearchRun run(dialog, &db, false);
    run.Start();
    // No condition, so all ten rows come back as hits, in the order they were added.
    dao::Recordset rs = db.openForwardOnly(QStringLiteral(
        "SELECT ID, Name, Date, Parent, IsFolder, Template1, Page FROM Folders ORDER BY ID"));
    search::RunRows(run, rs);
    // RunRows leaves the run open at the last row; End clears the searching state and lets the
    // list paint again. A run that failed has ended already.
    if (run.Running()) run.End();
  }
  // Runs before the members are destroyed, so the dialog goes while the list and the archive it
  // refers to still exist.
  ~Found() { delete dialog; }

  folders::ListView* list() const { return part.lvSearchResults; }
  // Every entry's key and Location.
  QMap<QString, QString> entries() const {
    // Keyed by the entry's key, so a key listed twice would show only once here; the test
    // therefore compares the number of keys as well.
    QMap<QString, QString> out;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
      out.insert(folders::KeyOf(list()->topLevelItem(i)), list()->topLevelItem(i)->text(1));
    return out;
  }
  void exec(const QString& sql) { db.execute(sql); }
  static QString pk(std::int32_t id) { return folders::ItemKey(folders::kPicturePrefix, id); }
  static QString mk(std::int32_t id) { return folders::ItemKey(folders::kMultipagePrefix, id); }
  static QString fk(std::int32_t id) { return folders::ItemKey(folders::kFolderPrefix, id); }
};

// Each case edits the rows by SQL, refreshes the list and applies the same change by hand to the
// entries noted before. Whatever it leaves alone in want must come through the refresh unchanged.
TEST(SearchResultsSync, EntriesFollowTheRowsTheyShow) {
  struct Case {
    const char* what;
    // Changes the archive, brings the list up to date and changes the
    // entries expected as it should have.
    std::function<void(Found&, QMap<QString, QString>&)> act;
  };
  const Case cases[] = {
      {"a multipage document moved: every page hit shows its new place",
       [](Found& f, QMap<QString, QString>& want) {
         // The one value for %2 fills both places, so the head and the pages marked with its id
         // move together.
         f.exec(QStringLiteral("UPDATE Folders SET Parent = %1 WHERE ID = %2 OR Template1 = 'MC%2'")
                    .arg(f.deep)
                    .arg(f.multi));
         // The head's id is enough: the page hits carry it as their Tag and are looked at with it.
         search::RefreshSearchResults(f.list(), f.db, {f.multi});
         for (const QString& key : {f.mk(f.multi), folders::PageHitKey(f.multi, 2),
                                    folders::PageHitKey(f.multi, 3)})
           want[key] = "\\Archive\\Deep";
       }},
      {"a folder moved: it and everything found below it show the new place",
       [](Found& f, QMap<QString, QString>& want) {
         // Only Sub's own row changes. Far still has Sub as its parent, yet its path is now
         // longer, which is why a folder among the ids makes the refresh look at every entry.
         f.exec(QStringLiteral("UPDATE Folders SET Parent = %1 WHERE ID = %2").arg(f.deep).arg(f.sub));
         search::RefreshSearchResults(f.list(), f.db, {f.sub});
         // A folder's Location is the path of its parent, so Sub itself is not part of it, while
         // Far's ends in Sub.
         want[f.fk(f.sub)] = "\\Archive\\Deep";
         want[f.pk(f.far)] = "\\Archive\\Deep\\Sub";
       }},
      {"a document moved to the top level",
       [](Found& f, QMap<QString, QString>& want) {
         // Without a parent there is no path to write; the entry stays with an empty Location.
         f.exec(QStringLiteral("UPDATE Folders SET Parent = Null WHERE ID = %1").arg(f.letter));
         search::RefreshSearchResults(f.list(), f.db, {f.letter});
         want[f.pk(f.letter)] = QString();
       }},
      {"a document deleted",
       [](Found& f, QMap<QString, QString>& want) {
         f.exec(QStringLiteral("DELETE FROM Folders WHERE ID = %1").arg(f.letter));
         search::RefreshSearchResults(f.list(), f.db, {f.letter});
         want.remove(f.pk(f.letter));
       }},
      {"a picture made a page of another document",
       [](Found& f, QMap<QString, QString>& want) {
         // Note's row still exists but is no longer a picture of its own, so its entry must leave.
         // No entry for page 4 is expected: a refresh never adds one.
         f.exec(QStringLiteral("UPDATE Folders SET Template1 = 'MC%1', Page = 4 WHERE ID = %2")
                    .arg(f.multi)
                    .arg(f.note));
         search::RefreshSearchResults(f.list(), f.db, {f.note, f.multi});
         want.remove(f.pk(f.note));
       }},
      {"a multipage document split into pictures",
       [](Found& f, QMap<QString, QString>& want) {
         // All three rows remain as plain pictures, but the entries were made for a head and its
         // pages. They leave, and the new pictures are not listed in their place.
         f.exec(QStringLiteral(
                    "UPDATE Folders SET Template1 = Null, Page = 1 WHERE ID = %1 OR Template1 = 'MC%1'")
                    .arg(f.multi));
         search::RefreshSearchResults(f.list(), f.db, {f.multi});
         want.remove(f.mk(f.multi));
         want.remove(folders::PageHitKey(f.multi, 2));
         want.remove(folders::PageHitKey(f.multi, 3));
       }},
      {"a folder's contents deleted: every entry looked at",
       [](Found& f, QMap<QString, QString>& want) {
         f.exec(QStringLiteral("DELETE FROM Folders WHERE ID = %1 OR ID = %2").arg(f.sub).arg(f.far));
         // No ids are passed here, so the entries of the deleted rows have to be found by looking
         // at the whole list.
         search::RefreshSearchResults(f.list(), f.db);
         want.remove(f.fk(f.sub));
         want.remove(f.pk(f.far));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new archive and search for each case, as the changes would otherwise add up.
    Found f;
    QMap<QString, QString> want = f.entries();
    // Four folders, three pictures, one head and two further pages. The checks up to the act make
    // sure that the Locations are right before anything changes.
    ASSERT_EQ(want.size(), 10);
    ASSERT_EQ(want.value(folders::PageHitKey(f.multi, 3)), "\\Post");
    ASSERT_EQ(want.value(f.pk(f.far)), "\\Post\\Sub");
    c.act(f, want);
    EXPECT_EQ(f.entries(), want);
    EXPECT_EQ(folders::KeysOf(f.list()).size(), want.size());
  }
}

}  // namespace
