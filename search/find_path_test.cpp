// Folder paths and row names on a real archive, damaged trees included.
#include "search/find_path.h"

#include <gtest/gtest.h>

#include "folders/folders_test_util.h"

namespace {

using folderstest::Add;
using folderstest::AddFolder;
using folderstest::Row;

struct Archive {
  QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
};

int failureOf(dao::Database& db, std::int32_t id, std::int32_t stopId = -1) {
  try {
    search::FindPath(db, id, false, stopId);
  } catch (const dao::DaoError& e) {
    return e.number();
  }
  return 0;
}

TEST(FindPath, NamesFromTheTopOrBelowTheStopFolder) {
  Archive a;
  const auto mail = AddFolder(a.db, "Mail");
  const auto invoices = AddFolder(a.db, "Invoices");
  const auto y2004 = AddFolder(a.db, "2004", invoices);
  const auto q1 = AddFolder(a.db, "Q1", y2004);
  const auto slash = AddFolder(a.db, "A/B", invoices);
  const auto self = AddFolder(a.db, "Self");
  folderstest::SetParent(a.db, self, self);
  const auto underSelf = AddFolder(a.db, "Child", self);

  struct Case {
    std::int32_t id;
    bool fileSafe;
    std::int32_t stopId;
    QString path;
  } cases[] = {
      {mail, false, -1, "\\Mail"},
      {q1, false, -1, "\\Invoices\\2004\\Q1"},
      {q1, false, invoices, "\\2004\\Q1"},
      {q1, false, q1, "\\"},
      {mail, false, mail, "\\"},
      {slash, false, -1, "\\Invoices\\A/B"},
      {slash, true, -1, "\\Invoices\\A#B"},
      {self, false, -1, "\\Self"},         // its own parent: ends with its name
      {underSelf, false, -1, "\\Self\\Child"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(search::FindPath(a.db, c.id, c.fileSafe, c.stopId), c.path) << c.id;
}

// A damaged tree fails as a missing folder does, and never loops.
TEST(FindPath, FailsOnCyclesMissingFoldersDocumentsAndANullFirstName) {
  Archive a;
  const auto x = AddFolder(a.db, "X");
  const auto y = AddFolder(a.db, "Y", x);
  const auto z = AddFolder(a.db, "Z", y);
  folderstest::SetParent(a.db, x, z);  // X -> Z -> Y -> X
  const auto orphan = AddFolder(a.db, "Orphan");
  folderstest::SetParent(a.db, orphan, 99999);
  const auto doc = Add(a.db, Row("Letter", 0, false));
  const auto unnamed = AddFolder(a.db, "tmp");
  a.db.execute("UPDATE Folders SET Name = NULL WHERE ID = ?1", {unnamed});
  const auto belowUnnamed = AddFolder(a.db, "Below", unnamed);

  EXPECT_EQ(failureOf(a.db, z), 3021);
  EXPECT_EQ(failureOf(a.db, x, 12345), 3021);
  EXPECT_EQ(failureOf(a.db, orphan), 3021);
  EXPECT_EQ(failureOf(a.db, 424242), 3021);
  EXPECT_EQ(failureOf(a.db, doc), 3021);  // only folders make a path
  EXPECT_EQ(failureOf(a.db, unnamed), 94);
  // A Null name further up counts as empty.
  EXPECT_EQ(search::FindPath(a.db, belowUnnamed, false, -1), "\\\\Below");
  // The stop folder inside the cycle ends the walk before it closes.
  EXPECT_EQ(search::FindPath(a.db, z, false, x), "\\Y\\Z");
}

// Many at once, as one at a time: documents, missing ids and Null names
// included, more ids than one statement takes.
TEST(ReadFolderRows, GivesWhatReadFolderRowGivesForEveryId) {
  Archive a;
  QList<std::int32_t> ids;
  const auto top = AddFolder(a.db, "Top");
  ids << top;
  for (int i = 0; i < 120; ++i) ids << AddFolder(a.db, QString("F%1").arg(i), top);
  const auto unnamed = AddFolder(a.db, "tmp", top);
  a.db.execute("UPDATE Folders SET Name = NULL WHERE ID = ?1", {unnamed});
  const auto rootless = AddFolder(a.db, "NoParent");
  ids << unnamed << rootless << Add(a.db, Row("Letter", top, false)) << 424242 << top;

  const QHash<std::int32_t, search::FolderRow> rows = search::ReadFolderRows(a.db, ids);
  EXPECT_EQ(rows.size(), ids.size() - 1);  // top is asked twice
  int found = 0;
  for (std::int32_t id : ids) {
    SCOPED_TRACE(id);
    const search::FolderRow one = search::ReadFolderRow(a.db, id);
    ASSERT_TRUE(rows.contains(id));
    const search::FolderRow& many = rows[id];
    EXPECT_EQ(many.found, one.found);
    EXPECT_EQ(many.name, one.name);
    EXPECT_EQ(many.name.isNull(), one.name.isNull());
    EXPECT_EQ(many.parent, one.parent);
    EXPECT_EQ(many.parent.isNull(), one.parent.isNull());
    found += many.found;
  }
  EXPECT_EQ(found, ids.size() - 2);  // the document and the missing id are no folders
  EXPECT_TRUE(search::ReadFolderRows(a.db, {}).isEmpty());
}

TEST(GetMultiPageName, NameEmptyForNoRowAndFailureForNull) {
  Archive a;
  const auto head = Add(a.db, Row("Invoice", 0, false, "MP"));
  const auto nameless = Add(a.db, Row("x", 0, false, "MP"));
  a.db.execute("UPDATE Folders SET Name = NULL WHERE ID = ?1", {nameless});
  EXPECT_EQ(search::GetMultiPageName(a.db, head), "Invoice");
  EXPECT_EQ(search::GetMultiPageName(a.db, 777777), "");
  EXPECT_THROW(search::GetMultiPageName(a.db, nameless), dao::DaoError);
}

}  // namespace
