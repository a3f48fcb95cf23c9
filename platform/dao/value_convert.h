#pragma once
// Values between QVariant and the column types. A Null is an invalid
// QVariant (QVariant()); a Boolean reads as a bool and is stored as -1 or 0.

#include <QString>
#include <QVariant>

#include "platform/dao/field_type.h"

namespace dao::detail {

// The value as the field of type stores it: a bool for Boolean, an int for
// Integer and Long, a QString for Text and Memo, a QByteArray for LongBinary;
// Null stays Null (False for a Boolean). Throws 3421 for a value that does not
// convert, 3349 for a number out of range, 3163 for a text longer than size
// (size 0: no limit).
QVariant convertForField(const QVariant& value, FieldType type, int size);

// Whether the variant stands for Null.
inline bool isNull(const QVariant& v) {
  return !v.isValid() || v.metaType().id() == QMetaType::Nullptr;
}

}  // namespace dao::detail
