/*
 * Keeps each row's key and tag in two data roles of column 0. Lookup scans the top-level rows in
 * order, and Add relies on it to keep keys unique.
 */
#include "dbmaint/list_rows.h"

#include <QTreeWidget>

namespace dbmaint::ListRows {
namespace {
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;
}  // namespace

QString Key(const QTreeWidgetItem* item) {
  return item ? item->data(0, kKeyRole).toString() : QString();
}

QVariant Tag(const QTreeWidgetItem* item) { return item ? item->data(0, kTagRole) : QVariant(); }

void SetTag(QTreeWidgetItem* item, const QVariant& tag) {
  if (item) item->setData(0, kTagRole, tag);
}

QTreeWidgetItem* FindByKey(const QTreeWidget* list, const QString& key) {
  if (!list || key.isEmpty()) return nullptr;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (Key(item) == key) return item;
  }
  return nullptr;
}

QTreeWidgetItem* Add(QTreeWidget* list, const QString& key, const QString& text) {
  // FindByKey returns null for an empty key, so any number of rows without a key can be added.
  if (!list || FindByKey(list, key)) return nullptr;
  // Constructing the item with the list as parent appends it and gives the list ownership.
  auto* item = new QTreeWidgetItem(list);
  item->setText(0, text);
  if (!key.isEmpty()) item->setData(0, kKeyRole, key);
  return item;
}

}  // namespace dbmaint::ListRows
