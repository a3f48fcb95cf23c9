#pragma once
// Small operations every subsystem uses: value helpers, a wait, and the
// selection of a text in a combo box. User-interface thread only.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <utility>

class QComboBox;

namespace User {

template <typename T>
void SwapValues(T& a, T& b) {
  std::swap(a, b);
}

// a when a < b, otherwise b (so b when they are equal).
template <typename T>
T MinValue(const T& a, const T& b) {
  return a < b ? a : b;
}

// a when a > b, otherwise b (so b when they are equal).
template <typename T>
T MaxValue(const T& a, const T& b) {
  return a > b ? a : b;
}

// The quotient truncated toward zero (1536 / 1024 gives 1, -1536 / 1024
// gives -1); 0 for a divisor of 0 rather than a crash.
double IntDivide(std::int64_t a, std::int64_t b);

QString RemoveSpaces(const QString& text);
QString RemoveQuotes(const QString& text);

// The low and high 16 bits as signed numbers.
std::int16_t LoWord(std::int32_t value);
std::int16_t HiWord(std::int32_t value);

// Up to eight leading hex digits (either case) as a signed 32-bit number;
// reading stops at the first other character. 0 when no digit leads or more
// than eight do.
std::int32_t HexToLong(const QString& text);

// A field value as text; empty for Null or a value that has no text form.
QString NullToString(const QVariant& value);

// Returns after `seconds` measured on a monotonic clock, so a wait over
// midnight or a clock change takes its proper time. With `keepAlive` the
// program's events run meanwhile (the caller guards against re-entry);
// without, the thread sleeps. A wait of 0 or less returns at once.
void WaitSeconds(float seconds, bool keepAlive);

// A drop-down list selects its entry equal to `text` (case included), adding
// it first when there is none; an editable combo box takes the text as its
// text. Does nothing without a combo box.
void SelectComboText(const QString& text, QComboBox* combo);

}  // namespace User
