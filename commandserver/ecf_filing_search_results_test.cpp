// The channel's moves, deletes, merges and splits over a real archive with
// the folder part's real lists: what a real search listed before is brought
// up to date or leaves, so that no entry stays behind naming a document
// that moved, went or became something else.

#include <gtest/gtest.h>

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "commandserver/ecf_delete_move_commands.h"
#include "commandserver/ecf_filing_window.h"
#include "commandserver/ecf_merge_split_commands.h"
#include "commandserver/ecf_move_folder_command.h"
#include "editing/delete_test_archive.h"
#include "folders/item_keys.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/database.h"
#include "search/dlg_search.h"
#include "search/search_run.h"

namespace {

// Each case's own folder Post holds the pictures A and B and the folder
// Sub; Sub holds the three-page document M. A search finds every row.
class EcfSearchResults : public deletetest::DeleteArchiveTest {
 protected:
  // The fixture keeps ownership of part. FilingWindow holds it only in a QPointer, so handing over
  // the raw pointer passes no ownership.
  void SetUp() override {
    DeleteArchiveTest::SetUp();
    part = std::make_unique<folders::MainFolders>(&client);
    part->hooks.database = []() -> dao::Database* { return &g_dbMain; };
    ECF::FilingWindow w;
    w.folders = part.get();
    ECF::SetFilingWindow(std::move(w));
    search::SearchRun::SetPumpInterval(0);
  }
 public:
  // The cases' commands reach these through the fixture.
  void makeDocuments(const QString& suffix) {
    // The rounds of one test share an archive, so the suffix keeps each round's Post apart from
    // those before it.
    post = addFolder("Post" + suffix);
    sub = addFolder("Sub", post);
    a = addDocument("A", post, 1)[0];
    b = addDocument("B", post, 1)[0];
    m = addDocument("M", sub, 3, {1, 2});
  }
  // Feeds every row of Folders to a search run by hand, in id order, so what is found does not
  // depend on any search terms.
  void searchEverything() {
    QPointer<dlgSearch> dialog = new dlgSearch;
    dialog->mainFolders = part.get();
    dialog->lvRealRef = part->lvSearchResults;
    dialog->lvFakeRef = part->lvFake;
    {
      // The block ends before the dialog is deleted, because the run was given that dialog. It
      // also lets go of the recordset before a command starts to write.
      search::SearchRun run(dialog, &g_dbMain, false);
      run.Start();
      dao::Recordset rs = g_dbMain.openForwardOnly(QStringLiteral(
          "SELECT ID, Name, Date, Parent, IsFolder, Template1, Page FROM Folders ORDER BY ID"));
      search::RunRows(run, rs);
      // The run may have ended itself at the last row, so End is called only while it is still
      // running.
      if (run.Running()) run.End();
    }
    delete dialog.data();
  }
  // Takes down in the reverse order of SetUp: the commands lose the window first, then the folder
  // part goes, and the base fixture comes last.
  void TearDown() override {
    ECF::SetFilingWindow({});
    part.reset();
    DeleteArchiveTest::TearDown();
  }
  // Every entry's key and Location.
  QMap<QString, QString> entries() const {
    // A map of copied texts stays as it was while the list changes, and comparing two of them
    // ignores the order of the rows.
    QMap<QString, QString> out;
    folders::ListView* list = part->lvSearchResults;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      out.insert(folders::KeyOf(list->topLevelItem(i)), list->topLevelItem(i)->text(1));
    return out;
  }
  // M has one entry for each page. Page 1 goes by the document's multipage key, pages 2 and 3 by
  // the head's id with the page number, not by their own ids.
  QStringList keysOfM() const {
    return {folders::ItemKey(folders::kMultipagePrefix, m[0]), folders::PageHitKey(m[0], 2),
            folders::PageHitKey(m[0], 3)};
  }

  // Declared before part, which is built on it, so that it is destroyed after part.
  QWidget client;
  std::unique_ptr<folders::MainFolders> part;
  qint32 post = 0, sub = 0, a = 0, b = 0;
  // The ids of M's pages in page order; m[0] is the head that keysOfM builds its keys from.
  QList<qint32> m;
};

// Each case edits a snapshot of the list and compares it whole, so an unrelated entry that is
// lost, added or altered fails it too.
TEST_F(EcfSearchResults, EntriesFollowWhatTheCommandsDid) {
  struct Case {
    const char* what;
    // Runs the command and changes the entries expected as it should.
    std::function<void(EcfSearchResults&, QMap<QString, QString>&)> act;
  };
  const Case cases[] = {
      {"MOVEDOC of a page moves its document: all its hits show the new place",
       [](EcfSearchResults& t, QMap<QString, QString>& want) {
         // The id given is that of page 2, not of the head.
         const QString path = QStringLiteral("\\To\\Deeper");
         ASSERT_EQ(ECF::MoveDocument(t.m[1], [&path] { return path; }, [] { return false; }), ECF::ECF_OK);
         for (const QString& key : t.keysOfM()) want[key] = path;
       }},
      {"MOVEFOLDER: what was found below the folder shows its new place",
       [](EcfSearchResults& t, QMap<QString, QString>& want) {
         ASSERT_EQ(ECF::MoveFolderToPath(t.sub, QStringLiteral("\\Else"), false), ECF::ECF_OK);
         // Location is the path of the parent: Sub itself now shows \Else, while M inside it shows
         // \Else\Sub.
         want[folders::ItemKey(folders::kFolderPrefix, t.sub)] = QStringLiteral("\\Else");
         for (const QString& key : t.keysOfM()) want[key] = QStringLiteral("\\Else\\Sub");
       }},
      {"DELETEDOC of a picture",
       [](EcfSearchResults& t, QMap<QString, QString>& want) {
         std::int32_t id = t.a;
         bool removed = false;
         ASSERT_EQ(ECF::DeleteDocument(id, removed), ECF::ECF_OK);
         ASSERT_TRUE(removed);
         want.remove(folders::ItemKey(folders::kPicturePrefix, t.a));
       }},
      {"DELETEDOC of page 2: the pages after it are numbered anew",
       [](EcfSearchResults& t, QMap<QString, QString>& want) {
         std::int32_t id = t.m[1];
         bool removed = false;
         ASSERT_EQ(ECF::DeleteDocument(id, removed), ECF::ECF_OK);
         ASSERT_TRUE(removed);
         // Page 1's entry leaves as well, although that page still exists. The old key of page 3
         // would name a page the document no longer has, and that of page 2 a different picture.
         for (const QString& key : t.keysOfM()) want.remove(key);
       }},
      {"DELETEFOLDER: everything found below it",
       [](EcfSearchResults& t, QMap<QString, QString>& want) {
         std::int32_t id = t.sub;
         ASSERT_EQ(ECF::DeleteFolder(id), ECF::ECF_OK);
         want.remove(folders::ItemKey(folders::kFolderPrefix, t.sub));
         for (const QString& key : t.keysOfM()) want.remove(key);
       }},
      {"MERGE of a picture and a multipage document",
       [](EcfSearchResults& t, QMap<QString, QString>& want) {
         // The merged document goes on under A's id, yet A's entry must leave because its key
         // still says picture. No entry is expected for the new document.
         ASSERT_EQ(ECF::MergeDocuments({0, t.a, t.m[0]}, t.post, QStringLiteral("Joined")), t.a);
         want.remove(folders::ItemKey(folders::kPicturePrefix, t.a));
         for (const QString& key : t.keysOfM()) want.remove(key);
       }},
      {"SPLIT",
       [](EcfSearchResults& t, QMap<QString, QString>& want) {
         std::int32_t id = t.m[0];
         ASSERT_TRUE(ECF::SplitDocument(id));
         for (const QString& key : t.keysOfM()) want.remove(key);
       }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString suffix = QString::number(++round);
    makeDocuments(suffix);
    searchEverything();
    QMap<QString, QString> want = entries();
    // Proves that the search filled the list, as a case that only removes entries would also pass
    // on an empty one. In round 1 the value is \Post1\Sub.
    ASSERT_EQ(want.value(folders::PageHitKey(m[0], 3)), "\\Post" + suffix + "\\Sub");
    // A failed ASSERT inside act leaves only the lambda, so the comparison below and the later
    // cases still run.
    c.act(*this, want);
    EXPECT_EQ(entries(), want);
  }
}

}  // namespace
