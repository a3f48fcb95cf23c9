/*
 * Small conversions of numbers and text, plus a combo box selection; they share no state and
 * report no errors.
 */
#include "foundations/user_utilities.h"

#include <QComboBox>
#include <QCoreApplication>
#include <cmath>

namespace User {
namespace {

int hexDigit(QChar c) {
  if (c >= '0' && c <= '9') return c.unicode() - '0';
  if (c >= 'a' && c <= 'f') return c.unicode() - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c.unicode() - 'A' + 10;
  return -1;
}

}  // namespace

double IntDivide(std::int64_t a, std::int64_t b) {
  if (b == 0) return 0;
  // The quotient is cut toward zero before it becomes a double: -7 and 2 give -6 / 2 = -3.0.
  return static_cast<double>((a - a % b) / b);
}

QString RemoveSpaces(const QString& text) {
  QString result = text;
  return result.remove(' ');
}

QString RemoveQuotes(const QString& text) {
  QString result = text;
  return result.remove('"');
}

std::int16_t LoWord(std::int32_t value) {
  // The low half is read as signed: 65535 gives -1.
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(value) & 0xFFFF);
}

std::int16_t HiWord(std::int32_t value) {
  return static_cast<std::int16_t>((static_cast<std::uint32_t>(value) >> 16) & 0xFFFF);
}

std::int32_t HexToLong(const QString& text) {
  std::uint32_t value = 0;
  int digits = 0;
  for (const QChar c : text) {
    const int digit = hexDigit(c);
    if (digit < 0) break;
    // Leading zeros count as digits, so 000000001 gives 0. Eight digits just fill the 32 bits, and
    // FFFFFFFF comes back as -1.
    if (++digits > 8) return 0;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return static_cast<std::int32_t>(value);
}

QString NullToString(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  // Handled before toString(), which would give a bool in lower case.
  if (value.metaType().id() == QMetaType::Bool) {
    return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  }
  if (!value.canConvert<QString>()) return {};
  return value.toString();
}

void SelectComboText(const QString& text, QComboBox* combo) {
  if (!combo) return;
  // An editable box takes the text as typed; its list gains no entry.
  if (combo->isEditable()) {
    combo->setEditText(text);
    return;
  }
  // Text that differs only in case is no match and gets an entry of its own.
  const auto exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
  int index = combo->findText(text, exact);
  if (index < 0) {
    combo->addItem(text);
    index = combo->findText(text, exact);  // wherever the list put it
  }
  combo->setCurrentIndex(index);
}

}  // namespace User
