/*
 * Checks the chain to a folder, the listing of its children and the two plans for loading and
 * refreshing a branch. No tree widget is involved: sets, lambdas and hand-written node lists play
 * its part, so each test decides what the tree is supposed to hold. Damaged hierarchies are made
 * by overwriting a folder's parent after creation, and the log is then counted to see that a loop
 * or a left-out folder was reported once.
 */
#include "folders/folder_tree_data.h"

#include <gtest/gtest.h>

#include "folders/folders_test_util.h"
#include "foundations/test_colour_log.h"

namespace folders {
namespace {

using folderstest::AddFolder;

// Reduces rows to their ids, so that one comparison checks both the membership and the order.
QList<std::int32_t> Ids(const QList<FolderNodeRow>& rows) {
  QList<std::int32_t> ids;
  for (const FolderNodeRow& r : rows) ids.append(r.id);
  return ids;
}

TEST(FolderTreeData, ChainFromTheTopDown) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  std::int32_t parent = 0;
  QList<std::int32_t> made;
  // Each new folder becomes the parent of the next, so the five nest inside each other and the
  // variable ends on L5, the deepest.
  for (const char* n : {"L1", "L2", "L3", "L4", "L5"}) made.append(parent = AddFolder(db, n, parent));
  FolderChain chain = GetFolderChain(db, parent);
  EXPECT_EQ(chain.status, FolderChain::Ok);
  EXPECT_EQ(Ids(chain.rows), made);
  EXPECT_EQ(chain.rows.first().parent, 0);
  EXPECT_EQ(chain.rows.last().name, "L5");
  EXPECT_TRUE(GetFolderChain(db, 0).rows.isEmpty());

  // The id exists but belongs to a document, which must count as a missing folder.
  const std::int32_t doc = folderstest::Add(db, {"doc", parent});
  EXPECT_EQ(GetFolderChain(db, doc).status, FolderChain::Missing);
  // L2 now points to a folder that does not exist, so the climb from L5 breaks only after L4, L3
  // and L2 were found.
  folderstest::SetParent(db, made.at(1), 777);
  chain = GetFolderChain(db, parent);
  EXPECT_EQ(chain.status, FolderChain::Missing);

  // L2 now lies in L4, which is below it. The climb from L5 goes L4, L3, L2 and meets L4 again.
  folderstest::SetParent(db, made.at(1), made.at(3));
  ColourLog log;
  chain = GetFolderChain(db, parent);
  EXPECT_EQ(chain.status, FolderChain::Loop);
  EXPECT_EQ(log.lines().size(), 1);
}

TEST(FolderTreeData, ChildrenInTheDatabaseOrderWithPlaceholders) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t root = AddFolder(db, "Root");
  const std::int32_t e2 = AddFolder(db, "éb", root);
  const std::int32_t b = AddFolder(db, "B", root);
  const std::int32_t a = AddFolder(db, "a", root);
  const std::int32_t e1 = AddFolder(db, "Ea", root);
  AddFolder(db, "inside", b);
  folderstest::Add(db, {"a document", root});
  // Neither case nor accent sets names apart while their letters differ: "a", "B", "Ea", "éb". The
  // last two are decided by their second letter, and the order of creation plays no part.
  EXPECT_EQ(Ids(ChildFolders(db, root)), (QList<std::int32_t>{a, b, e1, e2}));
  EXPECT_EQ(Ids(ChildFolders(db, 0)), QList<std::int32_t>{root});
  EXPECT_EQ(ChildFolderCount(db, b), 1);
  // Each child says whether it has folders of its own; documents do not count.
  QList<bool> flags;
  for (const FolderNodeRow& r : ChildFolders(db, root)) flags.append(r.hasChildren);
  EXPECT_EQ(flags, (QList<bool>{false, true, false, false}));
  EXPECT_TRUE(ChildFolders(db, 0).first().hasChildren);
  EXPECT_EQ(ChildFolderCount(db, a), 0);
  EXPECT_LT(CompareFolderNames("a", "B"), 0);
  EXPECT_EQ(CompareFolderNames("abc", "ABC"), 0);
  EXPECT_LT(CompareFolderNames("Ea", "éb"), 0);

  // These two sets are the pretended tree. The lambdas capture them by reference, so ids inserted
  // further down are seen by the later loads.
  QSet<std::int32_t> nodes;
  QSet<std::int32_t> withChildren;
  auto hasNode = [&](std::int32_t id) { return nodes.contains(id); };
  auto hasChildren = [&](std::int32_t id) { return withChildren.contains(id); };
  ChildLoad load = PlanChildLoad(db, root, false, hasNode, hasChildren);
  EXPECT_EQ(Ids(load.add), (QList<std::int32_t>{a, b, e1, e2}));
  EXPECT_EQ(load.placeholders, QList<std::int32_t>{b});

  // Loaded once: the first child's node counts as loaded unless reloading.
  for (std::int32_t id : {a, b, e1, e2}) nodes.insert(id);
  // B now has a child node, as it would once its placeholder is in the tree. The reload below must
  // therefore not ask for another one, although B still has a child folder.
  withChildren.insert(b);
  load = PlanChildLoad(db, root, false, hasNode, hasChildren);
  EXPECT_TRUE(load.add.isEmpty());
  EXPECT_TRUE(load.listed.isEmpty());
  // The new folder sorts behind "a" and "B", which have nodes already. A load without the reload
  // flag would stop at "a" and never reach it, so only the reload finds it.
  const std::int32_t later = AddFolder(db, "C later", root);
  AddFolder(db, "in later", later);
  load = PlanChildLoad(db, root, true, hasNode, hasChildren);
  EXPECT_EQ(Ids(load.add), QList<std::int32_t>{later});
  EXPECT_EQ(load.placeholders, QList<std::int32_t>{later});
}

TEST(FolderTreeData, SelfParentIsLeftOut) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = AddFolder(db, "A");
  const std::int32_t b = AddFolder(db, "B", a);
  // As its own parent, A turns up among its own children. No guard is passed in the first load, so
  // the comparison with the folder's own id has to drop it.
  folderstest::SetParent(db, a, a);
  ColourLog log;
  auto none = [](std::int32_t) { return false; };
  const ChildLoad load = PlanChildLoad(db, a, false, none, none);
  EXPECT_EQ(Ids(load.add), QList<std::int32_t>{b});
  EXPECT_EQ(log.lines().size(), 1);
  const ChildLoad guarded = PlanChildLoad(db, b, false, none, none, {a});
  EXPECT_TRUE(guarded.add.isEmpty());
}


// A loaded branch read again after another program changed the archive:
// each kind of change, in the database's order, with the placeholders
// that follow what the folders hold now.
TEST(FolderTreeData, ChildSyncFollowsTheArchiveAsItIsNow) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t top = AddFolder(db, "Top");
  const std::int32_t kept = AddFolder(db, "Kept", top);
  const std::int32_t renamed = AddFolder(db, "Now named", top);
  const std::int32_t filled = AddFolder(db, "Filled", top);
  AddFolder(db, "new inside", filled);
  const std::int32_t emptied = AddFolder(db, "Emptied", top);
  // The tree shows loaded children here while the archive has none. The folder is expected in no
  // list at all, since only a placeholder is taken away by this plan.
  const std::int32_t loaded = AddFolder(db, "Loaded", top);  // no child folders now
  const std::int32_t made = AddFolder(db, "Made", top);
  AddFolder(db, "in made", made);
  const std::int32_t moved = AddFolder(db, "Moved", top);
  const std::int32_t gone = 9001;  // deleted: no row at all
  const std::int32_t away = AddFolder(db, "Away");  // moved out of Top
  // By its stored parent this is a child of Top, but it is passed as guard below, so it must be
  // logged and not added.
  const std::int32_t ancestor = AddFolder(db, "Ancestor", top);
  using S = ShownChild;
  // Made, Moved and Ancestor are left out on purpose: the plan has to tell a new folder from one
  // whose node lies elsewhere and from a guarded one.
  const QList<ShownChild> shown{
      {kept, "Kept", S::None},         {renamed, "Was named", S::None},
      {filled, "Filled", S::None},     {emptied, "Emptied", S::Placeholder},
      {loaded, "Loaded", S::Loaded},   {gone, "Gone", S::None},
      {away, "Away", S::None},
  };
  const auto elsewhere = [&](std::int32_t id) -> std::optional<ShownChild> {
    // The moved node shows a placeholder although its folder has no child folders, so it is
    // expected both as moved here and as bare.
    if (id == moved) return ShownChild{moved, "Moved", S::Placeholder};
    return std::nullopt;
  };
  ColourLog log;
  const ChildSync sync = PlanChildSync(db, top, shown, elsewhere, {ancestor});
  // Removed nodes follow the order in which they were shown; the other lists follow the database's
  // name order.
  EXPECT_EQ(sync.gone, (QList<std::int32_t>{gone, away}));
  EXPECT_EQ(Ids(sync.add), QList<std::int32_t>{made});
  EXPECT_EQ(Ids(sync.moveHere), QList<std::int32_t>{moved});
  EXPECT_EQ(Ids(sync.renamed), QList<std::int32_t>{renamed});
  EXPECT_EQ(sync.renamed.first().name, "Now named");
  EXPECT_EQ(sync.placeholders, (QList<std::int32_t>{filled, made}));
  EXPECT_EQ(sync.bare, (QList<std::int32_t>{emptied, moved}));
  EXPECT_EQ(log.lines().size(), 1);  // the ancestor left out, with a red line

  // Nothing changed since: nothing to do.
  QList<ShownChild> now;
  // Rebuilds the shown nodes as they would be after the plan was carried out. Ancestor must stay
  // out: as a guarded child it would be reported as gone. Moved is now shown here, so the
  // callback's answer for it no longer counts.
  for (const FolderNodeRow& row : ChildFolders(db, top))
    if (row.id != ancestor) now.append({row.id, row.name, row.hasChildren ? S::Placeholder : S::None});
  const ChildSync same = PlanChildSync(db, top, now, elsewhere, {ancestor});
  EXPECT_TRUE(same.gone.isEmpty() && same.add.isEmpty() && same.moveHere.isEmpty() &&
              same.renamed.isEmpty() && same.placeholders.isEmpty() && same.bare.isEmpty());
}

}  // namespace
}  // namespace folders
