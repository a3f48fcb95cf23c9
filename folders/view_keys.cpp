/*
 * Keeps the items of a tree or a document list findable by key and refuses a key that is taken.
 * For a tree the index sits in a KeyIndexHolder, a child object of the widget that is reached
 * through a static table; for a ListView it belongs to the list's model, to which those overloads
 * forward. A tree item's key must enter and leave the index along with the item, so a tree item
 * deleted without going through these functions would leave a stale entry behind.
 */
#include "folders/view_keys.h"

#include <QHash>
#include <QIcon>
#include <QStyle>
#include <QTreeWidget>

#include "folders/list_view.h"

namespace folders {
namespace {

// Lives as a child of its view, so the index goes with the view. The views'
// holders are found through a table, so every lookup by key reaches its
// index at once instead of walking the view's children.
class KeyIndexHolder;
QHash<const QTreeWidget*, KeyIndexHolder*>& holders() {
  static QHash<const QTreeWidget*, KeyIndexHolder*> table;
  return table;
}

class KeyIndexHolder : public QObject {
 public:
  explicit KeyIndexHolder(QTreeWidget* view) : QObject(view), view_(view) {
    holders().insert(view, this);
  }
  // Runs while the view is being destroyed, so view_ serves only as an address to look up. If the
  // entry stayed, a later view at the same address would find a deleted holder.
  ~KeyIndexHolder() override { holders().remove(view_); }
  KeyIndex<QTreeWidgetItem> keys;
  QHash<int, QIcon> icons;  // by image index

 private:
  const QTreeWidget* view_;
};

// Takes out the keys of the whole subtree, children first. The comparison with find matters
// because SetCellKey can change an item's key without telling the index; an entry that belongs to
// another item must stay.
void forgetKeys(KeyIndex<QTreeWidgetItem>& keys, QTreeWidgetItem* item) {
  for (int i = 0; i < item->childCount(); ++i) forgetKeys(keys, item->child(i));
  const QString key = KeyOf(item);
  if (!key.isEmpty() && keys.find(key) == item) keys.remove(key);
}

// Only looks, and gives nullptr for a view without an index; ensureHolder is the one that creates
// it.
KeyIndexHolder* holderOf(const QTreeWidget* view) { return holders().value(view, nullptr); }

KeyIndexHolder& ensureHolder(QTreeWidget* view) {
  KeyIndexHolder* holder = holderOf(view);
  if (!holder) holder = new KeyIndexHolder(view);
  return *holder;
}

// Looks up the icon once per view and image index. Image 2 depends on the view: a folder where the
// root is decorated, a file elsewhere. The choice is cached, so a later change of the decoration
// does not alter it. The reference points into the hash and should be used before another icon is
// inserted.
const QIcon& iconFor(QTreeWidget* view, KeyIndexHolder& holder, int image) {
  auto it = holder.icons.find(image);
  if (it == holder.icons.end()) {
    QStyle::StandardPixmap pixmap = QStyle::SP_FileLinkIcon;  // stored files
    if (image == 1 || (image == 2 && view->rootIsDecorated())) pixmap = QStyle::SP_DirIcon;
    else if (image == 2) pixmap = QStyle::SP_FileIcon;
    else if (image == 9) pixmap = QStyle::SP_FileDialogDetailedView;
    it = holder.icons.insert(image, view->style()->standardIcon(pixmap));
  }
  return *it;
}

}  // namespace

KeyIndex<QTreeWidgetItem>& KeysOf(QTreeWidget* view) { return ensureHolder(view).keys; }

KeyedBatch<QTreeWidget>::KeyedBatch(QTreeWidget* view) : view_(view) {}

KeyedBatch<QTreeWidget>::~KeyedBatch() {
  // After place the list is empty and view_ is not touched; with items still unplaced, the view
  // must outlive the batch.
  if (items_.isEmpty()) return;
  KeyIndex<QTreeWidgetItem>& keys = KeysOf(view_);
  for (QTreeWidgetItem* item : items_) {
    // Keys have to go before the item does, as they are read from it; this covers the children
    // made by addChild too.
    forgetKeys(keys, item);
    delete item;
  }
}

QTreeWidgetItem* KeyedBatch<QTreeWidget>::add(const QString& key, const QString& text, int image) {
  KeyIndexHolder& holder = ensureHolder(view_);
  if (holder.keys.contains(key)) return nullptr;
  auto* item = new QTreeWidgetItem(QStringList{text});
  items_.append(item);
  item->setData(0, kKeyRole, key);
  item->setData(0, kImageRole, image);
  // Set here directly, because SetImage finds no view on an item that has not been placed and
  // would leave it without an icon.
  item->setIcon(0, iconFor(view_, holder, image));
  holder.keys.add(key, item);
  return item;
}

QTreeWidgetItem* KeyedBatch<QTreeWidget>::addChild(QTreeWidgetItem* item, const QString& key) {
  KeyIndexHolder& holder = ensureHolder(view_);
  if (!item || holder.keys.contains(key)) return nullptr;
  auto* child = new QTreeWidgetItem(QStringList{QString()});
  child->setData(0, kKeyRole, key);
  holder.keys.add(key, child);
  // The parent item owns the child from here on, so it is not entered in items_.
  item->addChild(child);
  return child;
}

void KeyedBatch<QTreeWidget>::place(QTreeWidgetItem* parent) {
  (parent ? parent : view_->invisibleRootItem())->addChildren(items_);
  // The tree owns the items now; leaving them here would make the destructor delete them.
  items_.clear();
}

QTreeWidgetItem* AddKeyedItem(QTreeWidget* view, QTreeWidgetItem* parent, const QString& key,
                              const QString& text, int position) {
  KeyIndex<QTreeWidgetItem>& keys = KeysOf(view);
  if (keys.contains(key)) return nullptr;
  auto* item = new QTreeWidgetItem(QStringList{text});
  item->setData(0, kKeyRole, key);
  keys.add(key, item);
  QTreeWidgetItem* under = parent ? parent : view->invisibleRootItem();
  // insertChild ignores an index out of range, which would leave the item indexed but outside the
  // tree. With three children, -1 and 4 therefore append, while 0 to 3 insert.
  if (position < 0 || position > under->childCount())
    under->addChild(item);
  else
    under->insertChild(position, item);
  return item;
}

void RemoveKeyedItem(QTreeWidget* view, QTreeWidgetItem* item) {
  if (!item) return;
  forgetKeys(KeysOf(view), item);
  // Deleting the item also detaches it from its tree and deletes its children, whose keys are gone
  // already.
  delete item;
}

void ClearKeyed(QTreeWidget* view) {
  // Only the keys are dropped; the holder and its cached icons stay for the next fill.
  KeysOf(view).clear();
  view->clear();
}

QString KeyOf(const QTreeWidgetItem* item, int column) {
  return item ? item->data(column, kKeyRole).toString() : QString();
}

void SetCellKey(QTreeWidgetItem* item, int column, const QString& key) {
  item->setData(column, kKeyRole, key);
}

QVariant TagOf(const QTreeWidgetItem* item, int column) {
  return item ? item->data(column, kTagRole) : QVariant();
}

void SetTag(QTreeWidgetItem* item, int column, const QVariant& tag) {
  item->setData(column, kTagRole, tag);
}

int ImageOf(const QTreeWidgetItem* item) { return item ? item->data(0, kImageRole).toInt() : 0; }

void SetImage(QTreeWidgetItem* item, int image) {
  item->setData(0, kImageRole, image);
  QTreeWidget* view = item->treeWidget();
  // An item outside a view keeps just the index, since the icon depends on the view's style.
  if (!view) return;
  KeyIndexHolder* holder = holderOf(view);
  if (!holder) return;
  item->setIcon(0, iconFor(view, *holder, image));
}

QTreeWidgetItem* GetNode(QTreeWidget* view, std::int64_t id, const QString& prefix) {
  return KeysOf(view).find(ItemKey(prefix, id));
}

// --- Document lists ---

KeyIndex<ListRow>& KeysOf(ListView* view) { return view->listModel()->keys(); }

ListRow* AddKeyedItem(ListView* view, std::nullptr_t, const QString& key, const QString& text,
                      int position) {
  if (KeysOf(view).contains(key)) return nullptr;
  auto row = std::make_unique<ListRow>(QStringList{text});
  // The key must be on the row before it is inserted, as nothing is entered in the index here; the
  // model does that with the row.
  row->setData(0, kKeyRole, key);
  return view->insertTopLevelItem(position, std::move(row));
}

// With a null view the staging model is tied to no list, and place does nothing.
KeyedBatch<ListView>::KeyedBatch(ListView* view)
    : view_(view), rows_(std::make_unique<ListModel>(nullptr)) {
  // Each key is looked up and entered once, in the list's own index.
  if (view) rows_->stageFor(*view->listModel());
}

// Defined here because ListModel is only declared in the header, and unique_ptr needs the full
// type to delete it.
KeyedBatch<ListView>::~KeyedBatch() = default;

ListRow* KeyedBatch<ListView>::add(const QString& key, const QString& text, int image) {
  ListRowCells cells;
  cells.texts[0] = text;
  cells.keys[0] = key;
  return add(cells, image);
}

ListRow* KeyedBatch<ListView>::add(const ListRowCells& cells, int image) {
  return rows_->appendUnique(std::make_unique<ListRow>(cells, image));
}

ListRow* KeyedBatch<ListView>::add(std::unique_ptr<ListRow> row) {
  return rows_->appendUnique(std::move(row));
}

// stageFor tied the staging model to the list's index, so listed and staged keys both count.
bool KeyedBatch<ListView>::contains(const QString& key) const {
  return rows_->keys().contains(key);
}

bool KeyedBatch<ListView>::empty() const { return rows_->rowCount() == 0; }

void KeyedBatch<ListView>::place(std::nullptr_t) {
  // The QPointer is null once the list is destroyed; the rows then stay in the batch and go with
  // it.
  if (view_) view_->listModel()->placeStaged(*rows_);
}

void RemoveKeyedItem(ListView* view, ListRow* item) {
  if (!item) return;
  const int i = view->indexOfTopLevelItem(item);
  // A row that is not in this list has no index and is left alone.
  if (i >= 0) view->takeTopLevelItem(i);  // the key goes with the row
}

void ClearKeyed(ListView* view) { view->clear(); }

QString KeyOf(const ListRow* item, int column) {
  return item ? item->data(column, kKeyRole).toString() : QString();
}

void SetCellKey(ListRow* item, int column, const QString& key) {
  item->setData(column, kKeyRole, key);
}

QVariant TagOf(const ListRow* item, int column) {
  return item ? item->data(column, kTagRole) : QVariant();
}

void SetTag(ListRow* item, int column, const QVariant& tag) { item->setData(column, kTagRole, tag); }

int ImageOf(const ListRow* item) { return item ? item->data(0, kImageRole).toInt() : 0; }

// Stores the index only; unlike the tree's SetImage, it sets no icon.
void SetImage(ListRow* item, int image) { item->setData(0, kImageRole, image); }

ListRow* GetNode(ListView* view, std::int64_t id, const QString& prefix) {
  return KeysOf(view).find(ItemKey(prefix, id));
}

}  // namespace folders
