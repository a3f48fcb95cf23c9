// The document list items the move and the copy commands make.

#include "folders/list_view.h"
#include "shell/document_list_items.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include "folders/view_keys.h"

namespace {

// A moved search hit's copy: the same key, text, icon, Tag and date cell,
// no page count; a taken key adds nothing; removal by key.
TEST(DocumentListItems, AHitsEntryCopiesIntoTheDocumentList) {
  folders::ListView hits, documents;
  hits.setColumnCount(3);
  documents.setColumnCount(3);
  folders::ListRow* hit = folders::AddKeyedItem(&hits, nullptr, "MK12", "Contract");
  folders::SetImage(hit, 5);
  hit->setText(1, "4");
  hit->setText(2, "05-01-2004");
  folders::SetCellKey(hit, 2, "DT20040105");
  folders::SetTag(hit, 2, 7);
  folders::SetTag(hit, 0, 12);

  EXPECT_FALSE(shell::EntryOf(&hits, "PK99"));
  const auto entry = shell::EntryOf(&hits, "MK12");
  ASSERT_TRUE(entry);
  shell::AppendEntry(&documents, *entry);
  shell::AppendEntry(&documents, *entry);  // the key is taken: nothing
  ASSERT_EQ(documents.topLevelItemCount(), 1);
  folders::ListRow* copy = folders::KeysOf(&documents).find("MK12");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->text(0), "Contract");
  EXPECT_EQ(folders::ImageOf(copy), 5);
  EXPECT_EQ(copy->text(1), QString());
  EXPECT_EQ(copy->text(2), "05-01-2004");
  EXPECT_EQ(folders::KeyOf(copy, 2), "DT20040105");
  EXPECT_EQ(folders::TagOf(copy, 2).toInt(), 7);
  EXPECT_EQ(folders::TagOf(copy).toInt(), 12);

  EXPECT_TRUE(shell::RemoveEntry(&documents, "MK12"));
  EXPECT_FALSE(shell::RemoveEntry(&documents, "MK12"));
  EXPECT_EQ(documents.topLevelItemCount(), 0);
  EXPECT_EQ(folders::KeysOf(&documents).find("MK12"), nullptr);
}

}  // namespace
