#pragma once
// Keys, Tags and images on the items of the folder tree and the document
// lists, and one key index per view through which every add and remove goes:
// a key already present is never added twice, and lookups by key need no
// walk over the items.

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <memory>
#include <vector>

#include "folders/item_keys.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace folders {

class ListModel;
class ListRow;
class ListView;
struct ListRowCells;

// Item data roles: the cell's key, its Tag, the item's image index.
inline constexpr int kKeyRole = Qt::UserRole + 1;
inline constexpr int kTagRole = Qt::UserRole + 2;
inline constexpr int kImageRole = Qt::UserRole + 3;

// The key index of a view, made on first use and living as long as the view.
KeyIndex<QTreeWidgetItem>& KeysOf(QTreeWidget* view);

// A new item keyed `key` under `parent` (nullptr: at the top) at `position`
// (-1: at the end). nullptr, and nothing changes, when the key is present.
QTreeWidgetItem* AddKeyedItem(QTreeWidget* view, QTreeWidgetItem* parent, const QString& key,
                              const QString& text, int position = -1);
// Items made for one view and placed in it in one go, at the end of a
// parent, which costs far less than adding them one by one. Each is entered
// in the view's index when made, so a key is refused as AddKeyedItem refuses
// it; items never placed are taken out of the index and deleted.
template <typename View>
class KeyedBatch;
KeyedBatch(QTreeWidget*) -> KeyedBatch<QTreeWidget>;
KeyedBatch(ListView*) -> KeyedBatch<ListView>;

template <>
class KeyedBatch<QTreeWidget> {
 public:
  explicit KeyedBatch(QTreeWidget* view);
  ~KeyedBatch();
  KeyedBatch(const KeyedBatch&) = delete;
  KeyedBatch& operator=(const KeyedBatch&) = delete;
  // A new item keyed `key` with its text and image; nullptr, and nothing
  // changes, when the key is present.
  QTreeWidgetItem* add(const QString& key, const QString& text, int image);
  // A child keyed `key` with no text under an item of this batch, made
  // before the item joins the tree (so the view hears of it only once);
  // nullptr when the key is present.
  QTreeWidgetItem* addChild(QTreeWidgetItem* item, const QString& key);
  // Places the items made so far under parent (nullptr: at the top).
  void place(QTreeWidgetItem* parent = nullptr);

 private:
  QTreeWidget* view_;
  QList<QTreeWidgetItem*> items_;
};
// Removes the item and everything below it, keys included.
void RemoveKeyedItem(QTreeWidget* view, QTreeWidgetItem* item);
// Empties the view and its index.
void ClearKeyed(QTreeWidget* view);

// The key of an item's cell (column 0: the item's own key); empty for none.
QString KeyOf(const QTreeWidgetItem* item, int column = 0);
void SetCellKey(QTreeWidgetItem* item, int column, const QString& key);
QVariant TagOf(const QTreeWidgetItem* item, int column = 0);
void SetTag(QTreeWidgetItem* item, int column, const QVariant& tag);
int ImageOf(const QTreeWidgetItem* item);
// Sets the image index and the icon drawn for it.
void SetImage(QTreeWidgetItem* item, int image);

// The node or item keyed prefix + id (KeyPrefix of GetNode / GetListItem).
QTreeWidgetItem* GetNode(QTreeWidget* view, std::int64_t id,
                         const QString& prefix = kFolderPrefix);

// The same on a document list (folders/list_view.h). A list is flat: rows
// are added at its top level; its key index lives in its model and follows
// every row placed in or taken out of it.
KeyIndex<ListRow>& KeysOf(ListView* view);
ListRow* AddKeyedItem(ListView* view, std::nullptr_t parent, const QString& key,
                      const QString& text, int position = -1);
// Rows made for one list and placed at its end in one insertion. A key in
// the list or made earlier in the batch is refused; rows never placed go
// with the batch.
template <>
class KeyedBatch<ListView> {
 public:
  explicit KeyedBatch(ListView* view);
  ~KeyedBatch();
  KeyedBatch(const KeyedBatch&) = delete;
  KeyedBatch& operator=(const KeyedBatch&) = delete;
  ListRow* add(const QString& key, const QString& text, int image);
  // A row with the texts and keys of its first cells at once (cells.keys[0]
  // its key), which costs least.
  ListRow* add(const ListRowCells& cells, int image);
  // A row made by the caller; nullptr (the row dropped) when its key is
  // taken.
  ListRow* add(std::unique_ptr<ListRow> row);
  // Whether the key is in the list or made in the batch.
  bool contains(const QString& key) const;
  bool empty() const;
  void place(std::nullptr_t parent = nullptr);

 private:
  QPointer<ListView> view_;
  // The rows made so far, in a model no view shows; their keys are entered
  // in the list's index as they are made.
  std::unique_ptr<ListModel> rows_;
};
void RemoveKeyedItem(ListView* view, ListRow* item);
void ClearKeyed(ListView* view);
QString KeyOf(const ListRow* item, int column = 0);
void SetCellKey(ListRow* item, int column, const QString& key);
QVariant TagOf(const ListRow* item, int column = 0);
void SetTag(ListRow* item, int column, const QVariant& tag);
int ImageOf(const ListRow* item);
void SetImage(ListRow* item, int image);
ListRow* GetNode(ListView* view, std::int64_t id, const QString& prefix = kFolderPrefix);

}  // namespace folders
