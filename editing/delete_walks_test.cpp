#include "editing/delete_walks.h"

#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "database/dao_session.h"
#include "database/document_kind.h"
#include "platform/dao/dao_error.h"
#include "editing/delete_group.h"
#include "editing/delete_progress_pace.h"
#include "editing/delete_rows.h"
#include "editing/delete_test_archive.h"
#include "editing/remove_page.h"
#include "editing/raw_sql_for_tests.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_log.h"
#include "platform/dao/dao_error.h"

namespace {

using deletetest::DeleteArchiveTest;
using editing::DBSubTreeDelete;
using editing::DeleteHooks;

// Other group limits for one test.
class GroupLimits {
 public:
  explicit GroupLimits(editing::DeleteGroupLimits limits) : was_(editing::SetDeleteGroupLimits(limits)) {}
  ~GroupLimits() { editing::SetDeleteGroupLimits(was_); }
  GroupLimits(const GroupLimits&) = delete;
  GroupLimits& operator=(const GroupLimits&) = delete;

 private:
  editing::DeleteGroupLimits was_;
};

class DeleteWalks : public DeleteArchiveTest {
 protected:
  DeleteHooks hooks() {
    DeleteHooks h;
    h.rowRemoved = [this](qint32 id) { removed_ << id; };
    h.setProgress = [this](qint32 v, qint32 max) { bars_ << QStringLiteral("%1/%2").arg(v).arg(max); };
    h.setCaption = [this](const QString& c) { captions_ << c; };
    return h;
  }
  qint64 dangling() {
    return rowCount(QStringLiteral(
        "SELECT ID FROM FOLDERS f WHERE PARENT IS NOT NULL AND PARENT <> 0 AND "
        "NOT EXISTS (SELECT 1 FROM FOLDERS p WHERE p.ID = f.PARENT)"));
  }
  QList<qint32> removed_;
  QStringList bars_, captions_;
};

TEST_F(DeleteWalks, AFolderEmptiesDepthFirstAndKeepsItsOwnRow) {
  TestLog log;
  const qint32 top = addFolder("Top");
  const qint32 sub = addFolder("Sub", top);
  const qint32 inner = addDocument("Inner", sub, 1)[0];
  const qint32 single = addDocument("Letter 'quoted' %s %n", top, 1, {2})[0];
  const QList<qint32> multi = addDocument("Invoice", top, 4, {1, 2});
  const qint32 outside = addDocument("Outside", 0, 1)[0];

  EXPECT_TRUE(DBSubTreeDelete(top, hooks()));
  EXPECT_TRUE(hasRow(top));
  for (qint32 id : QList<qint32>{sub, inner, single} + multi) {
    EXPECT_FALSE(hasRow(id)) << id;
    EXPECT_TRUE(removed_.contains(id)) << id;
  }
  EXPECT_EQ(pictureIn(1, inner).toString(), "<no row>");
  EXPECT_EQ(pictureIn(2, single).toString(), "<no row>");
  EXPECT_EQ(pictureIn(2, multi[1]).toString(), "<no row>");
  EXPECT_EQ(pictureIn(1, outside).toByteArray(), pictureOf(outside));
  // The subfolder went after its contents and before its parent's documents.
  EXPECT_LT(removed_.indexOf(inner), removed_.indexOf(sub));
  EXPECT_LT(removed_.indexOf(sub), removed_.indexOf(single));
  EXPECT_TRUE(captions_.contains("Deleting\r\nLetter 'quoted' %s %n") ||
              captions_.contains("Deleting\nLetter 'quoted' %s %n"))
      << captions_.join("|").toStdString();
  EXPECT_TRUE(bars_.contains("1/4") && bars_.contains("2/4") && bars_.contains("4/4"));
  EXPECT_EQ(dangling(), 0);
}

TEST_F(DeleteWalks, WhatCannotGoStaysWholeWithTheFoldersAboveIt) {
  TestLog log;
  const qint32 top = addFolder("Top");
  const qint32 sub = addFolder("Sub", top);
  const qint32 lost = addRow("Lost", sub, false, QVariant(), 9);  // its sub database does not exist
  const QList<qint32> halfMissing = addDocument("Half", top, 3, {1, 2});
  // Page 2's picture row is gone: the document must stay whole.
  dao::Database::open(subPath(2), false, false, storetest::version5())
      .execute("DELETE FROM PICTURES WHERE ID = ?1", {halfMissing[1]});
  const qint32 fine = addDocument("Fine", top, 1)[0];
  const qint32 later = addFolder("Later", top);

  EXPECT_FALSE(DBSubTreeDelete(top, hooks()));
  EXPECT_TRUE(hasRow(lost));
  EXPECT_TRUE(hasRow(sub));
  for (qint32 id : halfMissing) EXPECT_TRUE(hasRow(id)) << id;
  EXPECT_EQ(pictureIn(1, halfMissing[0]).toByteArray(), pictureOf(halfMissing[0]));
  EXPECT_FALSE(hasRow(fine));
  // Once something stayed, later subfolders of the same folder keep their rows.
  EXPECT_TRUE(hasRow(later));
  EXPECT_TRUE(log.text().contains(QStringLiteral("Unable to delete document [%1]").arg(halfMissing[0])));
  EXPECT_TRUE(log.text().contains(QStringLiteral("Not all subitems have been deleted: keep folder [%1]").arg(sub)));
  EXPECT_EQ(dangling(), 0);
}

TEST_F(DeleteWalks, CancelStopsBeforeTheNextUnitAndLeavesNoOrphans) {
  const qint32 top = addFolder("Top");
  QList<qint32> docs;
  for (int i = 0; i < 3; ++i) {
    const qint32 f = addFolder(QStringLiteral("F%1").arg(i), top);
    for (int k = 0; k < 3; ++k) docs << addDocument(QStringLiteral("D%1%2").arg(i).arg(k), f, 2)[0];
  }
  DeleteHooks h = hooks();
  h.cancelled = [this] { return removed_.size() >= 5; };
  // A group of one document: each goes in a commit of its own.
  const GroupLimits one({1, 1000000});
  EXPECT_TRUE(DBSubTreeDelete(top, h));
  EXPECT_TRUE(hasRow(top));
  EXPECT_EQ(removed_.size(), 6);  // the third document, two rows each, then the check stopped it
  EXPECT_GT(rowCount("SELECT ID FROM FOLDERS WHERE PARENT IS NOT NULL"), 0);
  EXPECT_EQ(dangling(), 0);
  // Each multipage document went whole or stayed whole.
  EXPECT_EQ(rowCount("SELECT ID FROM FOLDERS f WHERE SUBSTR(TEMPLATE1, 1, 2) = 'MC' AND NOT EXISTS "
                     "(SELECT 1 FROM FOLDERS h WHERE 'MC' || h.ID = f.TEMPLATE1)"),
            0);
}

// Documents go in groups: a commit carries many whole documents (and the
// folders they emptied), up to the limits; at every commit each document
// is whole or absent, and Cancel, read between documents, lets the group
// gathered so far go and nothing after it.
TEST_F(DeleteWalks, DocumentsGoInGroupsOfWholeDocuments) {
  struct Case {
    const char* what;
    editing::DeleteGroupLimits limits;
    int commits;        // for three folders of three two-page documents
    int cancelAfter;    // rows reported removed before Cancel is pressed; 0: never
    int rowsRemoved;
  };
  const QList<Case> cases{
      {"all in one commit", {500, 1000000}, 1, 0, 21},
      {"three documents a commit, each folder with the next group", {3, 1000000}, 4, 0, 21},
      {"one document a commit", {1, 1000000}, 10, 0, 21},
      {"no time to gather: each document and folder alone", {500, 0}, 12, 0, 21},
      {"Cancel after the first group of two", {2, 1000000}, 1, 1, 4},
      {"Cancel after a group of four: the first folder's row went with it", {4, 1000000}, 1, 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    removed_.clear();
    const qint32 top = addFolder("Top");
    QList<QList<qint32>> documents;
    for (int i = 0; i < 3; ++i) {
      const qint32 f = addFolder(QStringLiteral("F%1").arg(i), top);
      for (int k = 0; k < 3; ++k) documents << addDocument(QStringLiteral("D%1%2").arg(i).arg(k), f, 2, {1, 2});
    }
    int commits = 0;
    QStringList broken;
    editing::SetRowsCommittedHook([&] {
      ++commits;
      for (const QList<qint32>& doc : documents) {
        int present = 0;
        for (qint32 id : doc) present += hasRow(id) ? 1 : 0;
        if (present != 0 && present != doc.size())
          broken << QStringLiteral("commit %1: %2 of %3 rows of [%4]").arg(commits).arg(present).arg(doc.size()).arg(doc[0]);
      }
    });
    const GroupLimits limits(c.limits);
    DeleteHooks h = hooks();
    if (c.cancelAfter > 0) h.cancelled = [&] { return removed_.size() >= c.cancelAfter; };
    EXPECT_TRUE(DBSubTreeDelete(top, h));
    editing::SetRowsCommittedHook({});
    EXPECT_EQ(commits, c.commits);
    EXPECT_EQ(broken.join("\n").toStdString(), "");
    EXPECT_EQ(removed_.size(), c.rowsRemoved);
    EXPECT_TRUE(hasRow(top));
    for (const QList<qint32>& doc : documents) {
      const bool gone = removed_.contains(doc[0]);
      for (int k = 0; k < doc.size(); ++k) {
        EXPECT_EQ(hasRow(doc[k]), !gone) << doc[k];
        // A removed row's picture went too; a kept one's stayed.
        EXPECT_EQ(pictureIn(k % 2 ? 2 : 1, doc[k]).toString() == "<no row>", gone) << doc[k];
      }
    }
    EXPECT_EQ(dangling(), 0);
  }
}

// The window's bar and caption at a pace it can follow: within one
// interval only the first bar move reaches it, with the caption set last
// before it; with no interval every one does. Cancel and the rest pass.
TEST(DeleteProgressPace, BarMovesReachTheWindowAtMostOncePerInterval) {
  struct Case {
    const char* what;
    int milliseconds;
    QStringList shown;
  };
  const QList<Case> cases{
      {"an interval longer than the walk", 1000000, {"Deleting A", "1/4"}},
      {"no interval", 0, {"Deleting A", "1/4", "2/4", "Deleting B", "1/4", "2/4", "4/4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList shown;
    int cancelReads = 0;
    DeleteHooks h;
    h.setProgress = [&](qint32 v, qint32 max) { shown << QStringLiteral("%1/%2").arg(v).arg(max); };
    h.setCaption = [&](const QString& caption) { shown << caption; };
    h.cancelled = [&] { return ++cancelReads > 1; };
    const DeleteHooks paced = editing::PacedProgress(h, c.milliseconds);
    paced.setCaption("Deleting A");
    paced.setProgress(1, 4);
    paced.setProgress(2, 4);
    paced.setCaption("Deleting B");
    paced.setProgress(1, 4);
    paced.setProgress(2, 4);
    paced.setProgress(4, 4);
    EXPECT_EQ(shown.join("|").toStdString(), c.shown.join("|").toStdString());
    EXPECT_FALSE(paced.cancelled());
    EXPECT_TRUE(paced.cancelled());
  }
}

TEST_F(DeleteWalks, DamagedTreesAndBadIds) {
  TestLog log;
  const qint32 keep = addDocument("Keep", 0, 1)[0];
  // id 0 or below: nothing at all.
  for (qint32 bad : {0, -1}) EXPECT_FALSE(DBSubTreeDelete(bad, hooks()));
  EXPECT_TRUE(hasRow(keep));

  // A Parent cycle: a and b name each other.
  const qint32 a = addFolder("A");
  const qint32 b = addFolder("B", a);
  const qint32 inB = addDocument("In B", b, 1)[0];
  g_dbMain.execute("UPDATE FOLDERS SET PARENT = ?1 WHERE ID = ?2", {b, a});
  EXPECT_FALSE(DBSubTreeDelete(a, hooks()));
  EXPECT_TRUE(hasRow(a));
  EXPECT_TRUE(hasRow(b));
  EXPECT_FALSE(hasRow(inB));
  EXPECT_TRUE(log.text().contains(QStringLiteral("keep folder [%1]").arg(a)));

  // Pages whose document lies in another folder stay; a page without any head goes.
  const qint32 f = addFolder("F");
  const qint32 other = addFolder("Other");
  const QList<qint32> split = addDocument("Split", other, 3);
  g_dbMain.execute("UPDATE FOLDERS SET PARENT = ?1 WHERE ID = ?2", {f, split[2]});
  const qint32 orphan = addRow("Orphan", f, false, archive::multipageFollowTemplate(999999), 1);
  putPicture(subPath(1), orphan, pictureOf(orphan));
  EXPECT_FALSE(DBSubTreeDelete(f, hooks()));
  for (qint32 id : split) EXPECT_TRUE(hasRow(id)) << id;
  EXPECT_FALSE(hasRow(orphan));
  EXPECT_TRUE(hasRow(keep));
}

TEST_F(DeleteWalks, TenThousandLevelsDeep) {
  const int kLevels = qEnvironmentVariableIsSet("DELETE_LEVELS") ? qEnvironmentVariableIntValue("DELETE_LEVELS") : 10000;
  const qint32 top = addFolder("Top");
  g_dbMain.beginTrans();
  qint32 parent = top;
  for (int i = 0; i < kLevels; ++i) parent = addRow(QStringLiteral("L%1").arg(i), parent, true);
  g_dbMain.commitTrans();
  const qint32 deepest = addDocument("Deep", parent, 1)[0];
  EXPECT_TRUE(DBSubTreeDelete(top, {}));
  EXPECT_FALSE(hasRow(deepest));
  EXPECT_EQ(rowCount("SELECT ID FROM FOLDERS"), 1);
}

TEST_F(DeleteWalks, AReadOnlyMainDatabaseChangesNothing) {
  TestLog log;
  const qint32 top = addFolder("Top");
  const qint32 doc = addDocument("Doc", top, 2)[0];
  const qint32 sub = addFolder("Sub", top);
  DAOImpl::DBClose();
  ASSERT_EQ(DAOImpl::DBOpen(main_, false, true, storetest::version5()), 0);
  EXPECT_FALSE(DBSubTreeDelete(top, hooks()));
  EXPECT_THROW(editing::DeleteDocument(doc, hooks()), dao::DaoError);
  for (qint32 id : {top, doc, sub}) EXPECT_TRUE(hasRow(id));
  EXPECT_EQ(pictureIn(1, doc).toByteArray(), pictureOf(doc));
  EXPECT_TRUE(removed_.isEmpty());
}

// A document chosen in a list: all its rows, or none.
TEST_F(DeleteWalks, ADocumentGoesWholeOrStays) {
  struct Case {
    const char* what;
    int pages;
    QVariant damage;  // which page's picture row to remove; or a missing sub database
    editing::DocumentDelete expected;
  };
  const QList<Case> cases{
      {"a single page", 1, {}, editing::DocumentDelete::Removed},
      {"four pages over two sub databases", 4, {}, editing::DocumentDelete::Removed},
      {"page 3 has no picture row", 4, 3, editing::DocumentDelete::Kept},
      {"its sub database is missing", 2, "missing", editing::DocumentDelete::Removed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    removed_.clear();
    QList<qint32> ids = addDocument(c.what, 0, c.pages, {1, 2});
    if (c.damage.typeId() == QMetaType::Int) {
      const int page = c.damage.toInt();
      dao::Database::open(subPath(page % 2 ? 1 : 2), false, false, storetest::version5())
          .execute("DELETE FROM PICTURES WHERE ID = ?1", {ids[page - 1]});
    } else if (c.damage.isValid()) {
      g_dbMain.execute("UPDATE FOLDERS SET DATABASEID = 7 WHERE ID = ?1", {ids[0]});
    }
    int rows = 0;
    EXPECT_EQ(editing::DeleteDocument(ids[0], hooks(), [&](int n) { rows = n; }), c.expected);
    EXPECT_EQ(rows, c.pages);
    for (int k = 0; k < ids.size(); ++k) {
      EXPECT_EQ(hasRow(ids[k]), c.expected == editing::DocumentDelete::Kept) << k;
      if (c.expected == editing::DocumentDelete::Removed && k > 0) {
        EXPECT_EQ(pictureIn(k % 2 ? 2 : 1, ids[k]).toString(), "<no row>");
      }
    }
    if (c.damage.isValid() && c.damage.typeId() != QMetaType::Int) {
      EXPECT_EQ(pictureIn(1, ids[0]).toByteArray(), pictureOf(ids[0]));  // unreachable: stays
    }
  }
}

// A picture that cannot be deleted (a full disk) keeps its document whole:
// its rows and all its pictures, those in the other sub database too, and
// the caller hears why. So is a document whose rows cannot go.
TEST_F(DeleteWalks, APictureThatCannotGoKeepsItsDocumentWhole) {
  struct Case {
    const char* what;
    int pages;
    qint32 refusing;  // the sub database that refuses; 0: the main database
  };
  const Case cases[] = {
      {"one page", 1, 1},
      {"four pages, the second sub database", 4, 2},
      {"four pages, the first sub database", 4, 1},
      {"the rows", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QList<qint32> ids = addDocument("Doc", 0, c.pages, {1, 2});
    const QString refusing = c.refusing > 0 ? subPath(c.refusing) : main_;
    if (c.refusing > 0)
      refusePictureDeletes(c.refusing);
    else
      refuseRowDeletes();
    TestLog log;
    removed_.clear();
    try {
      editing::DeleteDocument(ids[0], hooks());
      ADD_FAILURE() << "no error";
    } catch (const dao::DaoError& e) {
      EXPECT_EQ(e.number(), dao::err::DiskFull);
    }
    for (int k = 0; k < ids.size(); ++k) {
      EXPECT_TRUE(hasRow(ids[k])) << k;
      EXPECT_EQ(pictureIn(k % 2 ? 2 : 1, ids[k]).toByteArray(), pictureOf(ids[k])) << k;
    }
    EXPECT_TRUE(removed_.isEmpty());
    EXPECT_EQ(log.text().contains("Error deleting data: Not enough space on disk."), c.refusing > 0);
    DAOImpl::DBClosePicbase();
    editingtest::RawSql(refusing, "DROP TRIGGER full");
  }
}

// In a folder, each document whose pictures cannot go stays whole with the
// folders above it; in a group of many, the whole group stays (what shared
// its commit with such a document stays too).
TEST_F(DeleteWalks, AFolderKeepsWholeTheDocumentsWhosePicturesCannotGo) {
  for (const int perGroup : {1, 500}) {
    SCOPED_TRACE(perGroup);
    const GroupLimits limits({perGroup, 1000000});
    const qint32 top = addFolder("Top");
    const qint32 sub = addFolder("Sub", top);
    const QList<qint32> both = addDocument("Both", top, 3, {1, 2});
    const qint32 first = addDocument("First", top, 1, {1})[0];
    const qint32 inner = addDocument("Inner", sub, 1, {1})[0];
    refusePictureDeletes(2);
    removed_.clear();
    EXPECT_FALSE(DBSubTreeDelete(top, hooks()));
    const bool alone = perGroup == 1;
    for (int k = 0; k < both.size(); ++k) {
      EXPECT_TRUE(hasRow(both[k])) << k;
      EXPECT_EQ(pictureIn(k % 2 ? 2 : 1, both[k]).toByteArray(), pictureOf(both[k])) << k;
    }
    for (qint32 id : {first, inner}) {
      EXPECT_EQ(hasRow(id), !alone) << id;
      EXPECT_EQ(pictureIn(1, id).toByteArray(), alone ? QByteArray("<no row>") : pictureOf(id)) << id;
    }
    EXPECT_TRUE(hasRow(top));
    EXPECT_EQ(dangling(), 0);
    for (qint32 id : removed_) EXPECT_FALSE(hasRow(id)) << id;
    editingtest::RawSql(subPath(2), "DROP TRIGGER full");
  }
}

// A sub database whose row keeps another file beside the main database:
// a document, a page and a folder's documents lose their pictures in that
// file, and the stray at the derived name keeps every picture it holds.
TEST_F(DeleteWalks, PicturesGoFromTheFileTheirRowKeeps) {
  const qint32 single = addDocument("Single", 0, 1, {2})[0];
  const QList<qint32> paged = addDocument("Paged", 0, 3, {1, 2});
  const qint32 folder = addFolder("Folder");
  const QList<qint32> filed = addDocument("Filed", folder, 2, {2, 1});
  const qint32 alone = addDocument("Alone", folder, 1, {2})[0];
  const QString kept = keepApart(2);
  const QList<qint32> strays{single, paged[1], filed[0], alone};
  const struct {
    const char* what;
    std::function<void()> remove;
    QList<qint32> gone;  // rows whose pictures lay in the kept file
  } cases[] = {
      {"a document", [&] { EXPECT_EQ(editing::DeleteDocument(single, hooks()), editing::DocumentDelete::Removed); },
       {single}},
      {"a page",
       [&] {
         qint32 head = paged[0];
         qint32 page = 2;
         EXPECT_TRUE(editing::DBDeleteFromMultiPage(head, page));
       },
       {paged[1]}},
      {"a folder", [&] { EXPECT_TRUE(DBSubTreeDelete(folder, hooks())); }, {filed[0], alone}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.remove();
    for (qint32 id : c.gone) {
      EXPECT_FALSE(hasRow(id)) << id;
      EXPECT_EQ(readPicture(kept, id).toString(), "<no row>") << id;
    }
  }
  for (qint32 id : strays) EXPECT_EQ(pictureIn(2, id).toByteArray(), strayPictureOf(id)) << id;
  EXPECT_EQ(pictureIn(1, paged[0]).toByteArray(), pictureOf(paged[0]));
  EXPECT_EQ(readPicture(kept, paged[2]).toString(), "<no row>");  // page 3, now 2, lies in sub 1
  EXPECT_EQ(pictureIn(1, paged[2]).toByteArray(), pictureOf(paged[2]));
}

// A sub database another process holds (an exclusive transaction): its
// pictures cannot go, so a document, a page and a folder's documents in it
// stay whole and the caller hears why; the folder's other documents go.
// Once the hold ends the same deletes go through.
TEST_F(DeleteWalks, ASubDatabaseAnotherProcessHoldsKeepsItsDocumentsWhole) {
  const qint32 single = addDocument("Single", 0, 1, {2})[0];
  const QList<qint32> paged = addDocument("Paged", 0, 3, {1, 2});
  const qint32 folder = addFolder("Folder");
  const QList<qint32> filed = addDocument("Filed", folder, 2, {2, 1});
  const qint32 alone = addDocument("Alone", folder, 1, {2})[0];
  const qint32 free = addDocument("Free", folder, 1, {1})[0];
  const qint32 inner = addFolder("Inner", folder);
  const qint32 deep = addDocument("Deep", inner, 1, {2})[0];
  DAOImpl::DBClosePicbase();
  TestLog log;
  {
    editingtest::HeldFile hold(subPath(2));
    ASSERT_TRUE(hold.held());
    try {
      editing::DeleteDocument(single, hooks());
      ADD_FAILURE() << "no error";
    } catch (const dao::DaoError& e) {
      EXPECT_EQ(e.number(), dao::err::Locked);
    }
    qint32 head = paged[0];
    qint32 page = 2;
    bool failed = false;
    EXPECT_FALSE(editing::DBDeleteFromMultiPage(head, page, {}, &failed));
    EXPECT_TRUE(failed);
    removed_.clear();
    // The held file is tried once in the whole deletion, not once a folder.
    QList<qint32> tried;
    DeleteHooks h = hooks();
    h.openPicture = [&tried](qint32 id) {
      tried << id;
      return editing::OpenPictureDatabaseOf(id);
    };
    EXPECT_FALSE(DBSubTreeDelete(folder, h));
    EXPECT_EQ(removed_, QList<qint32>{free});
    const qsizetype inHeld = tried.count(filed[0]) + tried.count(alone) + tried.count(deep);
    EXPECT_EQ(inHeld, 1);
    for (qint32 id : {filed[0], alone, deep})
      EXPECT_TRUE(log.text().contains(
          QStringLiteral("Unable to delete document [%1]: Could not update; currently locked.").arg(id)))
          << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("Error removing page: Could not update; currently locked. (3218)"));
  }
  for (qint32 id : QList<qint32>{single, folder, alone, inner, deep} + paged + filed) EXPECT_TRUE(hasRow(id)) << id;
  for (int k = 0; k < paged.size(); ++k) EXPECT_EQ(pageOf(paged[k]), k + 1);
  for (qint32 id : {single, paged[1], filed[0], alone, deep})
    EXPECT_EQ(pictureIn(2, id).toByteArray(), pictureOf(id)) << id;
  EXPECT_FALSE(hasRow(free));

  EXPECT_EQ(editing::DeleteDocument(single, hooks()), editing::DocumentDelete::Removed);
  qint32 head = paged[0];
  qint32 page = 2;
  EXPECT_TRUE(editing::DBDeleteFromMultiPage(head, page));
  EXPECT_TRUE(DBSubTreeDelete(folder, hooks()));
  for (qint32 id : {single, paged[1], filed[0], alone, deep}) EXPECT_EQ(pictureIn(2, id).toString(), "<no row>") << id;
}

// Memos (keyed by the document's ID) stay behind removed documents; a new
// document never takes a removed one's ID, so it never shows an old memo.
TEST_F(DeleteWalks, NewDocumentsNeverTakeARemovedId) {
  const qint32 folder = addFolder("F");
  const qint32 doc = addDocument("With memo", folder, 3)[2];  // the highest ID of all
  EXPECT_TRUE(DBSubTreeDelete(folder, {}));
  ASSERT_FALSE(hasRow(doc));
  EXPECT_GT(addDocument("New", 0, 1)[0], doc);
}

}  // namespace
