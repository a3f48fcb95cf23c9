/*
 * Keeps one list row in two stores: the texts and keys of the first three cells lie in one
 * character block cut up by running end offsets, and whatever does not fit there goes into a small
 * list of extras searched by column and role. The public setters end in setData, except
 * setForegrounds, which writes its shared entry itself; both report visible changes to the model
 * through changed. The model's key index looks straight into the character block, so each rewrite
 * of the block takes column 0's key out of the index first and puts it back afterwards. A row
 * without a model stores values just the same, but notifies nobody.
 */
#include "folders/list_row.h"

#include <cstring>

#include "folders/list_model.h"
#include "folders/view_keys.h"

namespace folders {

// Every text counts towards columnCount, an empty one too. Each non-empty text among the first
// three rebuilds the block, which the other constructor avoids by measuring everything first.
ListRow::ListRow(const QStringList& texts) {
  for (qsizetype c = 0; c < texts.size(); ++c) {
    touch(int(c));
    if (c < kCells)
      setSegment(int(c), texts.at(c));
    else
      setExtra(int(c), Qt::DisplayRole, texts.at(c));
  }
}

ListRow::ListRow(const ListRowCells& cells, int image) {
  image_ = image;
  columns_ = 1;
  std::size_t size = 0;
  for (int c = 0; c < kCells; ++c) {
    size += std::size_t(cells.texts[c].size() + cells.keys[c].size());
    // Null and empty differ here: an empty but non-null key takes no characters, yet still sets
    // its flag and counts the cell as filled.
    if (!cells.texts[c].isNull() || !cells.keys[c].isNull() || cells.alignments[c]) touch(c);
    align_[c] = quint16(int(cells.alignments[c]));
    if (!cells.keys[c].isNull()) flags_ |= quint8(1u << c);
  }
  // The block needs no zeroing, as the pieces copied below fill it exactly. With nothing to store
  // it stays null.
  if (size > 0) chars_ = std::make_unique_for_overwrite<char16_t[]>(size);
  quint32 at = 0;
  for (int s = 0; s < kSegments; ++s) {
    const QStringView piece = s < kCells ? cells.texts[s] : cells.keys[s - kCells];
    if (!piece.isEmpty())
      std::memcpy(chars_.get() + at, piece.utf16(), std::size_t(piece.size()) * 2);
    at += quint32(piece.size());
    // An empty piece still records its end, equal to the one before, so segment finds length zero
    // there.
    ends_[s] = at;
  }
}

ListRow::~ListRow() = default;

// Builds a new block from the part before s, the new text and the part after, then shifts the ends
// from s on. With ends 2,3,3,4,4,4, giving segment 1 three characters makes a size of 4 - 1 + 3 =
// 6 and ends 2,5,5,6,6,6.
void ListRow::setSegment(int s, QStringView text) {
  const QStringView old = segment(s);
  if (old == text) return;
  // Column 0's key is held by the list's index as a view of these
  // characters: it leaves the index while they move.
  const bool indexed = model_ && model_->unindex(*this);
  const quint32 total = ends_[kSegments - 1];
  const quint32 from = s > 0 ? ends_[s - 1] : 0;
  const quint32 size = total - quint32(old.size()) + quint32(text.size());
  std::unique_ptr<char16_t[]> chars;
  if (size > 0) {
    chars = std::make_unique_for_overwrite<char16_t[]>(size);
    char16_t* at = chars.get();
    if (from > 0) std::memcpy(at, chars_.get(), from * 2);
    at += from;
    if (!text.isEmpty()) std::memcpy(at, text.utf16(), std::size_t(text.size()) * 2);
    at += text.size();
    if (total > ends_[s]) std::memcpy(at, chars_.get() + ends_[s], (total - ends_[s]) * 2);
  }
  // The old block is freed only here, after the copying, so text may itself be a view into it.
  chars_ = std::move(chars);
  const qint64 delta = qint64(text.size()) - old.size();
  for (int i = s; i < kSegments; ++i) ends_[i] = quint32(ends_[i] + delta);
  if (indexed) model_->reindex(*this);
}

// fromRawData copies nothing: the string is valid only while this block lives, which is why
// setSegment unindexes before replacing it.
QString ListRow::indexKey() const {
  const QStringView key = segment(kCells);
  return QString::fromRawData(reinterpret_cast<const QChar*>(key.utf16()), key.size());
}

const QVariant* ListRow::extra(int column, int role) const {
  if (!extras_) return nullptr;
  const QVariant* shared = nullptr;
  for (const Extra& e : *extras_) {
    if (e.role != role) continue;
    // An exact match ends the search, while a shared value is only remembered, so the order of the
    // entries does not matter.
    if (e.column == column) return &e.value;
    // Kept once for the three cells (setForegrounds); a cell's own wins.
    if (e.column == kAllCells && column >= 0 && column < kCells) shared = &e.value;
  }
  return shared;
}

void ListRow::setExtra(int column, int role, const QVariant& value) {
  if (!extras_) extras_ = std::make_unique<std::vector<Extra>>();
  for (Extra& e : *extras_)
    if (e.column == column && e.role == role) {
      e.value = value;
      return;
    }
  extras_->push_back({column, role, value});
}

void ListRow::dropExtra(int column, int role) {
  if (extras_)
    std::erase_if(*extras_, [&](const Extra& e) { return e.column == column && e.role == role; });
}

void ListRow::changed(int column) {
  if (model_) model_->rowChanged(*this, column);
}

QString ListRow::text(int column) const {
  if (column < 0 || column >= columns_) return QString();
  if (column < kCells) return segment(column).toString();
  const QVariant* v = extra(column, Qt::DisplayRole);
  return v ? v->toString() : QString();
}

void ListRow::setText(int column, const QString& text) { setData(column, Qt::DisplayRole, text); }

QVariant ListRow::data(int column, int role) const {
  if (column < 0) return {};
  const bool cell = column < columns_;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return cell ? QVariant(text(column)) : QVariant();
    case kKeyRole:
      if (!cell) return {};
      // The flag, not the length, tells a key set to an empty string from one never set; the
      // latter reads as an invalid QVariant.
      if (column < kCells)
        return hasKey(column) ? QVariant(segment(kCells + column).toString()) : QVariant();
      if (const QVariant* v = extra(column, kKeyRole)) return *v;
      return {};
    case kTagRole:
      if (!cell) return {};
      if (column == 0 && (flags_ & kTag0Number)) return QVariant(tag0_);
      if (const QVariant* v = extra(column, kTagRole)) return *v;
      return {};
    case kImageRole:
      return column == 0 && image_ >= 0 ? QVariant(image_) : QVariant();
    case Qt::TextAlignmentRole: {
      if (!cell) return {};
      const int a = textAlignment(column);
      return a ? QVariant(a) : QVariant();
    }
    default:
      break;
  }
  // Not bounded by columns_, because setData stores these roles without counting the column as
  // filled.
  if (const QVariant* v = extra(column, role)) return *v;
  // An icon set explicitly was found above and wins over the image index, which needs the model to
  // turn it into an icon.
  if (role == Qt::DecorationRole && column == 0 && image_ >= 0 && model_)
    return model_->imageIcon(image_);
  return {};
}

void ListRow::setData(int column, int role, const QVariant& value) {
  if (column < 0) return;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      touch(column);
      if (column < kCells)
        setSegment(column, value.toString());
      else
        setExtra(column, Qt::DisplayRole, value.toString());
      break;
    // Keys and Tags are never drawn: no change to tell the view of.
    case kKeyRole: {
      touch(column);
      const QString key = value.toString();
      if (column >= kCells) {
        if (key.isNull())
          dropExtra(column, kKeyRole);
        else
          setExtra(column, kKeyRole, key);
        return;
      }
      // Column 0's key leaves the index and comes back changed.
      if (column == 0 && model_) model_->unindex(*this);
      // The key has already left the index, so setSegment finds nothing to unindex and leaves the
      // reindexing to the call below, made once characters and flag both match the new key.
      setSegment(kCells + column, key);
      if (key.isNull())
        flags_ &= quint8(~(1u << column));
      else
        flags_ |= quint8(1u << column);
      if (column == 0 && model_) model_->reindex(*this);
      return;
    }
    case kTagRole:
      touch(column);
      // Only a QVariant holding exactly an int goes into tag0_; a string or a 64-bit number
      // becomes an extra. Dropping the old extra leaves the Tag in one place.
      if (column == 0 && value.metaType().id() == QMetaType::Int) {
        tag0_ = value.toInt();
        flags_ |= kTag0Number;
        dropExtra(0, kTagRole);
        return;
      }
      if (column == 0) flags_ &= quint8(~kTag0Number);
      setExtra(column, kTagRole, value);
      return;
    case kImageRole:
      if (column != 0) return;
      // An invalid value clears the image; any negative index reads back as none.
      image_ = value.isValid() ? value.toInt() : -1;
      break;
    case Qt::TextAlignmentRole:
      touch(column);
      if (column < kCells)
        align_[column] = quint16(value.toInt());
      else
        setExtra(column, Qt::TextAlignmentRole, value.toInt());
      break;
    default:
      setExtra(column, role, value);
      break;
  }
  changed(column);
}

Qt::Alignment ListRow::textAlignment(int column) const {
  if (column < 0 || column >= columns_) return {};
  if (column < kCells) return Qt::Alignment(align_[column]);
  const QVariant* v = extra(column, Qt::TextAlignmentRole);
  return v ? Qt::Alignment(v->toInt()) : Qt::Alignment();
}

void ListRow::setTextAlignment(int column, Qt::Alignment alignment) {
  setData(column, Qt::TextAlignmentRole, int(alignment));
}

void ListRow::setForeground(int column, const QBrush& brush) {
  setData(column, Qt::ForegroundRole, brush);
}

void ListRow::setForegrounds(const QBrush& brush) {
  // Goes past setData, which rejects the negative column marking a shared entry, so each cell's
  // change has to be reported here.
  setExtra(kAllCells, Qt::ForegroundRole, brush);
  for (int c = 0; c < kCells; ++c) changed(c);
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
