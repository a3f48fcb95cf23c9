#pragma once
// One row of a document list: per cell its text, key, Tag and alignment, and
// the row's image index. A row is owned by its list's model for as long as it
// is shown and keeps its address throughout, so handles to it stay good until
// the row is taken out or the list is emptied. The names are those of the
// tree items the rest of the program knows (text, setData, isSelected, ...).

#include <QBrush>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>
#include <memory>
#include <vector>

namespace folders {

class ListModel;
class ListView;

class ListRow {
 public:
  ListRow() = default;
  explicit ListRow(const QStringList& texts);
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
  QBrush foreground(int column) const;
  void setIcon(int column, const QIcon& icon);
  QIcon icon(int column) const;
  // The number of cells holding something.
  int columnCount() const { return int(cells_.size()); }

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
  struct Cell {
    QString text;
    QString key;
    QVariant tag;
    int alignment = 0;
  };
  struct Extra {
    int column;
    int role;
    QVariant value;
  };
  Cell& cell(int column);
  const Cell* cellAt(int column) const;
  void changed(int column);

  ListModel* model_ = nullptr;
  int row_ = -1;
  int image_ = -1;  // -1: none set
  // A list has three columns: their cells live in the row itself.
  QVarLengthArray<Cell, 3> cells_;
  std::unique_ptr<std::vector<Extra>> extras_;
};

}  // namespace folders
