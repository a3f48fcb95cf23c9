/*
 * Turns a QVariant into the form a column of a given type stores, or throws a DaoError when it
 * cannot. convertForField answers Null first, then picks a helper by column type: truthValue for
 * Boolean, wholeNumber for Integer and Long, textValue for Text and Memo. truthValue itself falls
 * back on wholeNumber for whatever is not a known word.
 */
#include "platform/dao/value_convert.h"

#include <QByteArray>
#include <cmath>
#include <limits>

#include "platform/dao/dao_error.h"

namespace dao::detail {
namespace {

// A whole number from any numeric or numeric-text value, rounded half to even
// as the engine rounds; 3421 when it is not a number.
long long wholeNumber(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Bool:
      return v.toBool() ? -1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
      return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar: {
      const qulonglong u = v.toULongLong();
      // Above the signed maximum the cast below would turn the number negative.
      if (u > qulonglong(std::numeric_limits<long long>::max()))
        throw DaoError::make(err::NumericOverflow);
      return static_cast<long long>(u);
    }
    default:
      break;
  }
  bool ok = false;
  double d = 0;
  if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
    d = v.toDouble(&ok);
  } else if (v.metaType().id() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    // Whole numbers are tried before doubles, so that "9007199254740993" keeps its last digit,
    // which a double cannot hold.
    const long long whole = s.toLongLong(&ok);
    if (ok) return whole;
    d = s.toDouble(&ok);
  }
  // A type handled nowhere above arrives with ok still false; text such as "nan" parses but is not
  // finite.
  if (!ok || !std::isfinite(d)) throw DaoError::make(err::ConversionError);
  if (d >= 9.2e18 || d <= -9.2e18) throw DaoError::make(err::NumericOverflow);
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return static_cast<long long>(std::nearbyint(d));
}

// Words come first, in either case; other text must be a number, so "-1" is true, "0" is false and
// "maybe" throws from wholeNumber.
bool truthValue(const QVariant& v) {
  if (v.metaType().id() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0) {
      return true;
    }
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0) {
      return false;
    }
  }
  return wholeNumber(v) != 0;
}

QString textValue(const QVariant& v) {
  switch (v.metaType().id()) {
    // QVariant's own text for a bool is in lower case.
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
      return QString::fromUtf8(v.toByteArray());
    default:
      break;
  }
  if (!v.canConvert<QString>()) throw DaoError::make(err::ConversionError);
  return v.toString();
}

}  // namespace

QVariant convertForField(const QVariant& value, FieldType type, int size) {
  if (isNull(value)) return type == FieldType::Boolean ? QVariant(false) : QVariant();
  switch (type) {
    case FieldType::Boolean:
      return QVariant(truthValue(value));
    case FieldType::Integer:
    case FieldType::Long: {
      const long long n = wholeNumber(value);
      const long long lo = type == FieldType::Integer ? -32768 : std::numeric_limits<qint32>::min();
      const long long hi = type == FieldType::Integer ? 32767 : std::numeric_limits<qint32>::max();
      // Checked after rounding: 32767.4 fits an Integer as 32767, while 32767.5 becomes 32768 and
      // overflows.
      if (n < lo || n > hi) throw DaoError::make(err::NumericOverflow);
      return QVariant(int(n));
    }
    case FieldType::Double: {
      bool ok = false;
      const double d = value.toDouble(&ok);
      if (!ok) throw DaoError::make(err::ConversionError);
      return QVariant(d);
    }
    case FieldType::Text:
    case FieldType::Memo: {
      const QString s = textValue(value);
      // Units are never fewer than characters, so the costlier count runs only when the units
      // exceed size: an emoji of two units still fits size 1.
      if (size > 0 && s.size() > size) {
        // Characters, not UTF-16 units: a letter outside the BMP counts once.
        if (s.toUcs4().size() > size) throw DaoError::make(err::FieldTooSmall);
      }
      return QVariant(s);
    }
    case FieldType::LongBinary:
      if (value.metaType().id() == QMetaType::QByteArray) return value;
      // UTF-8, the encoding textValue assumes when it turns bytes into text.
      if (value.metaType().id() == QMetaType::QString) return QVariant(value.toString().toUtf8());
      throw DaoError::make(err::ConversionError);
    case FieldType::Unknown:
      return value;
  }
  return value;
}

}  // namespace dao::detail
