#pragma once
// A document list: a flat tree view over a ListModel, offering the
// operations the program uses on its lists under the names it knows them by
// (topLevelItem, selectedItems, currentItem, scrollToItem, itemClicked, ...).
// Rows are handed in as owned ListRows and stay at one address while shown.

#include <QItemSelectionModel>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

#include "folders/list_model.h"
#include "folders/list_row.h"

namespace folders {

class ListView : public QTreeView {
  Q_OBJECT
 public:
  explicit ListView(QWidget* parent = nullptr);
  ~ListView() override;

  ListModel* listModel() const { return model_; }

  int topLevelItemCount() const;
  ListRow* topLevelItem(int i) const;
  int indexOfTopLevelItem(const ListRow* row) const;
  ListRow* addTopLevelItem(std::unique_ptr<ListRow> row);
  // All rows in one insertion at the end.
  void addTopLevelItems(std::vector<std::unique_ptr<ListRow>> rows);
  ListRow* insertTopLevelItem(int position, std::unique_ptr<ListRow> row);
  std::unique_ptr<ListRow> takeTopLevelItem(int i);
  // Every row replaced in one reset.
  void replaceItems(std::vector<std::unique_ptr<ListRow>> rows);
  // Every row replaced by those gathered in staged (ListModel::reset).
  void replaceItems(ListModel& staged);
  void clear();

  // The selected rows in list order.
  QList<ListRow*> selectedItems() const;
  ListRow* currentItem() const;
  // Makes row current and, as a click would, the selection.
  void setCurrentItem(ListRow* row);
  void setCurrentItem(ListRow* row, int column, QItemSelectionModel::SelectionFlags command);
  void scrollToItem(const ListRow* row, ScrollHint hint = EnsureVisible);
  // The row under a point of the viewport, nullptr for none.
  ListRow* itemAt(const QPoint& pos) const;
  ListRow* itemAt(int x, int y) const { return itemAt(QPoint(x, y)); }
  QRect visualItemRect(const ListRow* row) const;
  ListRow* itemFromIndex(const QModelIndex& index) const;
  QModelIndex indexFromItem(const ListRow* row, int column = 0) const;

  void setHeaderLabels(const QStringList& labels);
  // The header's texts and alignments.
  ListRow* headerItem() const;
  int columnCount() const;
  void setColumnCount(int columns);
  // Sorts on a column's texts, stable.
  void sortItems(int column, Qt::SortOrder order);
  // Sorts by the rows' sort texts in the lists' text order, stable.
  void sortRows(const std::function<QString(const ListRow&)>& sortText, bool ascending);

 signals:
  void itemClicked(folders::ListRow* row, int column);
  void itemDoubleClicked(folders::ListRow* row, int column);
  void itemPressed(folders::ListRow* row, int column);
  void itemActivated(folders::ListRow* row, int column);
  void itemSelectionChanged();
  void currentItemChanged(folders::ListRow* current, folders::ListRow* previous);

 private:
  void emitIfSelectionLost(const std::function<void()>& change);

  ListModel* model_;
};

}  // namespace folders
