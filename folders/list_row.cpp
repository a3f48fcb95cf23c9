#include "folders/list_row.h"

#include <algorithm>

#include "folders/list_model.h"
#include "folders/view_keys.h"

namespace folders {

ListRow::ListRow(const QStringList& texts) {
  cells_.resize(texts.size());
  for (qsizetype c = 0; c < texts.size(); ++c) cells_[c].text = texts.at(c);
}

ListRow::~ListRow() = default;

ListRow::Cell& ListRow::cell(int column) {
  if (column >= cells_.size()) cells_.resize(column + 1);
  return cells_[column];
}

const ListRow::Cell* ListRow::cellAt(int column) const {
  return column >= 0 && column < cells_.size() ? &cells_[column] : nullptr;
}

void ListRow::changed(int column) {
  if (model_) model_->rowChanged(*this, column);
}

QString ListRow::text(int column) const {
  const Cell* c = cellAt(column);
  return c ? c->text : QString();
}

void ListRow::setText(int column, const QString& text) { setData(column, Qt::DisplayRole, text); }

QVariant ListRow::data(int column, int role) const {
  if (column < 0) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      const Cell* c = cellAt(column);
      return c ? QVariant(c->text) : QVariant();
    }
    case kKeyRole: {
      const Cell* c = cellAt(column);
      return c && !c->key.isNull() ? QVariant(c->key) : QVariant();
    }
    case kTagRole: {
      const Cell* c = cellAt(column);
      return c ? c->tag : QVariant();
    }
    case kImageRole:
      return column == 0 && image_ >= 0 ? QVariant(image_) : QVariant();
    case Qt::TextAlignmentRole: {
      const Cell* c = cellAt(column);
      return c && c->alignment ? QVariant(c->alignment) : QVariant();
    }
    default:
      break;
  }
  if (extras_)
    for (const Extra& e : *extras_)
      if (e.column == column && e.role == role) return e.value;
  if (role == Qt::DecorationRole && column == 0 && image_ >= 0 && model_)
    return model_->imageIcon(image_);
  return {};
}

void ListRow::setData(int column, int role, const QVariant& value) {
  if (column < 0) return;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      cell(column).text = value.toString();
      break;
    // Keys and Tags are never drawn: no change to tell the view of.
    case kKeyRole: {
      const QString old = cellAt(column) ? cellAt(column)->key : QString();
      cell(column).key = value.toString();
      if (column == 0 && model_) model_->rekeyed(*this, old);
      return;
    }
    case kTagRole:
      cell(column).tag = value;
      return;
    case kImageRole:
      if (column != 0) return;
      image_ = value.isValid() ? value.toInt() : -1;
      break;
    case Qt::TextAlignmentRole:
      cell(column).alignment = value.toInt();
      break;
    default: {
      if (!extras_) extras_ = std::make_unique<std::vector<Extra>>();
      auto it = std::find_if(extras_->begin(), extras_->end(), [&](const Extra& e) {
        return e.column == column && e.role == role;
      });
      if (it == extras_->end())
        extras_->push_back({column, role, value});
      else
        it->value = value;
      break;
    }
  }
  changed(column);
}

Qt::Alignment ListRow::textAlignment(int column) const {
  const Cell* c = cellAt(column);
  return c ? Qt::Alignment(c->alignment) : Qt::Alignment();
}

void ListRow::setTextAlignment(int column, Qt::Alignment alignment) {
  setData(column, Qt::TextAlignmentRole, int(alignment));
}

void ListRow::setForeground(int column, const QBrush& brush) {
  setData(column, Qt::ForegroundRole, brush);
}

QBrush ListRow::foreground(int column) const {
  return data(column, Qt::ForegroundRole).value<QBrush>();
}

void ListRow::setIcon(int column, const QIcon& icon) { setData(column, Qt::DecorationRole, icon); }

QIcon ListRow::icon(int column) const { return data(column, Qt::DecorationRole).value<QIcon>(); }

bool ListRow::isSelected() const { return model_ && model_->isRowSelected(row_); }

void ListRow::setSelected(bool selected) {
  if (model_) model_->selectRow(row_, selected);
}

ListView* ListRow::treeWidget() const { return model_ ? model_->view() : nullptr; }

}  // namespace folders
