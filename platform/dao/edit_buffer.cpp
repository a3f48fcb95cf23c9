/*
 * Keeps each pending column value in one of two forms, whole or as a list of byte pieces. Setting
 * a value drops the pieces, and appending turns a whole value into the first piece, so a slot
 * never holds both. Reading a gathered value joins its pieces into a new array. The buffer must be
 * reset to the recordset's column count first, since column numbers index the slots unchecked.
 */
#include "platform/dao/edit_buffer.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/value_convert.h"

namespace dao::detail {

void EditBuffer::reset(std::size_t columns) {
  slots_.clear();
  slots_.resize(columns);
}

bool EditBuffer::has(int column) const {
  const Slot& s = slots_[std::size_t(column)];
  // A pending Null counts as present: its optional holds a null QVariant.
  return s.value.has_value() || s.gathered.has_value();
}

QVariant EditBuffer::value(int column) const {
  const Slot& s = slots_[std::size_t(column)];
  if (s.gathered) {
    QByteArray all;
    all.reserve(qsizetype(s.gathered->size));
    for (const QByteArray& p : s.gathered->parts) all += p;
    return QVariant(all);
  }
  return s.value ? *s.value : QVariant();
}

void EditBuffer::set(int column, QVariant value) {
  Slot& s = slots_[std::size_t(column)];
  s.gathered.reset();
  s.value = std::move(value);
}

void EditBuffer::append(int column, const QByteArray& bytes, long long limit) {
  Slot& s = slots_[std::size_t(column)];
  if (!s.gathered) {
    // A value set before goes on growing: chunks add to it.
    QByteArray start;
    if (s.value && !isNull(*s.value)) {
      start = s.value->metaType().id() == QMetaType::QByteArray ? s.value->toByteArray()
                                                                 : s.value->toString().toUtf8();
    }
    s.value.reset();
    s.gathered = Pieces();
    if (!start.isEmpty()) {
      s.gathered->size = start.size();
      s.gathered->parts.push_back(std::move(start));
    }
  }
  // Checked before adding, so a refused chunk leaves the earlier bytes intact: with limit 10 and 8
  // gathered, 3 more throw, 2 fit.
  if (s.gathered->size + bytes.size() > limit) throw DaoError::make(err::FieldTooSmall);
  if (bytes.isEmpty()) return;
  s.gathered->parts.push_back(bytes);
  s.gathered->size += bytes.size();
}

long long EditBuffer::gatheredSize(int column) const {
  const Slot& s = slots_[std::size_t(column)];
  return s.gathered ? s.gathered->size : 0;
}

const std::vector<QByteArray>* EditBuffer::pieces(int column) const {
  const Slot& s = slots_[std::size_t(column)];
  return s.gathered ? &s.gathered->parts : nullptr;
}

}  // namespace dao::detail
