#pragma once
// The rows of the tool's two lists (QTreeWidget in report view): each row
// has a key (unique in its list, or none) and a tag, kept in item roles.

#include <QString>
#include <QVariant>

class QTreeWidget;
class QTreeWidgetItem;

namespace dbmaint::ListRows {

QString Key(const QTreeWidgetItem* item);
QVariant Tag(const QTreeWidgetItem* item);
void SetTag(QTreeWidgetItem* item, const QVariant& tag);

// The row with this key; nullptr for none or an empty key.
QTreeWidgetItem* FindByKey(const QTreeWidget* list, const QString& key);

// Appends a row with the key and text; nullptr when the key is taken. An
// empty key adds a row without key, every time.
QTreeWidgetItem* Add(QTreeWidget* list, const QString& key, const QString& text);

}  // namespace dbmaint::ListRows
