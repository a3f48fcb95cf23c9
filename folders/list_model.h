#pragma once
// The model behind every document list: the rows in one vector, each owned
// here, with the key index of the list. Adding many rows is one insertion,
// replacing the list one reset, sorting one layout change; the view never
// holds an object per row.

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "folders/item_keys.h"
#include "folders/list_row.h"

namespace folders {

class ListView;

class ListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ListModel(ListView* view);
  ~ListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void setColumnCount(int columns);
  ListRow& header() { return header_; }

  ListRow* row(int i) const;
  int indexOf(const ListRow* row) const;
  ListRow* rowOf(const QModelIndex& index) const;
  // Places rows at position (-1 or beyond the end: at the end) in one
  // insertion. A row's key is entered in the index unless another row holds
  // it. Returns the first row placed.
  ListRow* insert(int position, std::vector<std::unique_ptr<ListRow>> rows);
  std::unique_ptr<ListRow> take(int i);
  // Takes out and frees every row `drop` picks (asked once per row), each
  // run of neighbours in one removal. Returns how many went.
  int removeIf(const std::function<bool(const ListRow&)>& drop);
  // Replaces every row in one reset; the old rows go after it, a long list
  // once the event loop runs again.
  void reset(std::vector<std::unique_ptr<ListRow>> rows = {});
  // Replaces every row by the rows of staged, a model shown nowhere, with
  // the key index made there; staged is left empty.
  void reset(ListModel& staged);
  // For a model shown nowhere, where a filler gathers rows: the row joins at
  // the end and its key the index, with no signal.
  ListRow* append(std::unique_ptr<ListRow> row);
  // The same, refused (nullptr, the row dropped) when its key is in the
  // list already.
  ListRow* appendUnique(std::unique_ptr<ListRow> row);
  // Makes this model, shown nowhere and still empty, gather rows for
  // target's list: their keys go straight into target's index, so a key is
  // looked up and entered once, and placeStaged hands the rows over without
  // entering them again. Rows never placed take their keys out again.
  void stageFor(ListModel& target);
  // The rows gathered in staged placed at the end, in one insertion, or in
  // one reset when this list is empty; staged is left empty.
  void placeStaged(ListModel& staged);
  // Every row out, keys and all.
  std::vector<std::unique_ptr<ListRow>> takeAll();
  // A stable sort of the rows by their sort texts (the lists' text order),
  // asked once per row, in one layout change; selection and current row
  // follow their rows.
  void sortRows(const std::function<QString(const ListRow&)>& sortText, bool ascending);

  // The list's key index (column 0 keys); a model gathering rows for a list
  // shares that list's index.
  const KeyIndex<ListRow>& keys() const { return target_ ? target_->keys_ : keys_; }
  KeyIndex<ListRow>& keys() { return target_ ? target_->keys_ : keys_; }
  QIcon imageIcon(int image) const;
  ListView* view() const;

 private:
  friend class ListRow;
  void rowChanged(const ListRow& row, int column);
  bool isRowSelected(int row) const;
  void selectRow(int row, bool selected);
  void adopt(ListRow& row, int at);
  void release(ListRow& row);
  // Column 0's key out of the index, true when the row held it there; and
  // back in after its characters moved.
  bool unindex(const ListRow& row);
  void reindex(ListRow& row);
  void renumber(int from);
  // rows joined at position; indexed: their keys are in the index already.
  ListRow* insert(int position, std::vector<std::unique_ptr<ListRow>> rows, bool indexed);
  void reset(std::vector<std::unique_ptr<ListRow>> rows, KeyIndex<ListRow>* index);
  // rows, whose keys are in the index already, joined at the end (between
  // a begin and an end of a reset or an insertion).
  void appendIndexed(std::vector<std::unique_ptr<ListRow>>& rows);
  // removeIf for rows marked all over the list: one reset.
  void removeScattered(const std::vector<bool>& marked);
  // Frees the rows of a list shown before, a long one later.
  void retire(std::vector<std::unique_ptr<ListRow>> rows, KeyIndex<ListRow> keys);

  QPointer<ListView> view_;
  std::vector<std::unique_ptr<ListRow>> rows_;
  ListRow header_;
  int columns_ = 1;
  KeyIndex<ListRow> keys_;
  // Counts the times keys_ was emptied or replaced at once, so a model
  // gathering rows for this one knows whether their keys are still here.
  quint64 keysGeneration_ = 0;
  // The list this model gathers rows for, and its keysGeneration_ then.
  QPointer<ListModel> target_;
  quint64 targetGeneration_ = 0;
  mutable QHash<int, QIcon> icons_;
  // Rows of lists shown before, and an index of theirs, until they are freed.
  // Slots of the key index kept through a reset (those of a list of about
  // 100,000 rows).
  static constexpr std::size_t kKeepKeyRoom = std::size_t(1) << 18;
  static constexpr std::size_t kRetireLater = 1000;
  static constexpr std::size_t kRetireMost = 250000;
  // removeIf takes more runs of rows out in one reset.
  static constexpr int kRemovalRuns = 32;
  std::vector<std::unique_ptr<ListRow>> retired_;
  KeyIndex<ListRow> retiredKeys_;
  bool retireQueued_ = false;
};

}  // namespace folders
