#include "platform/dao/dutch_collation.h"

#include <sqlite3.h>

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>

#include "platform/dao/text_fold.h"

namespace dao::detail {
namespace {

enum Class : std::uint32_t { Blank = 1, Symbol = 2, Digit = 3, Letter = 4 };

constexpr std::uint32_t weight(Class c, std::uint32_t w) { return (std::uint32_t(c) << 24) | w; }

// Primary weights of one folded code point: one, or two for a ligature.
struct Primary {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

Primary letter(char a, char b = 0) {
  return {weight(Letter, std::uint32_t(a)), b ? weight(Letter, std::uint32_t(b)) : 0};
}

Primary computePrimary(char32_t c) {
  if (c < 0x80) {
    if (c <= 0x20 || c == 0x7F) return {weight(Blank, c)};
    if (c >= U'0' && c <= U'9') return {weight(Digit, c - U'0')};
    if (c >= U'a' && c <= U'z') return {weight(Letter, c)};
    if (c >= U'A' && c <= U'Z') return {weight(Letter, c + 32)};
    return {weight(Symbol, c)};
  }
  switch (c) {
    case U'ß':
      return letter('s', 's');
    case U'æ':
      return letter('a', 'e');
    case U'œ':
      return letter('o', 'e');
    case U'ĳ':
      return letter('i', 'j');
    case U'þ':
      return letter('t', 'h');
    case U'ø':
      return letter('o');
    case U'ð':
    case U'đ':
      return letter('d');
    case U'ł':
    case U'ŀ':
      return letter('l');
    case U'ħ':
      return letter('h');
    case U'ı':
      return letter('i');
    case U'ŧ':
      return letter('t');
    case U'ƒ':
      return letter('f');
    default:
      break;
  }
  if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control) return {weight(Blank, c)};
  const int digit = QChar::digitValue(c);
  if (digit >= 0) return {weight(Digit, std::uint32_t(digit))};
  if (QChar::isLetter(c)) {
    if (c < 0x250) {
      const QString decomposed = QChar::decomposition(c);
      if (!decomposed.isEmpty()) {
        const char16_t base = decomposed.at(0).toLower().unicode();
        if (base >= u'a' && base <= u'z') return letter(char(base));
      }
    }
    return {weight(Letter, 0x100 + c)};
  }
  return {weight(Symbol, 0x100 + c)};
}

// Latin text is nearly all below U+0250; its weights are worked out once.
const std::array<Primary, 0x250>& latinTable() {
  static const std::array<Primary, 0x250> table = [] {
    std::array<Primary, 0x250> t{};
    for (char32_t c = 0; c < 0x250; ++c) t[c] = computePrimary(foldCase(c));
    return t;
  }();
  return table;
}

class PrimaryStream {
 public:
  PrimaryStream(const void* data, std::size_t size)
      : reader_(static_cast<const unsigned char*>(data), size) {}

  // The next weight, 0 at the end.
  std::uint32_t next() {
    if (pending_) {
      const std::uint32_t w = pending_;
      pending_ = 0;
      return w;
    }
    if (reader_.atEnd()) return 0;
    const char32_t c = reader_.next();
    const Primary p = c < 0x250 ? latinTable()[c] : computePrimary(foldCase(c));
    pending_ = p.second;
    return p.first;
  }

 private:
  Utf8Reader reader_;
  std::uint32_t pending_ = 0;
};

int collate(void*, int na, const void* a, int nb, const void* b) {
  return compareDutch(a, std::size_t(na), b, std::size_t(nb));
}

// The weights of the ASCII characters, as computePrimary gives them to their
// folded form: each one weight, no ligature.
constexpr std::array<std::uint32_t, 0x80> kAsciiWeights = [] {
  std::array<std::uint32_t, 0x80> t{};
  for (std::uint32_t c = 0; c < 0x80; ++c) {
    if (c <= 0x20 || c == 0x7F)
      t[c] = weight(Blank, c);
    else if (c >= '0' && c <= '9')
      t[c] = weight(Digit, c - '0');
    else if (c >= 'a' && c <= 'z')
      t[c] = weight(Letter, c);
    else if (c >= 'A' && c <= 'Z')
      t[c] = weight(Letter, c + 32);
    else
      t[c] = weight(Symbol, c);
  }
  return t;
}();

}  // namespace

int compareDutch(const void* a, std::size_t na, const void* b, std::size_t nb) {
  // Names are mostly ASCII, and sorting a long list compares them often.
  // While both texts are ASCII each byte is one weight, and equal weights
  // mean equal folded characters: the first differing weight decides, and a
  // text that ends first sorts first (every character has a weight).
  const auto* pa = static_cast<const unsigned char*>(a);
  const auto* pb = static_cast<const unsigned char*>(b);
  const std::size_t n = na < nb ? na : nb;
  std::size_t i = 0;
  for (; i < n && pa[i] < 0x80 && pb[i] < 0x80; ++i) {
    if (pa[i] == pb[i]) continue;
    const std::uint32_t wa = kAsciiWeights[pa[i]];
    const std::uint32_t wb = kAsciiWeights[pb[i]];
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  if (i == n) return na == nb ? 0 : (na < nb ? -1 : 1);
  return compareDutchGeneral(a, na, b, nb);
}

int compareDutchGeneral(const void* a, std::size_t na, const void* b, std::size_t nb) {
  PrimaryStream pa(a, na);
  PrimaryStream pb(b, nb);
  for (;;) {
    const std::uint32_t wa = pa.next();
    const std::uint32_t wb = pb.next();
    if (wa != wb) return wa < wb ? -1 : 1;
    if (wa == 0) break;
  }
  // Same letters: the texts differ at most in diacritics or case. Case is
  // ignored; otherwise the lower code point (the plain letter) comes first.
  Utf8Reader ra(static_cast<const unsigned char*>(a), na);
  Utf8Reader rb(static_cast<const unsigned char*>(b), nb);
  while (!ra.atEnd() && !rb.atEnd()) {
    const char32_t ca = foldCase(ra.next());
    const char32_t cb = foldCase(rb.next());
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (ra.atEnd() && rb.atEnd()) return 0;
  return ra.atEnd() ? -1 : 1;
}

int registerDutchCollation(sqlite3* db) {
  return sqlite3_create_collation_v2(db, kCollationName, SQLITE_UTF8, nullptr, collate, nullptr);
}

}  // namespace dao::detail
