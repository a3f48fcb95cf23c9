/*
 * Runs Merge and Split against a real archive database and checks the rows, the log and the search
 * keys they leave. A typical test builds documents through the fixture, takes a snapshot, makes
 * the call, then compares return value, page numbers, markers and folders. The snapshot has to
 * come after the set-up and before the call, because the check reports rows that differ from it
 * unless the test names them as changeable. Failing statements are provoked with a database
 * trigger, so the rollback is exercised through the same path as a real store error.
 */
#include "editing/merge_pages.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "database/document_kind.h"
#include "editing/archive_invariants.h"
#include "editing/delete_test_archive.h"
#include "folders/item_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_colour_log.h"

namespace {

using deletetest::DeleteArchiveTest;
using editing::Merge;
using editing::Split;

// A finished log line in `colour` that starts with `start`.
bool Logged(const ColourLog& log, const QString& start, std::uint32_t colour) {
  // Only the start of the text is compared, so an empty start matches any line in that colour.
  // SkippedIdsLeaveTheCounterAndTheirRows uses this to ask whether a red line was written at all.
  for (const auto& [text, c] : log.lines())
    if (c == colour && text.startsWith(start)) return true;
  return false;
}
// The captured log as one string for failure messages, a line per entry, with the colour in
// hexadecimal in front.
std::string Lines(const ColourLog& log) {
  QStringList t;
  for (const auto& [text, c] : log.lines()) t << QString::number(c, 16) + " " + text;
  return t.join("\n").toStdString();
}

// Fixture for both operations. It adds the snapshot comparison, short column access and a way to
// make one chosen row refuse updates.
class MergePages : public DeleteArchiveTest {
 protected:
  archivecheck::Snapshot snapshot() { return archivecheck::Take(main_); }
  // What does not hold, with every row expected unchanged except `changeable`.
  std::string problems(const archivecheck::Snapshot& before, const QSet<qint32>& changeable = {}) {
    return archivecheck::Check(main_, before, changeable).join("\n").toStdString();
  }
  QString text(qint32 id, const char* column) { return field(id, column).toString(); }
  // Also fills WORD1 and NOTES. No statement of Merge or Split names these columns, so a test can
  // tell from them that a row was updated in place and not rewritten.
  void setSize(qint32 id, int width, int height) {
    g_dbMain.execute("UPDATE FOLDERS SET WIDTH = ?1, HEIGHT = ?2, WORD1 = 'kept', NOTES = 'note' WHERE ID = ?3",
                     {width, height, id});
  }
  // Makes every update of row id fail, as a full disk or a lock would: a
  // trigger, written past our layer (which runs no schema statements).
  void breakUpdatesOf(qint32 id) {
    // A second connection to the same database file. The trigger becomes part of the stored
    // schema, so it also fires for updates made through g_dbMain.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(main_).constData(), &db), SQLITE_OK);
    // ABORT undoes just the statement that hit the trigger and leaves the transaction open. Rows
    // changed earlier in the same merge or split therefore return to their old state only if the
    // whole transaction is rolled back, which is what the failure tests need to see.
    const QByteArray sql = QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON FOLDERS WHEN OLD.ID = %1 "
                                          "BEGIN SELECT RAISE(ABORT, 'update refused'); END")
                               .arg(id)
                               .toUtf8();
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    // Copied before the buffer is freed, because the assertion below still prints it. The pointer
    // is null on success, and a std::string must not be built from null.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
  }
};

// The basic round trip. Document a heads the result as page 1, then b and c take 2 and 3 in list
// order. The marker "MP[Letter A]" is built from the name a had before the merge overwrote it with
// "Joined".
TEST_F(MergePages, PicturesBecomeOneDocumentInTheDestination) {
  ColourLog log;
  const qint32 folder = addFolder("F");
  const qint32 a = addDocument("Letter A", 0, 1)[0];
  const qint32 b = addDocument("Letter B", 0, 1, {2})[0];
  const qint32 c = addDocument("Letter C", folder, 1)[0];
  setSize(b, 1700, 2200);
  const archivecheck::Snapshot before = snapshot();

  EXPECT_EQ(Merge({0, a, b, c}, folder, "Joined"), a);

  EXPECT_EQ(text(a, "NAME"), "Joined");
  EXPECT_EQ(text(a, "TEMPLATE1"), "MP[Letter A]");
  const QList<qint32> ids{a, b, c};
  for (int k = 0; k < ids.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(pageOf(ids[k]), k + 1);
    EXPECT_EQ(field(ids[k], "PARENT").toInt(), folder);
    // The head carries the "MP" marker checked above; only the later pages point back to it with
    // the follow-up marker.
    if (k > 0) {
      EXPECT_EQ(text(ids[k], "TEMPLATE1"), archive::multipageFollowTemplate(a));
    }
  }
  EXPECT_EQ(text(b, "NAME"), "Letter B");
  EXPECT_EQ(text(c, "NAME"), "Letter C");
  // Everything else about a page stays with it.
  EXPECT_EQ(field(b, "WIDTH").toInt(), 1700);
  EXPECT_EQ(text(b, "WORD1"), "kept");
  EXPECT_EQ(text(b, "NOTES"), "note");
  EXPECT_EQ(problems(before, {a, b, c}), "");
  EXPECT_TRUE(Logged(log, "Pages have been merged to a multipage document containing 3 pages.", LOG_INFO));

  // And apart again: three picture documents where the merge put them.
  QStringList removed;
  EXPECT_EQ(Split(a, [&](const QString& key) { removed << key; }), a);
  // The name comes out of the marker, so "Joined" is gone after the split.
  EXPECT_EQ(text(a, "NAME"), "Letter A");
  for (qint32 id : ids) {
    EXPECT_TRUE(field(id, "TEMPLATE1").isNull());
    EXPECT_EQ(pageOf(id), 1);
    // Split resets the size of each page it releases, even the 1700 x 2200 that the merge had left
    // on b.
    EXPECT_EQ(field(id, "WIDTH").toInt(), 0);
    EXPECT_EQ(field(id, "HEIGHT").toInt(), 0);
    EXPECT_EQ(field(id, "PARENT").toInt(), folder);
  }
  EXPECT_EQ(text(b, "WORD1"), "kept");
  // Rows are split from the last page down, but the keys are handed out afterwards, counting up
  // from 1: the document's own key first, then one page key each for 2 and 3.
  EXPECT_EQ(removed, QStringList({folders::ItemKey(folders::kMultipagePrefix, a), folders::PageHitKey(a, 2),
                                  folders::PageHitKey(a, 3)}));
  EXPECT_TRUE(Logged(log, "Document has been split: 3 pages", LOG_INFO));
  EXPECT_EQ(problems(before, {a, b, c}), "");
}

// The counter starts at the highest follow-up page, not at the number of pages. With pages 1, 2
// and 5 the next one is 6, and the gap at 3 and 4 stays open.
TEST_F(MergePages, PagesFollowOnAfterTheHeadsHighestPage) {
  const qint32 folder = addFolder("F");
  const QList<qint32> head = addDocument("Head", 0, 3, {1, 2});
  g_dbMain.execute("UPDATE FOLDERS SET PAGE = 5 WHERE ID = ?1", {head[2]});  // pages 1, 2, 5
  const QList<qint32> inner = addDocument("Inner", folder, 3, {2, 1});
  const qint32 picture = addDocument("Picture", 0, 1)[0];

  EXPECT_EQ(Merge({0, head[0], inner[0], picture}, folder, "All"), head[0]);

  EXPECT_EQ(text(head[0], "TEMPLATE1"), "MP[Head - 01]");  // an existing head keeps its marker
  EXPECT_EQ(text(head[0], "NAME"), "All");
  EXPECT_EQ(pageOf(head[1]), 2);
  EXPECT_EQ(pageOf(head[2]), 5);
  // The merged-in document's head takes its page-1 name back from its marker.
  EXPECT_EQ(text(inner[0], "NAME"), "Inner - 01");
  // A merged-in document is numbered completely before the next id is looked at: its three pages
  // take 6 to 8, so the picture gets 9.
  const QList<std::pair<qint32, int>> pages{{inner[0], 6}, {inner[1], 7}, {inner[2], 8}, {picture, 9}};
  for (const auto& [id, page] : pages) {
    EXPECT_EQ(pageOf(id), page);
    EXPECT_EQ(text(id, "TEMPLATE1"), archive::multipageFollowTemplate(head[0]));
  }
  // The head's own follow-up pages are moved too, by one update over their shared marker, although
  // they are not in the list of ids.
  for (qint32 id : head + inner + QList<qint32>{picture}) EXPECT_EQ(field(id, "PARENT").toInt(), folder);
}

TEST_F(MergePages, SkippedIdsLeaveTheCounterAndTheirRows) {
  struct Case {
    const char* what;
    const char* line;  // the log line, empty: skipped silently
  };
  // These rows serve all the cases below, which works because a skipped row must come out
  // unchanged. Documents a and b are made anew for each case, since the merge does change them.
  const qint32 folder = addFolder("F");
  const QList<qint32> other = addDocument("Other", folder, 2);
  const qint32 stored = addRow("Contract", 0, false, "FFSTR_PDF", 1);
  // The row is not treated as a multipage head: the kind check tells "mp" from "MP", so the merge
  // takes its default branch.
  const qint32 lower = addRow("Lower", 0, false, "mp[x]", 1);
  const QList<std::pair<Case, qint32>> cases{
      {{"folder", "Warning: Folders are not supported: unable to merge!"}, folder},
      {{"stored file", "Warning: Unsupported format: unable to merge!"}, stored},
      {{"lower-case marker", "Warning: Unsupported format: unable to merge!"}, lower},
      {{"follow-up page", "Warning: Unsupported format: unable to merge!"}, other[1]},
      {{"missing row", ""}, 999999},
      {{"negative id", ""}, -5},
  };
  for (const auto& [c, skipped] : cases) {
    SCOPED_TRACE(c.what);
    ColourLog log;
    const qint32 a = addDocument("A", 0, 1)[0];
    const qint32 b = addDocument("B", 0, 1)[0];
    const archivecheck::Snapshot before = snapshot();
    EXPECT_EQ(Merge({0, a, skipped, b}, 0, "Merged"), a);
    // The counter moves only when a page is really placed, so b follows the head directly whatever
    // was skipped between them.
    EXPECT_EQ(pageOf(b), 2);
    // Destination 0, the top level, is stored as Null and not as 0.
    EXPECT_TRUE(field(a, "PARENT").isNull());
    EXPECT_TRUE(field(b, "PARENT").isNull());
    EXPECT_EQ(problems(before, {a, b}), "");
    if (*c.line) {
      EXPECT_TRUE(Logged(log, c.line, LOG_ERROR)) << Lines(log);
    } else {
      EXPECT_FALSE(Logged(log, "", LOG_ERROR)) << Lines(log);
    }
    EXPECT_TRUE(Logged(log, "Pages have been merged to a multipage document containing 2 pages.", LOG_INFO));
  }
}

// Each id is read again when its turn comes, inside the transaction, and that is how repeats are
// noticed. Once b is page 2 its marker is that of a follow-up page, so the second b is skipped as
// unsupported. m[0] brings m[1] along as pages 3 and 4, after which both are follow-up pages as
// well. The head needs its own test by id, because it still has a head marker.
TEST_F(MergePages, RepeatedIdsAreMergedOnce) {
  ColourLog log;
  const qint32 a = addDocument("A", 0, 1)[0];
  const qint32 b = addDocument("B", 0, 1)[0];
  const QList<qint32> m = addDocument("M", 0, 2);
  const archivecheck::Snapshot before = snapshot();
  // The head again would make the document a page of itself; a page again
  // would be numbered twice.
  EXPECT_EQ(Merge({0, a, a, b, b, m[0], m[1], m[0], a}, 0, "Once"), a);
  EXPECT_EQ(text(a, "TEMPLATE1"), "MP[A]");
  EXPECT_EQ(pageOf(a), 1);
  EXPECT_EQ(pageOf(b), 2);
  EXPECT_EQ(pageOf(m[0]), 3);
  EXPECT_EQ(pageOf(m[1]), 4);
  EXPECT_EQ(problems(before, {a, b, m[0], m[1]}), "");
  EXPECT_TRUE(Logged(log, "Pages have been merged to a multipage document containing 4 pages.", LOG_INFO));
}

// Covers the three places where a merge is turned down: the length check before the transaction
// opens, the check of the head, and the destination lookup, which throws. The cases share one set
// of rows, so a refusal that changed something would also disturb the cases after it.
TEST_F(MergePages, RefusedMergesChangeNothing) {
  const qint32 folder = addFolder("F");
  const qint32 a = addDocument("A", folder, 1)[0];
  const qint32 b = addDocument("B", folder, 1)[0];
  const QList<qint32> m = addDocument("M", folder, 2);
  const qint32 stored = addRow("Contract", folder, false, "FFSTR_PDF", 1);
  struct Case {
    const char* what;
    QList<qint32> ids;
    qint32 parent;
    const char* line;
  };
  const QList<Case> cases{
      {"no ids", {}, 0, "Cannot merge 1 page!"},
      {"the placeholder only", {0}, 0, "Cannot merge 1 page!"},
      {"one id", {0, a}, 0, "Cannot merge 1 page!"},
      {"a folder as head", {0, folder, a}, 0, "Warning: Folders are not supported: unable to merge!"},
      {"a stored file as head", {0, stored, a}, 0, "Warning: Unsupported format: unable to merge!"},
      {"a follow-up page as head", {0, m[1], a}, 0, "Warning: Unsupported format: unable to merge!"},
      {"a missing head", {0, 424242, a}, 0, "Unable to merge pages: "},
      {"a document as destination", {0, a, b}, b, "Unable to merge pages: "},
      {"a missing destination", {0, a, b}, 424242, "Unable to merge pages: "},
      {"a negative destination", {0, a, b}, -1, "Unable to merge pages: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ColourLog log;
    const archivecheck::Snapshot before = snapshot();
    EXPECT_EQ(Merge(c.ids, c.parent, "Refused"), -1);
    // No row is named as changeable here, so the head has to keep its old name, marker and folder
    // too.
    EXPECT_EQ(problems(before), "");
    EXPECT_TRUE(Logged(log, c.line, LOG_ERROR)) << Lines(log);
  }
}

TEST_F(MergePages, AFailingStatementTakesTheWholeMergeBack) {
  ColourLog log;
  const qint32 folder = addFolder("F");
  const QList<qint32> head = addDocument("Head", 0, 2);
  const qint32 b = addDocument("B", 0, 1)[0];
  const QList<qint32> m = addDocument("M", 0, 3, {1, 2});
  // The last page of the last document. By the time its update fails, the head, b, m[0] and m[1]
  // have already been rewritten, so the test fails unless all of that is undone.
  breakUpdatesOf(m[2]);
  const archivecheck::Snapshot before = snapshot();
  EXPECT_EQ(Merge({0, head[0], b, m[0]}, folder, "Broken"), -1);
  EXPECT_EQ(problems(before), "");
  EXPECT_TRUE(Logged(log, "Unable to merge pages: ", LOG_ERROR)) << Lines(log);
  // The success line is written only after the commit.
  EXPECT_FALSE(Logged(log, "Pages have been merged", LOG_INFO));
}

TEST_F(MergePages, APageBeyondTheColumnsRangeIsRefusedNotWrapped) {
  ColourLog log;
  const QList<qint32> head = addDocument("Long", 0, 2);
  // The counter starts from this page, which leaves room for exactly one more.
  g_dbMain.execute("UPDATE FOLDERS SET PAGE = 32766 WHERE ID = ?1", {head[1]});
  const qint32 b = addDocument("B", 0, 1)[0];
  const qint32 c = addDocument("C", 0, 1)[0];
  const archivecheck::Snapshot before = snapshot();
  EXPECT_EQ(Merge({0, head[0], b, c}, 0, "Too long"), -1);  // b would be 32767, c 32768
  EXPECT_EQ(before.rows, snapshot().rows);
  EXPECT_TRUE(Logged(log, "Unable to merge pages: Overflow", LOG_ERROR)) << Lines(log);

  // Works only because the refused merge also took back b, which it had already numbered 32767.
  // The counter starts at 32766 again.
  EXPECT_EQ(Merge({0, head[0], b}, 0, "Just fits"), head[0]);
  EXPECT_EQ(pageOf(b), 32767);
}

TEST_F(MergePages, NamesAreStoredAsGivenUpToFiftyCharacters) {
  const QList<std::pair<QString, QString>> cases{
      {"O'Brien \"quoted\"", "O'Brien \"quoted\""},
      {"100%s %n done", "100%s %n done"},
      {"", ""},
      {QString(60, QChar('x')) + "tail", QString(50, QChar('x'))},
  };
  for (const auto& [given, stored] : cases) {
    SCOPED_TRACE(given.toStdString());
    // 47 + 3 = 50 characters. In the marker, "MP[" and "]" take 4 of 50, which leaves 46 for the
    // name: 43 times n and "end".
    const qint32 a = addDocument(QString(47, QChar('n')) + "end", 0, 1)[0];  // the longest name
    const qint32 b = addDocument("B", 0, 1)[0];
    ASSERT_EQ(Merge({0, a, b}, 0, given), a);
    EXPECT_EQ(text(a, "NAME"), stored);
    // The marker keeps the last 46 characters of the old name.
    EXPECT_EQ(text(a, "TEMPLATE1"), "MP[" + QString(43, QChar('n')) + "end]");
  }
}

// "MP]" is where the two functions part. After "MP" only "]" is left: MergedHeadName strips it to
// nothing, while SplitHeadName returns anything shorter than two characters untouched. In "MP[x"
// only the opening bracket is there to remove, so both give "x".
TEST_F(MergePages, MarkersGiveTheirNamesBack) {
  struct Case {
    const char* marker;
    const char* merged;  // the name a merged-in head gets
    const char* split;   // the name the head gets when it is split
  };
  const QList<Case> cases{
      {"MP[Page one]", "Page one", "Page one"},
      {"MPno brackets", "no brackets", "no brackets"},
      {"MP[]", "", ""},
      {"MP", "", ""},
      {"MP]", "", "]"},
      {"MP[x", "x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    EXPECT_EQ(editing::MergedHeadName(c.marker), c.merged);
    EXPECT_EQ(editing::SplitHeadName(c.marker), c.split);
    const qint32 a = addDocument("A", 0, 1)[0];
    const QList<qint32> m = addDocument("M", 0, 2);
    g_dbMain.execute("UPDATE FOLDERS SET TEMPLATE1 = ?1 WHERE ID = ?2", {c.marker, m[0]});
    ASSERT_EQ(Merge({0, a, m[0]}, 0, "Merged"), a);
    EXPECT_EQ(text(m[0], "NAME"), c.merged);
    // Follow-up pages are found by the id of their head, so m[1] comes along however odd the
    // head's marker looks.
    EXPECT_EQ(pageOf(m[1]), 3);

    const QList<qint32> s = addDocument("S", 0, 2);
    g_dbMain.execute("UPDATE FOLDERS SET TEMPLATE1 = ?1 WHERE ID = ?2", {c.marker, s[0]});
    // Called without a hook, so the search keys are simply not reported.
    ASSERT_EQ(Split(s[0]), s[0]);
    EXPECT_EQ(text(s[0], "NAME"), c.split);
  }
}

TEST_F(MergePages, PagesInAnotherFolderComeAlong) {
  const qint32 f1 = addFolder("One");
  const qint32 f2 = addFolder("Two");
  const QList<qint32> head = addDocument("Head", f1, 2);
  const QList<qint32> m = addDocument("M", f1, 2);
  // Puts one follow-up page of each document in a different folder from its head. Pages belong to
  // a document by marker and not by folder, so both must still be found and moved.
  g_dbMain.execute("UPDATE FOLDERS SET PARENT = ?1 WHERE ID IN (?2, ?3)", {f2, head[1], m[1]});
  ASSERT_EQ(Merge({0, head[0], m[0]}, 0, "Top"), head[0]);
  for (qint32 id : head + m) EXPECT_TRUE(field(id, "PARENT").isNull()) << id;
  EXPECT_EQ(pageOf(m[1]), 4);
}

TEST_F(MergePages, MergedInPagesKeepTheirOrderNotTheirIds) {
  const qint32 a = addDocument("A", 0, 1)[0];
  const QList<qint32> m = addDocument("M", 0, 3);
  g_dbMain.execute("UPDATE FOLDERS SET PAGE = 5 - PAGE WHERE ID IN (?1, ?2)", {m[1], m[2]});  // 2 <-> 3
  // The pages are sorted by page number, with the id only breaking ties. m[2] now holds page 2 and
  // so comes before m[1].
  ASSERT_EQ(Merge({0, a, m[0]}, 0, "Ordered"), a);
  EXPECT_EQ(pageOf(m[0]), 2);
  EXPECT_EQ(pageOf(m[2]), 3);
  EXPECT_EQ(pageOf(m[1]), 4);
}

TEST_F(MergePages, ALongListMergesInOneGo) {
  QList<qint32> ids{0};
  QList<qint32> pictures;
  for (int i = 0; i < 40; ++i) pictures << addDocument(QString("P%1").arg(i), 0, 1, {1 + i % 2})[0];
  // 10,000 ids, most of them naming no row.
  for (int i = 0; i < 10000; ++i) ids << (i % 250 == 0 ? pictures[i / 250] : 1000000 + i);
  const archivecheck::Snapshot before = snapshot();
  ASSERT_EQ(Merge(ids, 0, "Many"), pictures[0]);
  for (int i = 0; i < pictures.size(); ++i) EXPECT_EQ(pageOf(pictures[i]), i + 1);
  EXPECT_EQ(problems(before, QSet<qint32>(pictures.begin(), pictures.end())), "");
}

// The kind is checked before any row is touched. A missing row and a wrong kind raise different
// errors, but both are logged with the same lead.
TEST_F(MergePages, SplitRefusesWhatIsNoMultipageHead) {
  const qint32 folder = addFolder("F");
  const qint32 picture = addDocument("Picture", 0, 1)[0];
  const QList<qint32> m = addDocument("M", 0, 3);
  const qint32 stored = addRow("Contract", 0, false, "FFSTR_PDF", 1);
  const QList<std::pair<const char*, qint32>> cases{
      {"picture", picture}, {"follow-up page", m[1]}, {"stored file", stored},
      {"folder", folder},   {"missing row", 424242},  {"negative id", -3},
  };
  for (const auto& [what, id] : cases) {
    SCOPED_TRACE(what);
    ColourLog log;
    const archivecheck::Snapshot before = snapshot();
    QStringList removed;
    EXPECT_EQ(Split(id, [&](const QString& key) { removed << key; }), -1);
    EXPECT_EQ(problems(before), "");
    // The hook runs only after a commit, so a refused split must not take anything out of the
    // search results.
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_TRUE(Logged(log, "Unable to split pages: ", LOG_ERROR)) << Lines(log);
  }
}

TEST_F(MergePages, AFailingSplitLeavesTheDocumentWhole) {
  ColourLog log;
  const QList<qint32> m = addDocument("M", 0, 3, {1, 2});
  // The other two pages have already lost their markers when this update fails; without the
  // rollback they would be left as separate pictures.
  breakUpdatesOf(m[0]);  // the head row, which a split changes last
  const archivecheck::Snapshot before = snapshot();
  EXPECT_EQ(Split(m[0]), -1);
  EXPECT_EQ(problems(before), "");
  EXPECT_TRUE(Logged(log, "Unable to split pages: ", LOG_ERROR)) << Lines(log);
}

// A head without follow-up pages is still a multipage document. The row query finds it by its own
// id, so the split counts one page and restores the name from the marker.
TEST_F(MergePages, AOnePageDocumentSplitsIntoAPicture) {
  ColourLog log;
  const qint32 head = addDocument("Alone", 0, 1)[0];
  g_dbMain.execute("UPDATE FOLDERS SET TEMPLATE1 = 'MP[First]', NAME = 'Doc' WHERE ID = ?1", {head});
  EXPECT_EQ(Split(head), head);
  EXPECT_EQ(text(head, "NAME"), "First");
  EXPECT_TRUE(field(head, "TEMPLATE1").isNull());
  EXPECT_TRUE(Logged(log, "Document has been split: 1 pages", LOG_INFO));
}

}  // namespace
