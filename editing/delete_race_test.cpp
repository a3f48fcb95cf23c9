// A folder deleted while another program files into it. The other program
// is a second connection to the same main database; it acts at the
// deletion's named steps (between the walk's reads and its writes), or
// after the deletion. Whatever the order, no row may be left whose Parent
// names a folder that is gone, and every document is whole with its
// picture, or gone with it.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <functional>
#include <string>

#include "database/folder_stands.h"
#include "database/step_hook.h"
#include "editing/archive_invariants.h"
#include "editing/delete_group.h"
#include "editing/delete_test_archive.h"
#include "editing/delete_walks.h"
#include "editing/merge_pages.h"
#include "editing/move_selection.h"
#include "editing/move_to_folder.h"
#include "folders/folder_paths.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_log.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "testsupport/message_box_answerer.h"

namespace {

using editing::FolderDelete;

// The action of the other program at a named step of the deletion.
std::function<void(const char*)>& stepAction() {
  static std::function<void(const char*)> action;
  return action;
}

void OnStep(const char* step) {
  if (stepAction()) stepAction()(step);
}

class StepAction {
 public:
  explicit StepAction(std::function<void(const char*)> action) {
    stepAction() = std::move(action);
    archive::SetStepHook(&OnStep);
  }
  ~StepAction() {
    archive::SetStepHook(nullptr);
    stepAction() = {};
  }
  StepAction(const StepAction&) = delete;
  StepAction& operator=(const StepAction&) = delete;
};

// One commit for all of a walk's documents (each look of the deletion
// passes "group goes" once, after everything was read), or with `oneGroup`
// false one commit a document.
class GroupLimits {
 public:
  explicit GroupLimits(bool oneGroup = true)
      : was_(editing::SetDeleteGroupLimits(oneGroup ? editing::DeleteGroupLimits{100000, 1000000}
                                                    : editing::DeleteGroupLimits{1, 1000000})) {}
  ~GroupLimits() { editing::SetDeleteGroupLimits(was_); }
  GroupLimits(const GroupLimits&) = delete;
  GroupLimits& operator=(const GroupLimits&) = delete;

 private:
  editing::DeleteGroupLimits was_;
};

class DeleteRace : public deletetest::DeleteArchiveTest {
 public:
  void SetUp() override {
    DeleteArchiveTest::SetUp();
    doomed = addFolder("Doomed");
    sub = addFolder("Sub", doomed);
    inDoomed = addDocument("Pages", doomed, 3, {1, 2});
    single = addDocument("Single", doomed, 1, {2})[0];
    inSub = addDocument("Deep", sub, 2, {2, 1});
    safe = addFolder("Safe");
    outSingle = addDocument("Out single", safe, 1, {1})[0];
    outPages = addDocument("Out pages", safe, 2, {1, 2});
    other = dao::Database::open(main_, false, false, storetest::version5());
  }
  void TearDown() override {
    other.close();
    DeleteArchiveTest::TearDown();
  }

  // A new archive for the next case of a table (the first has its own).
  void fresh(bool first) {
    if (first) return;
    TearDown();
    SetUp();
  }  // Deletes `doomed` in one group (or a group a document), running
  // `meanwhile` once, at the deletion's first group: the other program's
  // change after the walk read the folder. The archive as it was before.
  archivecheck::Snapshot deleteWithAtFirstGroup(bool oneGroup,
                                                const std::function<void()>& meanwhile) {
    const GroupLimits limits(oneGroup);
    const archivecheck::Snapshot before = archivecheck::Take(main_);
    int passed = 0;
    const StepAction action([&](const char* step) {
      if (std::string(step) == "delete folder: group goes" && passed++ == 0) meanwhile();
    });
    EXPECT_EQ(editing::DeleteFolderTree(doomed, {}), FolderDelete::Removed);
    return before;
  }

  // A folder the other program makes under parent.
  qint32 otherFolder(qint32 parent) {
    qint32 p = parent;
    const qint32 id = folders::DBCreateFolder(other, p, 0, "Newcomer", "");
    EXPECT_GT(id, 0);
    return id;
  }
  bool picturesGone(const QList<qint32>& ids) {
    for (qint32 id : ids)
      if (pictureIn(1, id).toString() != "<no row>" || pictureIn(2, id).toString() != "<no row>") return false;
    return true;
  }

  dao::Database other;
  qint32 doomed = 0, sub = 0, single = 0, safe = 0, outSingle = 0;
  QList<qint32> inDoomed, inSub, outPages;
};

// The other program files at a step of the deletion, before its last look:
// what it filed goes with the folder, and nothing is left pointing at it.
TEST_F(DeleteRace, WhatIsFiledBeforeTheLastLookGoesWithTheFolder) {
  struct Case {
    const char* what;
    const char* step;
    // The other program's action; answers the rows it filed in the folder.
    std::function<QList<qint32>(DeleteRace&)> act;
  };
  const Case cases[] = {
      {"a document moved into the folder", "delete folder: last look",
       [](DeleteRace& t) {
         editing::MoveItemRowsTo(t.other, t.outPages[0], t.doomed);
         return t.outPages;
       }},
      {"a document moved into a subfolder before its row goes", "delete folder: group goes",
       [](DeleteRace& t) {
         editing::MoveItemRowsTo(t.other, t.outSingle, t.sub);
         return QList<qint32>{t.outSingle};
       }},
      {"a new folder with a document in it", "delete folder: last look",
       [](DeleteRace& t) {
         const qint32 made = t.otherFolder(t.doomed);
         editing::MoveItemRowsTo(t.other, t.outSingle, made);
         return QList<qint32>{made, t.outSingle};
       }},
      {"a new folder in a subfolder before its row goes", "delete folder: group goes",
       [](DeleteRace& t) { return QList<qint32>{t.otherFolder(t.sub)}; }},
      {"a folder with its documents moved in", "delete folder: last look",
       [](DeleteRace& t) {
         EXPECT_EQ(editing::MoveFolderRowTo(t.other, t.safe, t.doomed), editing::MoveOutcome::Moved);
         return QList<qint32>{t.safe, t.outSingle} + t.outPages;
       }},
      {"a folder made through a path", "delete folder: group goes",
       [](DeleteRace& t) {
         const folders::OpenedPath made = folders::OpenVirtualPathRows(t.other, "\\Doomed\\Sub\\New\\Newer\\");
         EXPECT_EQ(made.created.size(), 2);
         return made.created;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh(&c == &cases[0]);
    TestLog log;
    const GroupLimits oneGroup;
    const archivecheck::Snapshot before = archivecheck::Take(main_);
    QList<qint32> filed;
    int passed = 0;
    {
      const StepAction action([&](const char* step) {
        if (std::string(step) == c.step && passed++ == 0) filed = c.act(*this);
      });
      EXPECT_EQ(editing::DeleteFolderTree(doomed, {}), FolderDelete::Removed);
    }
    EXPECT_GE(passed, 2) << "the deletion looked only once";
    ASSERT_FALSE(filed.isEmpty());
    QSet<qint32> changeable{doomed, sub, single};
    for (const QList<qint32>& ids : {inDoomed, inSub, filed}) changeable.unite(QSet<qint32>(ids.begin(), ids.end()));
    EXPECT_EQ(archivecheck::Check(main_, before, changeable).join("\n").toStdString(), "");
    for (qint32 id : changeable) EXPECT_FALSE(hasRow(id)) << id;
    EXPECT_TRUE(picturesGone(filed));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Folder [%1] received new contents while it was deleted").arg(doomed)));
  }
}

// The other program moves documents out of the folder after the walk read
// them: they stay where they went, whole, and the rest goes.
TEST_F(DeleteRace, WhatIsMovedOutMeanwhileStaysWhereItWent) {
  for (const bool oneGroup : {true, false}) {
    SCOPED_TRACE(oneGroup ? "one group" : "a group a document");
    fresh(oneGroup);
    // The subfolder's documents are about to go, the folder's own were read
    // already.
    const archivecheck::Snapshot before = deleteWithAtFirstGroup(oneGroup, [&] {
      editing::MoveItemRowsTo(other, inDoomed[0], safe);
      editing::MoveItemRowsTo(other, single, safe);
    });
    QSet<qint32> changeable{doomed, sub, single};
    for (const QList<qint32>& ids : {inDoomed, inSub}) changeable.unite(QSet<qint32>(ids.begin(), ids.end()));
    EXPECT_EQ(archivecheck::Check(main_, before, changeable).join("\n").toStdString(), "");
    for (qint32 id : inDoomed + QList<qint32>{single}) {
      EXPECT_TRUE(hasRow(id)) << id;
      EXPECT_EQ(field(id, "PARENT").toInt(), safe) << id;
    }
    for (qint32 id : inSub + QList<qint32>{doomed, sub}) EXPECT_FALSE(hasRow(id)) << id;
  }
}

// The other program moves a subfolder out of the folder after the walk
// found it: the subfolder stays where it went, with every document in it.
TEST_F(DeleteRace, ASubfolderMovedOutMeanwhileStaysWithItsDocuments) {
  for (const bool oneGroup : {true, false}) {
    SCOPED_TRACE(oneGroup ? "one group" : "a group a document");
    fresh(oneGroup);
    const archivecheck::Snapshot before = deleteWithAtFirstGroup(oneGroup, [&] {
      EXPECT_EQ(editing::MoveFolderRowTo(other, sub, safe), editing::MoveOutcome::Moved);
    });
    QSet<qint32> changeable{doomed, sub, single};
    changeable.unite(QSet<qint32>(inDoomed.begin(), inDoomed.end()));
    EXPECT_EQ(archivecheck::Check(main_, before, changeable).join("\n").toStdString(), "");
    EXPECT_EQ(field(sub, "PARENT").toInt(), safe);
    for (qint32 id : inSub) EXPECT_EQ(field(id, "PARENT").toInt(), sub) << id;
    for (qint32 id : inDoomed + QList<qint32>{single, doomed}) EXPECT_FALSE(hasRow(id)) << id;
  }
}

// After the deletion's last look the folder does not stand: what the other
// program then files there is refused, and nothing of it moves.
TEST_F(DeleteRace, WhatIsFiledAfterTheDeletionIsRefused) {
  EXPECT_EQ(editing::DeleteFolderTree(doomed, {}), FolderDelete::Removed);
  EXPECT_FALSE(archive::FolderStands(other, doomed));
  EXPECT_FALSE(archive::FolderStands(other, outSingle));  // a document is no folder
  EXPECT_TRUE(archive::FolderStands(other, safe));
  EXPECT_TRUE(archive::FolderStands(other, 0));
  const archivecheck::Snapshot before = archivecheck::Take(main_);
  const auto errorOf = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const dao::DaoError& e) {
      return e.number();
    }
    return 0;
  };
  EXPECT_EQ(errorOf([&] { editing::MoveItemRowsTo(other, outPages[0], doomed); }), 3021);
  EXPECT_EQ(errorOf([&] { editing::MoveItemRowsTo(other, outSingle, editing::MoveDestination::Check(other, sub)); }),
            3021);
  EXPECT_EQ(errorOf([&] { editing::MoveFolderRowTo(other, safe, doomed); }), 3021);
  qint32 parent = doomed;
  EXPECT_EQ(folders::DBCreateFolder(other, parent, 0, "Late", ""), 0);
  // The session's own merge into the folder is refused as well.
  EXPECT_EQ(editing::Merge({0, outSingle, outPages[0]}, doomed, "Merged"), -1);
  EXPECT_EQ(archivecheck::Check(main_, before, {}).join("\n").toStdString(), "");
}

// A path whose folders are made one by one: when the folder found for one
// name is deleted before the next name's folder is made under it, that one
// is refused (what the command server's path commands then answer) and no
// row is made under a folder that is gone.
TEST_F(DeleteRace, APathIsNotMadeUnderAFolderDeletedMeanwhile) {
  int names = 0;
  const folders::PathPump deleteAfterTheFirstName = [&] {
    if (++names == 2) {
      EXPECT_EQ(editing::DeleteFolderTree(doomed, {}), FolderDelete::Removed);
    }
  };
  const qint64 rows = rowCount("SELECT ID FROM FOLDERS");
  try {
    folders::OpenVirtualPathRows(other, "\\Doomed\\Later\\", deleteAfterTheFirstName);
    ADD_FAILURE() << "no error";
  } catch (const dao::DaoError& e) {
    EXPECT_EQ(e.number(), 3021);
  }
  EXPECT_EQ(names, 2);
  EXPECT_FALSE(hasRow(doomed));
  EXPECT_EQ(rowCount("SELECT ID FROM FOLDERS"), rows - 1 - 1 - qint64(inDoomed.size()) - 1 - qint64(inSub.size()));
  EXPECT_EQ(rowCount("SELECT ID FROM FOLDERS WHERE NAME = 'Later'"), 0);
}

// Another program that keeps filing into the folder: the deletion looks
// again a few times, then gives up with the folder and the newcomers kept.
TEST_F(DeleteRace, ADeletionThatCannotCatchUpKeepsTheFolder) {
  TestLog log;
  int looks = 0;
  {
    const StepAction action([&](const char* step) {
      if (std::string(step) != "delete folder: last look") return;
      ++looks;
      addDocument(QStringLiteral("Late %1").arg(looks), doomed, 1);
    });
    EXPECT_EQ(editing::DeleteFolderTree(doomed, {}), FolderDelete::Kept);
  }
  EXPECT_GT(looks, 2);
  EXPECT_LT(looks, 20);
  EXPECT_TRUE(hasRow(doomed));
  EXPECT_EQ(rowCount("SELECT ID FROM FOLDERS WHERE PARENT = ?1", {doomed}), 1);  // the last newcomer
  EXPECT_EQ(rowCount("SELECT ID FROM FOLDERS f WHERE PARENT IS NOT NULL AND PARENT <> 0 AND "
                     "NOT EXISTS (SELECT 1 FROM FOLDERS p WHERE p.ID = f.PARENT AND p.ISFOLDER)"),
            0);
  EXPECT_TRUE(log.text().contains(QStringLiteral("Not all subitems have been deleted: keep folder [%1]").arg(doomed)));
}

// The window's Move dialog of the other program, its destination the
// folder this one deletes. OK before the deletion's last look: the
// documents move, with no box, and go with the folder. OK after it: the
// box of a missing destination, and nothing moves or leaves the list.
TEST_F(DeleteRace, TheMoveDialogAgainstAFolderDeletion) {
  for (const bool okFirst : {true, false}) {
    SCOPED_TRACE(okFirst ? "OK before the last look" : "OK after the deletion");
    fresh(okFirst);
    QWidget window;
    auto* tree = new QTreeWidget(&window);
    auto* list = new QTreeWidget(&window);
    window.show();
    QStringList removed;
    editing::MoveHooks h;
    h.mainWindow = &window;
    h.mainDatabase = [this] { return &other; };
    h.activeControl = [] { return editing::MoveFocus::List; };
    bool listFocus = false, treeFocus = false;
    h.listHasFocus = &listFocus;
    h.treeHasFocus = &treeFocus;
    h.tvFolders = tree;
    h.lvActiveRef = [list] { return list; };
    h.selectedItems = [this] {
      return QList<editing::MoveListItem>{{QString("MK%1").arg(outPages[0]), "Out pages", outPages[0], false},
                                          {QString("PK%1").arg(outSingle), "Out single", outSingle, false}};
    };
    h.removeListItem = [&removed](const QString& key) { removed << key; };
    editing::MoveCommands moves(h);
    moves.MoveSelection();
    ASSERT_TRUE(moves.Destination());
    ASSERT_TRUE(moves.Destination()->ShowFolder(doomed));
    testsupport::MessageBoxAnswerer boxes;
    const archivecheck::Snapshot before = archivecheck::Take(main_);
    const QList<qint32> moving = outPages + QList<qint32>{outSingle};
    int looks = 0;
    {
      const StepAction action([&](const char* step) {
        if (okFirst && std::string(step) == "delete folder: last look" && looks++ == 0)
          moves.Destination()->cmdOk->click();
      });
      EXPECT_EQ(editing::DeleteFolderTree(doomed, {}), FolderDelete::Removed);
    }
    if (!okFirst) {
      ASSERT_TRUE(moves.Destination());
      moves.Destination()->cmdOk->click();
    }
    QSet<qint32> changeable{doomed, sub, single};
    for (const QList<qint32>& ids : {inDoomed, inSub}) changeable.unite(QSet<qint32>(ids.begin(), ids.end()));
    if (okFirst) {
      EXPECT_TRUE(boxes.boxes().isEmpty());
      EXPECT_EQ(removed, (QStringList{QString("MK%1").arg(outPages[0]), QString("PK%1").arg(outSingle)}));
      for (qint32 id : moving) EXPECT_FALSE(hasRow(id)) << id;
      EXPECT_TRUE(picturesGone(moving));
      changeable.unite(QSet<qint32>(moving.begin(), moving.end()));
    } else {
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Critical);
      EXPECT_TRUE(boxes.boxes()[0].text.contains("The destination folder no longer exists"))
          << boxes.boxes()[0].text.toStdString();
      EXPECT_TRUE(removed.isEmpty());
      for (qint32 id : moving) EXPECT_EQ(field(id, "PARENT").toInt(), safe) << id;
    }
    EXPECT_EQ(archivecheck::Check(main_, before, changeable).join("\n").toStdString(), "");
  }
}

}  // namespace
