/*
 * Holds a list's rows as a Qt table model and keeps the owning vector, each row's model_ and row_,
 * and the key index in step. Changes to a shown list run between Qt's begin and end calls; a reset
 * replaces the whole list and leaves long old lists to be freed later. A fill can be gathered in a
 * second model: stageFor comes first, while that model is empty, then append or appendUnique, then
 * placeStaged on the target. keysGeneration_ tells placeStaged whether the keys entered in the
 * target's index meanwhile are still there.
 */
#include "folders/list_model.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "folders/list_sort.h"
#include "folders/list_view.h"
#include "folders/view_keys.h"

namespace folders {

ListModel::ListModel(ListView* view) : QAbstractTableModel(view), view_(view) {}

ListModel::~ListModel() {
  // Rows gathered for a list and never placed take their keys out of it.
  if (target_)
    for (auto& r : rows_) unindex(*r);
  keys_.clear();
  // The rows die after this body, with the members; until then none may point at a model half
  // destroyed.
  for (auto& r : rows_) r->model_ = nullptr;
}

int ListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int ListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  const ListRow* r = rowOf(index);
  return r ? r->data(index.column(), role) : QVariant();
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  return header_.data(section, role);
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

void ListModel::setColumnCount(int columns) {
  columns = std::max(columns, 0);
  if (columns == columns_) return;
  if (columns > columns_) {
    // Qt wants first and last, both inclusive: going from 3 to 5 columns announces 3 to 4.
    beginInsertColumns(QModelIndex(), columns_, columns - 1);
    columns_ = columns;
    endInsertColumns();
  } else {
    beginRemoveColumns(QModelIndex(), columns, columns_ - 1);
    columns_ = columns;
    endRemoveColumns();
  }
}

ListRow* ListModel::row(int i) const {
  return i >= 0 && std::size_t(i) < rows_.size() ? rows_[std::size_t(i)].get() : nullptr;
}

// The place is read from the row itself, without a search, which is why each move of rows must be
// followed by renumber.
int ListModel::indexOf(const ListRow* r) const { return r && r->model_ == this ? r->row_ : -1; }

// An index of another model gives null, not the row that happens to have the same number here.
ListRow* ListModel::rowOf(const QModelIndex& index) const {
  return index.isValid() && index.model() == this ? row(index.row()) : nullptr;
}

void ListModel::adopt(ListRow& r, int at) {
  r.model_ = this;
  r.row_ = at;
  reindex(r);
}

void ListModel::release(ListRow& r) {
  unindex(r);
  r.model_ = nullptr;
  r.row_ = -1;
}

// Several rows may carry one key while the index knows the first. Comparing the pointer keeps the
// removal of a second row from taking out the first one's entry.
bool ListModel::unindex(const ListRow& r) {
  const QString key = r.indexKey();
  KeyIndex<ListRow>& index = keys();
  return !key.isEmpty() && index.find(key) == &r && index.remove(key);
}

// When the key is present already the add is refused and ignored: the row still shows but is not
// found by its key.
void ListModel::reindex(ListRow& r) {
  const QString key = r.indexKey();
  if (!key.isEmpty()) keys().add(key, &r);
}

// Rows before from must have their right numbers already; after an insertion or removal that is
// the place of the change.
void ListModel::renumber(int from) {
  for (std::size_t i = std::size_t(std::max(from, 0)); i < rows_.size(); ++i)
    rows_[i]->row_ = int(i);
}

ListRow* ListModel::insert(int position, std::vector<std::unique_ptr<ListRow>> rows) {
  return insert(position, std::move(rows), false);
}

// With indexed set, the keys are in this list's index already and just model_ is filled in. A
// position out of range, such as -1, appends. The rows are owned by the call from the start, so a
// refused call frees them.
ListRow* ListModel::insert(int position, std::vector<std::unique_ptr<ListRow>> rows,
                           bool indexed) {
  std::erase(rows, nullptr);
  if (rows.empty()) return nullptr;
  for (auto& r : rows)
    if (r->model_) return nullptr;  // a row shows in one list at a time
  const int count = int(rows_.size());
  if (position < 0 || position > count) position = count;
  int widest = 0;
  for (const auto& r : rows) widest = std::max(widest, r->columnCount());
  // Widening announces a change of its own, which must be finished before the row insertion
  // begins.
  if (widest > columns_) setColumnCount(widest);
  if (!indexed) keys_.reserve(keys_.size() + qsizetype(rows.size()));
  beginInsertRows(QModelIndex(), position, position + int(rows.size()) - 1);
  ListRow* first = rows.front().get();
  for (auto& r : rows) {
    if (indexed)
      r->model_ = this;
    else
      adopt(*r, 0);
  }
  rows_.insert(rows_.begin() + position, std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  // The rows came in without their real place; they need it before endInsertRows lets the view ask
  // for them.
  renumber(position);
  endInsertRows();
  return first;
}

std::unique_ptr<ListRow> ListModel::take(int i) {
  if (!row(i)) return nullptr;
  beginRemoveRows(QModelIndex(), i, i);
  std::unique_ptr<ListRow> r = std::move(rows_[std::size_t(i)]);
  rows_.erase(rows_.begin() + i);
  // The released row belongs to no list, so the caller can insert it again.
  release(*r);
  renumber(i);
  endRemoveRows();
  return r;
}

int ListModel::removeIf(const std::function<bool(const ListRow&)>& drop) {
  // Each row is judged once, before anything moves. Marks 0 1 1 0 1 count as 3 rows in 2 runs.
  std::vector<bool> marked(rows_.size());
  int removed = 0;
  int runs = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    marked[i] = drop(*rows_[i]);
    if (!marked[i]) continue;
    ++removed;
    if (i == 0 || !marked[i - 1]) ++runs;
  }
  if (removed == 0) return 0;
  if (runs > kRemovalRuns) {
    removeScattered(marked);
    return removed;
  }
  // From the end, so the rows before a run keep their places.
  for (int last = int(rows_.size()) - 1; last >= 0; --last) {
    if (!marked[std::size_t(last)]) continue;
    int first = last;
    while (first > 0 && marked[std::size_t(first - 1)]) --first;
    beginRemoveRows(QModelIndex(), first, last);
    // The rows leave the vector but live on in gone until endRemoveRows has told the view.
    std::vector<std::unique_ptr<ListRow>> gone(std::make_move_iterator(rows_.begin() + first),
                                              std::make_move_iterator(rows_.begin() + last + 1));
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
    for (auto& r : gone) release(*r);
    renumber(first);
    endRemoveRows();
    // The loop's own step then goes on to the row before this run.
    last = first;
  }
  return removed;
}

void ListModel::removeScattered(const std::vector<bool>& marked) {
  // Rows spread all over a long list go in one reset, as one removal per
  // run would cost the view a pass over the list each; the selection and
  // the current row stay with the rows that stay.
  std::vector<ListRow*> selected;
  const QItemSelectionModel* s = view_ ? view_->selectionModel() : nullptr;
  const ListRow* current = s ? rowOf(s->currentIndex()) : nullptr;
  // Read before the reset, which clears the selection. Pointers are kept, not numbers, because the
  // rows stay where they are in memory while their numbers change.
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (!marked[i] && isRowSelected(int(i))) selected.push_back(rows_[i].get());
  if (current && marked[std::size_t(current->row_)]) current = nullptr;
  beginResetModel();
  std::vector<std::unique_ptr<ListRow>> kept;
  kept.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (marked[i]) {
      release(*rows_[i]);
      continue;
    }
    kept.push_back(std::move(rows_[i]));
  }
  // After the moves the old vector holds the dropped rows and nulls; it is freed at the end of the
  // method, when the view has let go of them.
  std::vector<std::unique_ptr<ListRow>> gone = std::exchange(rows_, std::move(kept));
  renumber(0);
  endResetModel();
  if (QItemSelectionModel* model = view_ ? view_->selectionModel() : nullptr) {
    // NoUpdate moves the current row without touching the selection, which is put back next.
    if (current) model->setCurrentIndex(index(current->row_, 0), QItemSelectionModel::NoUpdate);
    for (const ListRow* r : selected) selectRow(r->row_, true);
  }
}

void ListModel::reset(std::vector<std::unique_ptr<ListRow>> rows) {
  reset(std::move(rows), nullptr);
}

// Without an index the keys are entered here, and rows with a repeated key still show. With one,
// it replaces keys_ as it is and must match the rows.
void ListModel::reset(std::vector<std::unique_ptr<ListRow>> rows, KeyIndex<ListRow>* index) {
  std::erase(rows, nullptr);
  beginResetModel();
  // The old rows are no longer the view's and no handle to them is good
  // any more: they are not even visited here, as reaching every row of a
  // long list costs more than all else a reset does. Freeing them waits
  // until the new list shows and the event loop runs again.
  // The index keeps its room: the next fill is often as long as this one.
  KeyIndex<ListRow> oldKeys = keys_.takeKeepingRoom(kKeepKeyRoom);
  // A model gathering for this list entered its keys in the index just emptied; the new number
  // tells placeStaged so.
  ++keysGeneration_;
  std::vector<std::unique_ptr<ListRow>> old = std::move(rows_);
  rows_.clear();
  rows_.reserve(rows.size());
  if (index) {
    // The filler has indexed its rows already, with every key once.
    keys_ = std::move(*index);
    appendIndexed(rows);
  } else {
    keys_.reserve(qsizetype(rows.size()));
    for (auto& r : rows) {
      if (r->model_) continue;  // shown elsewhere: left out
      // The place is the current size, so rows left out leave no gap in the numbering.
      adopt(*r, int(rows_.size()));
      // Set directly, as the surrounding reset covers a change of columns too.
      columns_ = std::max(columns_, r->columnCount());
      rows_.push_back(std::move(r));
    }
  }
  endResetModel();
  retire(std::move(old), std::move(oldKeys));
}

void ListModel::retire(std::vector<std::unique_ptr<ListRow>> rows, KeyIndex<ListRow> keys) {
  // A short list, or rows beyond what may wait, go at once.
  if (rows.size() < kRetireLater || retired_.size() + rows.size() > kRetireMost) return;
  if (retired_.empty()) {
    retired_ = std::move(rows);
  } else {
    retired_.insert(retired_.end(), std::make_move_iterator(rows.begin()),
                    std::make_move_iterator(rows.end()));
  }
  // One index waits at a time; a later one is freed on return while its rows still wait.
  if (retiredKeys_.size() == 0) retiredKeys_ = std::move(keys);
  // One queued call serves all resets made before it runs.
  if (retireQueued_) return;
  retireQueued_ = true;
  // With this as context, Qt drops the call if the model is deleted first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        retireQueued_ = false;
        retiredKeys_.clear();
        retired_.clear();
      },
      Qt::QueuedConnection);
}

void ListModel::reset(ListModel& staged) {
  KeyIndex<ListRow> index = std::move(staged.keys_);
  staged.keys_.clear();
  std::vector<std::unique_ptr<ListRow>> rows = std::move(staged.rows_);
  staged.rows_.clear();
  // The rows still name staged as their model. Passing the index takes the branch that overwrites
  // that; the other would leave them out as shown elsewhere.
  reset(std::move(rows), &index);
}

// Sends no row signals, so a view on this model would not learn of the row; it suits a model that
// is being gathered. A repeated key does not stop the row.
ListRow* ListModel::append(std::unique_ptr<ListRow> r) {
  if (!r || r->model_) return nullptr;
  adopt(*r, int(rows_.size()));
  columns_ = std::max(columns_, r->columnCount());
  rows_.push_back(std::move(r));
  return rows_.back().get();
}

ListRow* ListModel::appendUnique(std::unique_ptr<ListRow> r) {
  if (!r || r->model_) return nullptr;
  const QString key = r->indexKey();
  // One look-up both tests and enters the key. A refused row is freed; a row without a key is not
  // checked.
  if (!key.isEmpty() && !keys().add(key, r.get())) return nullptr;
  r->model_ = this;
  r->row_ = int(rows_.size());
  columns_ = std::max(columns_, r->columnCount());
  rows_.push_back(std::move(r));
  return rows_.back().get();
}

void ListModel::stageFor(ListModel& target) {
  // Once rows or keys are here it is too late to switch, as their keys would be in the wrong
  // index.
  if (&target == this || !rows_.empty() || keys_.size() > 0) return;
  target_ = &target;
  targetGeneration_ = target.keysGeneration_;
}

void ListModel::placeStaged(ListModel& staged) {
  if (&staged == this || staged.rows_.empty()) return;
  if (staged.target_ != this) {
    // Gathered with an index of its own.
    if (rows_.empty())
      reset(staged);
    else
      insert(-1, staged.takeAll());
    return;
  }
  // The keys are here already unless this list's index was replaced since.
  const bool indexed = staged.targetGeneration_ == keysGeneration_;
  staged.targetGeneration_ = keysGeneration_;
  std::vector<std::unique_ptr<ListRow>> rows = std::move(staged.rows_);
  staged.rows_.clear();
  // Rows that still name a model would be refused by insert and left out by reset.
  for (auto& r : rows) {
    r->model_ = nullptr;
    r->row_ = -1;
  }
  if (!rows_.empty()) {
    insert(-1, std::move(rows), indexed);
    return;
  }
  // Into an empty list the rows go as one reset, which the view takes with
  // the least work.
  if (!indexed) {
    reset(std::move(rows));
    return;
  }
  // Not through reset(), which would empty the index that holds these rows' keys already.
  beginResetModel();
  rows_.reserve(rows.size());
  appendIndexed(rows);
  endResetModel();
}

// The caller wraps this in a model reset and sees to it that the keys are in the index. The vector
// passed keeps its length but holds nulls afterwards.
void ListModel::appendIndexed(std::vector<std::unique_ptr<ListRow>>& rows) {
  for (auto& r : rows) {
    r->model_ = this;
    r->row_ = int(rows_.size());
    columns_ = std::max(columns_, r->columnCount());
    rows_.push_back(std::move(r));
  }
}

// Sends no signals; the rows come back without a model, ready for insert or reset.
std::vector<std::unique_ptr<ListRow>> ListModel::takeAll() {
  // Only this model's own index: one gathering for a list has its keys
  // there, where the rows taken are placed.
  keys_.clear();
  ++keysGeneration_;
  for (auto& r : rows_) {
    r->model_ = nullptr;
    r->row_ = -1;
  }
  std::vector<std::unique_ptr<ListRow>> rows = std::move(rows_);
  rows_.clear();
  return rows;
}

void ListModel::sortRows(const std::function<QString(const ListRow&)>& sortText, bool ascending) {
  if (rows_.size() < 2) return;
  std::vector<std::pair<QString, ListRow*>> order;
  order.reserve(rows_.size());
  // Each text is made once per row, not once per comparison.
  for (const auto& r : rows_) order.emplace_back(sortText(*r), r.get());
  std::stable_sort(order.begin(), order.end(), [ascending](const auto& a, const auto& b) {
    const int c = CompareSortTexts(a.first, b.first);
    // Descending turns the comparison round, not the result, so rows with equal texts keep their
    // order both ways.
    return ascending ? c < 0 : c > 0;
  });
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Taken after the signal, since views and selections may save their indexes in answer to it, and
  // before the renumbering, while each index still leads to its row.
  const QModelIndexList before = persistentIndexList();
  std::vector<ListRow*> owners;
  owners.reserve(std::size_t(before.size()));
  for (const QModelIndex& i : before) owners.push_back(rowOf(i));
  std::vector<std::unique_ptr<ListRow>> sorted;
  sorted.reserve(rows_.size());
  // row_ is still the old place here. Rows C A B sort to A B C and are fetched from 1, 2 and 0; a
  // saved index on C then goes from row 0 to row 2.
  for (auto& [text, r] : order) sorted.push_back(std::move(rows_[std::size_t(r->row_)]));
  rows_.swap(sorted);
  renumber(0);
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i) {
    const ListRow* r = owners[std::size_t(i)];
    after.append(r ? index(r->row_, before.at(i).column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QIcon ListModel::imageIcon(int image) const {
  auto it = icons_.find(image);
  // An icon is made at its first request and kept, so it does not follow a later change of style.
  if (it == icons_.end()) {
    // Images of a list: folders, documents, the detailed-view mark and
    // stored files.
    QStyle::StandardPixmap pixmap = QStyle::SP_FileLinkIcon;
    if (image == 1) pixmap = QStyle::SP_DirIcon;
    else if (image == 2) pixmap = QStyle::SP_FileIcon;
    else if (image == 9) pixmap = QStyle::SP_FileDialogDetailedView;
    const QStyle* style = view_ ? view_->style() : QApplication::style();
    it = icons_.insert(image, style ? style->standardIcon(pixmap) : QIcon());
  }
  return *it;
}

ListView* ListModel::view() const { return view_.data(); }

void ListModel::rowChanged(const ListRow& r, int column) {
  // Without the column the index below would be invalid: column 6 of a list with 4 columns widens
  // it to 7.
  if (column >= columns_) setColumnCount(column + 1);
  const QModelIndex i = index(r.row_, column);
  emit dataChanged(i, i);
}

bool ListModel::isRowSelected(int r) const {
  const QItemSelectionModel* s = view_ ? view_->selectionModel() : nullptr;
  return s && s->isRowSelected(r, QModelIndex());
}

void ListModel::selectRow(int r, bool selected) {
  QItemSelectionModel* s = view_ ? view_->selectionModel() : nullptr;
  if (!s) return;
  // Rows stretches the one cell to its whole row, and without a clear flag the other rows stay as
  // they are.
  s->select(index(r, 0), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                             QItemSelectionModel::Rows);
}

}  // namespace folders
