#pragma once
// One row of a document list: per cell its text, key, Tag and alignment, and
// the row's image index, kept compactly as lists run to 100,000 rows. A row
// is owned by its list's model for as long as it is shown and keeps its
// address throughout, so handles to it stay good until the row is taken out
// or the list is emptied. The names are those of the
// tree items the rest of the program knows (text, setData, isSelected, ...).

#include <QBrush>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace folders {

class ListModel;
class ListView;

// A row's first three cells at once: their texts, keys (keys[0] is the
// row's key) and alignments; a null view leaves the text or key unset.
struct ListRowCells {
  std::array<QStringView, 3> texts;
  std::array<QStringView, 3> keys;
  std::array<Qt::Alignment, 3> alignments{};
};

class ListRow {
 public:
  ListRow() = default;
  explicit ListRow(const QStringList& texts);
  // A row as the fillers make it, with its characters in one block.
  ListRow(const ListRowCells& cells, int image);
  ~ListRow();
  ListRow(const ListRow&) = delete;
  ListRow& operator=(const ListRow&) = delete;

  QString text(int column) const;
  void setText(int column, const QString& text);
  // DisplayRole, kKeyRole, kTagRole, kImageRole (column 0), TextAlignmentRole;
  // any other role is kept aside for the few rows that carry one.
  QVariant data(int column, int role) const;
  void setData(int column, int role, const QVariant& value);
  Qt::Alignment textAlignment(int column) const;
  void setTextAlignment(int column, Qt::Alignment alignment);
  void setForeground(int column, const QBrush& brush);
  // setForeground on each of the first three cells, kept once.
  void setForegrounds(const QBrush& brush);
  QBrush foreground(int column) const;
  void setIcon(int column, const QIcon& icon);
  QIcon icon(int column) const;
  // The number of cells holding something.
  int columnCount() const { return columns_; }

  // Selection lives in the view showing the row; a row in no list is never
  // selected.
  bool isSelected() const;
  void setSelected(bool selected);

  // The list showing the row, nullptr when it is in none.
  ListView* treeWidget() const;
  ListModel* model() const { return model_; }
  // The row's place in its list, -1 when it is in none.
  int index() const { return model_ ? row_ : -1; }

 private:
  friend class ListModel;
  // A list has three columns. Their texts and keys are kept back to back in
  // one block of characters (texts of cells 0-2, then their keys), so a row
  // costs two allocations however many cells it fills; anything else (other
  // columns, a Tag that is no number, other roles) is kept aside.
  static constexpr int kCells = 3;
  static constexpr int kSegments = 2 * kCells;
  static constexpr int kAllCells = -1;  // Extra::column of what the three cells share
  static constexpr quint8 kTag0Number = 1 << kCells;  // flags_: column 0's Tag is tag0_
  struct Extra {
    int column;
    int role;
    QVariant value;
  };
  QStringView segment(int s) const {
    const quint32 from = s > 0 ? ends_[s - 1] : 0;
    return QStringView(chars_.get() + from, qsizetype(ends_[s] - from));
  }
  void setSegment(int s, QStringView text);
  // Column 0's key as the list's key index holds it: a view of the row's own
  // characters, good until they change.
  QString indexKey() const;
  bool hasKey(int column) const { return flags_ & (1u << column); }
  const QVariant* extra(int column, int role) const;
  void setExtra(int column, int role, const QVariant& value);
  void dropExtra(int column, int role);
  void touch(int column) { columns_ = std::max(columns_, column + 1); }
  void changed(int column);

  ListModel* model_ = nullptr;
  std::unique_ptr<char16_t[]> chars_;
  std::unique_ptr<std::vector<Extra>> extras_;
  std::array<quint32, kSegments> ends_{};
  int row_ = -1;
  int image_ = -1;  // -1: none set
  int columns_ = 0;
  qint32 tag0_ = 0;
  std::array<quint16, kCells> align_{};
  quint8 flags_ = 0;  // bit c: cell c has a key; kTag0Number
};

}  // namespace folders
