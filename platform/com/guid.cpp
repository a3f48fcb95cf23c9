/*
 * Converts GUIDs to and from their braced text form and compares them field by field. The
 * registration store builds its key names from this text, so GuidToString settles on a single
 * letter case and one id leads to one key.
 */
#include "platform/com/guid.h"

#include <cstring>

namespace com {

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

QString GuidToString(const GUID& g) {
  QString s = QStringLiteral("{%1-%2-%3-")
                  .arg(g.Data1, 8, 16, QLatin1Char('0'))
                  .arg(g.Data2, 4, 16, QLatin1Char('0'))
                  .arg(g.Data3, 4, 16, QLatin1Char('0'));
  for (int i = 0; i < 8; ++i) {
    // The first two bytes of Data4 form the fourth group, so the last dash goes in before byte 2:
    // 01 02 03 ... gives 0102-03...
    if (i == 2) s += '-';
    s += QStringLiteral("%1").arg(g.Data4[i], 2, 16, QLatin1Char('0'));
  }
  s += '}';
  return s.toUpper();
}

std::optional<GUID> GuidFromString(const QString& text) {
  // {8-4-4-4-12}
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  const QString body = text.mid(1, 36);
  static constexpr int kDashes[] = {8, 13, 18, 23};
  for (int i = 0; i < 36; ++i) {
    const bool dash = i == kDashes[0] || i == kDashes[1] || i == kDashes[2] || i == kDashes[3];
    const QChar c = body[i];
    if (dash ? c != '-' : !(c.isDigit() || (c.toLower() >= 'a' && c.toLower() <= 'f')))
      return std::nullopt;
  }
  // Offsets count within the text without its braces, past the dashes at 8, 13, 18 and 23, so the
  // groups start at 0, 9, 14, 19 and 24.
  auto hex = [&](int from, int len) { return body.mid(from, len).toULongLong(nullptr, 16); };
  GUID g{};
  g.Data1 = static_cast<std::uint32_t>(hex(0, 8));
  g.Data2 = static_cast<std::uint16_t>(hex(9, 4));
  g.Data3 = static_cast<std::uint16_t>(hex(14, 4));
  g.Data4[0] = static_cast<std::uint8_t>(hex(19, 2));
  g.Data4[1] = static_cast<std::uint8_t>(hex(21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<std::uint8_t>(hex(24 + 2 * i, 2));
  return g;
}

}  // namespace com
