/*
 * Shows rows held by a ListModel and translates between rows, which callers use, and model
 * indexes, which Qt uses. Changes to the rows go to the model, and the view's index signals come
 * back out as row signals through itemFromIndex. A row that is not in the list becomes an invalid
 * index, on which the methods that select, scroll or measure do nothing or return an empty result.
 * Replacing or clearing all rows goes through emitIfSelectionLost, because a model reset does not
 * announce the lost selection.
 */
#include "folders/list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>

namespace folders {

ListView::ListView(QWidget* parent) : QTreeView(parent), model_(new ListModel(this)) {
  // setModel creates the selection model that the last two connections below attach to, so it must
  // come before them. A later setModel would leave them on the old one.
  setModel(model_);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setSelectionBehavior(SelectRows);
  header()->setSectionsMovable(false);
  // In these four relays an index without a row emits nothing, so handlers get a row that is not
  // null.
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    if (ListRow* r = itemFromIndex(i)) emit itemClicked(r, i.column());
  });
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
    if (ListRow* r = itemFromIndex(i)) emit itemDoubleClicked(r, i.column());
  });
  connect(this, &QAbstractItemView::pressed, this, [this](const QModelIndex& i) {
    if (ListRow* r = itemFromIndex(i)) emit itemPressed(r, i.column());
  });
  connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& i) {
    if (ListRow* r = itemFromIndex(i)) emit itemActivated(r, i.column());
  });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { emit itemSelectionChanged(); });
  // Unlike the click signals this one passes nullptr on: there is no previous row when the first
  // one becomes current, and no current one when it is cleared.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now, const QModelIndex& before) {
            emit currentItemChanged(itemFromIndex(now), itemFromIndex(before));
          });
}

ListView::~ListView() = default;

int ListView::topLevelItemCount() const { return model_->rowCount(); }

ListRow* ListView::topLevelItem(int i) const { return model_->row(i); }

int ListView::indexOfTopLevelItem(const ListRow* row) const { return model_->indexOf(row); }

ListRow* ListView::addTopLevelItem(std::unique_ptr<ListRow> row) {
  // Position -1 puts the row after the last one.
  return insertTopLevelItem(-1, std::move(row));
}

void ListView::addTopLevelItems(std::vector<std::unique_ptr<ListRow>> rows) {
  model_->insert(-1, std::move(rows));
}

ListRow* ListView::insertTopLevelItem(int position, std::unique_ptr<ListRow> row) {
  std::vector<std::unique_ptr<ListRow>> rows;
  rows.push_back(std::move(row));
  return model_->insert(position, std::move(rows));
}

// Ownership passes to the caller, so ignoring the result deletes the row.
std::unique_ptr<ListRow> ListView::takeTopLevelItem(int i) { return model_->take(i); }

// A reset drops the selection without a selectionChanged; the list's users
// hear of it as they would from the tree widget.
void ListView::emitIfSelectionLost(const std::function<void()>& change) {
  // Asked before the change, since afterwards the selection is already gone. The signal follows
  // the change, so that handlers see the new rows.
  const bool had = selectionModel() && selectionModel()->hasSelection();
  change();
  if (had) emit itemSelectionChanged();
}

void ListView::replaceItems(std::vector<std::unique_ptr<ListRow>> rows) {
  emitIfSelectionLost([&] { model_->reset(std::move(rows)); });
}

void ListView::replaceItems(ListModel& staged) {
  emitIfSelectionLost([&] { model_->reset(staged); });
}

void ListView::clear() {
  emitIfSelectionLost([&] { model_->reset(); });
}

QList<ListRow*> ListView::selectedItems() const {
  QList<ListRow*> rows;
  if (!selectionModel()) return rows;
  const QModelIndexList selected = selectionModel()->selectedRows();
  rows.reserve(selected.size());
  for (const QModelIndex& i : selected)
    if (ListRow* r = itemFromIndex(i)) rows.append(r);
  // The selection model returns rows by selection range, not by place, so clicking row 7 and then
  // row 2 could give 7 first. Sorting on index() restores list order.
  std::sort(rows.begin(), rows.end(),
            [](const ListRow* a, const ListRow* b) { return a->index() < b->index(); });
  return rows;
}

ListRow* ListView::currentItem() const { return itemFromIndex(currentIndex()); }

void ListView::setCurrentItem(ListRow* row) {
  // No row: no current row, through the view as a tree widget does, so that
  // focus coming back does not make the first row current again.
  if (!row) {
    setCurrentIndex(QModelIndex());
    return;
  }
  const QModelIndex i = indexFromItem(row);
  if (i.isValid()) setCurrentIndex(i);
}

void ListView::setCurrentItem(ListRow* row, int column,
                              QItemSelectionModel::SelectionFlags command) {
  const QModelIndex i = indexFromItem(row, column);
  // The command alone decides about the selection: with NoUpdate the current row moves and the
  // selected rows stay as they are.
  if (i.isValid() && selectionModel()) selectionModel()->setCurrentIndex(i, command);
}

void ListView::scrollToItem(const ListRow* row, ScrollHint hint) {
  const QModelIndex i = indexFromItem(row);
  if (i.isValid()) scrollTo(i, hint);
}

ListRow* ListView::itemAt(const QPoint& pos) const { return itemFromIndex(indexAt(pos)); }

QRect ListView::visualItemRect(const ListRow* row) const {
  const QModelIndex i = indexFromItem(row);
  if (!i.isValid()) return {};
  // The whole row, as the tree widget gives it.
  QRect rect = visualRect(i);
  // Starts from the rectangle of column 0 and widens it by each further column that is not hidden.
  const int columns = model_->columnCount();
  for (int c = 1; c < columns; ++c)
    if (!isColumnHidden(c)) rect |= visualRect(model_->index(i.row(), c));
  return rect;
}

ListRow* ListView::itemFromIndex(const QModelIndex& index) const { return model_->rowOf(index); }

QModelIndex ListView::indexFromItem(const ListRow* row, int column) const {
  // A row of another list, or one already taken out, has index -1 here and gives an invalid index.
  const int r = model_->indexOf(row);
  return r < 0 ? QModelIndex() : model_->index(r, column);
}

void ListView::setHeaderLabels(const QStringList& labels) {
  // Columns are only ever added here: two labels on a three-column list leave the third heading as
  // it was.
  if (labels.size() > model_->columnCount()) model_->setColumnCount(int(labels.size()));
  for (qsizetype c = 0; c < labels.size(); ++c) model_->header().setText(int(c), labels.at(c));
  // The texts were set on the header row directly, so the view is told by hand to repaint its
  // headings.
  model_->headerDataChanged(Qt::Horizontal, 0, int(labels.size()) - 1);
}

// The row belongs to the model, so callers must not delete it.
ListRow* ListView::headerItem() const { return &model_->header(); }

int ListView::columnCount() const { return model_->columnCount(); }

void ListView::setColumnCount(int columns) { model_->setColumnCount(columns); }

void ListView::sortItems(int column, Qt::SortOrder order) {
  model_->sortRows([column](const ListRow& r) { return r.text(column); },
                   order == Qt::AscendingOrder);
}

void ListView::sortRows(const std::function<QString(const ListRow&)>& sortText, bool ascending) {
  model_->sortRows(sortText, ascending);
}

}  // namespace folders
