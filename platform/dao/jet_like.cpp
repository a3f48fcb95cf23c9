#include "platform/dao/jet_like.h"

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dao/text_fold.h"

namespace dao::detail {
namespace {

constexpr std::size_t kMaxPatternBytes = 50000;

bool setMatches(const LikeToken& set, char32_t c) {
  bool inSet = false;
  for (const auto& [lo, hi] : set.ranges) {
    if (c >= lo && c <= hi) {
      inSet = true;
      break;
    }
  }
  return inSet != set.negated;
}

bool tokenMatches(const LikeToken& t, char32_t c) {
  switch (t.kind) {
    case LikeToken::Any:
      return true;
    case LikeToken::Digit:
      return isAsciiDigit(c);
    case LikeToken::Literal:
      return t.ch == c;
    case LikeToken::Set:
      return setMatches(t, c);
    case LikeToken::Star:
      break;
  }
  return false;
}

// Reads a bracket list whose "[" was already taken; false when it is not
// closed (the "[" then stands for itself).
bool readSet(const std::u32string& p, std::size_t& i, LikeToken& out) {
  std::size_t j = i;
  out = LikeToken{LikeToken::Set};
  if (j < p.size() && p[j] == U'!' && j + 1 < p.size() && p[j + 1] != U']') {
    out.negated = true;
    ++j;
  }
  while (j < p.size() && p[j] != U']') {
    const char32_t lo = p[j];
    if (j + 2 < p.size() && p[j + 1] == U'-' && p[j + 2] != U']') {
      const char32_t hi = p[j + 2];
      out.ranges.emplace_back(lo, hi);  // a reversed range matches nothing
      j += 3;
    } else {
      out.ranges.emplace_back(lo, lo);
      ++j;
    }
  }
  if (j >= p.size()) return false;
  i = j + 1;
  return true;
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 2) {
    sqlite3_result_error(ctx, "LIKE with ESCAPE is not supported", -1);
    return;
  }
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    return;  // Null
  }
  if (sqlite3_value_type(argv[1]) == SQLITE_BLOB) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  const auto* text = sqlite3_value_text(argv[1]);
  const auto textSize = std::size_t(sqlite3_value_bytes(argv[1]));
  if (const auto* cached = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0))) {
    sqlite3_result_int(ctx, matchLike(*cached, text, textSize));
    return;
  }
  const auto* p = sqlite3_value_text(argv[0]);
  const auto n = std::size_t(sqlite3_value_bytes(argv[0]));
  if (n > kMaxPatternBytes) {
    sqlite3_result_error(ctx, "LIKE pattern too long", -1);
    return;
  }
  auto* compiled = new LikePattern(compileLikePattern(p, n));
  sqlite3_result_int(ctx, matchLike(*compiled, text, textSize));
  // Kept for the next rows while the pattern stays the same; SQLite owns it now.
  sqlite3_set_auxdata(ctx, 0, compiled, [](void* d) { delete static_cast<LikePattern*>(d); });
}


// ASCII folding as a table: the fast path folds one byte per lookup.
struct AsciiFold {
  unsigned char to[128];
  constexpr AsciiFold() : to{} {
    for (int c = 0; c < 128; ++c) to[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
};
constexpr AsciiFold kFold;

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

std::uint64_t load8(const unsigned char* at) {
  std::uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}

// The first offset in [from, to) whose folded byte is c (c folded, ASCII).
std::size_t findFolded(const unsigned char* text, std::size_t from, std::size_t to, unsigned char c) {
  if (c < 'a' || c > 'z') {
    // Only c itself folds to a byte that is not a letter.
    const void* hit = std::memchr(text + from, c, to - from);
    return hit ? std::size_t(static_cast<const unsigned char*>(hit) - text) : to;
  }
  // A letter and its capital differ in bit 0x20 alone; eight bytes at a time.
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t want = kOnes * c;
    for (; i + 8 <= to; i += 8) {
      const std::uint64_t v = (load8(text + i) | (kOnes * 0x20)) ^ want;
      // Exact for the lowest zero byte; that is the only one used.
      const std::uint64_t zero = (v - kOnes) & ~v & kHighs;
      if (zero) return i + std::size_t(std::countr_zero(zero) / 8);
    }
  }
  for (; i < to; ++i)
    if ((text[i] | 0x20) == c) return i;
  return to;
}

bool runMatchesAt(const LikePattern& p, const LikePattern::Run& run, const unsigned char* text,
                  std::size_t at) {
  for (std::size_t k = run.begin; k < run.end; ++k) {
    if (!tokenMatches(p.tokens[k], kFold.to[text[at + k - run.begin]])) return false;
  }
  return true;
}

// The leftmost start in [from, last] where the run matches, or npos.
std::size_t findRun(const LikePattern& p, const LikePattern::Run& run, const unsigned char* text,
                    std::size_t from, std::size_t last) {
  const std::size_t npos = std::size_t(-1);
  if (run.probe == LikePattern::Run::npos) {
    for (std::size_t at = from; at <= last; ++at)
      if (runMatchesAt(p, run, text, at)) return at;
    return npos;
  }
  const auto c = static_cast<unsigned char>(p.tokens[run.begin + run.probe].ch);
  const std::size_t end = last + run.probe + 1;
  for (std::size_t at = from; at <= last;) {
    const std::size_t hit = findFolded(text, at + run.probe, end, c);
    if (hit >= end) return npos;
    at = hit - run.probe;
    if (runMatchesAt(p, run, text, at)) return at;
    ++at;
  }
  return npos;
}

}  // namespace

std::vector<LikeToken> compileLike(const unsigned char* pattern, std::size_t size) {
  std::u32string p;
  for (Utf8Reader r(pattern, size); !r.atEnd();) p.push_back(r.next());
  std::vector<LikeToken> out;
  for (std::size_t i = 0; i < p.size();) {
    const char32_t c = p[i++];
    if (c == U'*') {
      if (out.empty() || out.back().kind != LikeToken::Star) out.push_back({LikeToken::Star});
    } else if (c == U'?') {
      out.push_back({LikeToken::Any});
    } else if (c == U'#') {
      out.push_back({LikeToken::Digit});
    } else if (c == U'[') {
      LikeToken set{LikeToken::Set};
      if (!readSet(p, i, set)) {
        out.push_back({LikeToken::Literal, U'['});
      } else if (set.ranges.empty() && !set.negated) {
        // "[]" stands for nothing
      } else {
        for (auto& [lo, hi] : set.ranges) {
          // Ranges compare folded characters, so [A-C] and [a-c] agree.
          lo = foldCase(lo);
          hi = foldCase(hi);
        }
        out.push_back(std::move(set));
      }
    } else {
      out.push_back({LikeToken::Literal, foldCase(c)});
    }
  }
  return out;
}

bool matchLike(const std::vector<LikeToken>& pattern, const unsigned char* text, std::size_t size) {
  // The folded character at byte offset at, and the offset after it.
  auto charAt = [&](std::size_t at, std::size_t& after) -> char32_t {
    if (text[at] < 0x80) {
      after = at + 1;
      return foldCase(text[at]);
    }
    Utf8Reader r(text + at, size - at);
    const char32_t c = r.next();
    after = std::size_t(r.position() - text);
    return foldCase(c);
  };
  const std::size_t m = pattern.size();
  const std::size_t npos = std::size_t(-1);
  std::size_t p = 0, v = 0, starP = npos, starV = 0;
  // A star remembers where it stood; a mismatch later lets it take one more
  // character and tries again from there.
  while (v < size) {
    if (p < m && pattern[p].kind == LikeToken::Star) {
      starP = p++;
      starV = v;
      continue;
    }
    std::size_t after = 0;
    const char32_t c = charAt(v, after);
    if (p < m && tokenMatches(pattern[p], c)) {
      ++p;
      v = after;
    } else if (starP != npos) {
      p = starP + 1;
      charAt(starV, starV);
      v = starV;
    } else {
      return false;
    }
  }
  while (p < m && pattern[p].kind == LikeToken::Star) ++p;
  return p == m;
}

LikePattern compileLikePattern(const unsigned char* pattern, std::size_t size) {
  LikePattern out;
  out.tokens = compileLike(pattern, size);
  const auto& t = out.tokens;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i].kind == LikeToken::Star) {
      out.hasStar = true;
      ++i;
      continue;
    }
    LikePattern::Run run;
    run.begin = i;
    while (i < t.size() && t[i].kind != LikeToken::Star) ++i;
    run.end = i;
    for (std::size_t k = run.begin; k < run.end; ++k) {
      if (t[k].kind == LikeToken::Literal && t[k].ch < 0x80) {
        run.probe = k - run.begin;
        break;
      }
    }
    out.runs.push_back(run);
  }
  out.leadingStar = !t.empty() && t.front().kind == LikeToken::Star;
  out.trailingStar = !t.empty() && t.back().kind == LikeToken::Star;
  return out;
}

bool isAsciiText(const unsigned char* text, std::size_t size) {
  std::size_t i = 0;
  std::uint64_t high = 0;
  for (; i + 8 <= size; i += 8) high |= load8(text + i);
  for (; i < size; ++i) high |= text[i];
  return (high & kHighs) == 0;
}

bool matchLikeAscii(const LikePattern& p, const unsigned char* text, std::size_t size) {
  if (!p.hasStar) {
    // No star: the only run (if any) must cover the text exactly.
    if (p.runs.empty()) return size == 0;
    const auto& run = p.runs.front();
    return run.end - run.begin == size && runMatchesAt(p, run, text, 0);
  }
  // Runs between stars have fixed lengths, so taking each at its leftmost
  // place leaves the most room for the rest; the first and last are pinned
  // to the ends unless a star stands there.
  std::size_t pos = 0;
  std::size_t first = 0, last = p.runs.size();
  if (!p.leadingStar) {
    const auto& run = p.runs.front();
    const std::size_t len = run.end - run.begin;
    if (len > size || !runMatchesAt(p, run, text, 0)) return false;
    pos = len;
    ++first;
  }
  std::size_t tailStart = size;
  if (!p.trailingStar) {
    const auto& run = p.runs.back();
    const std::size_t len = run.end - run.begin;
    if (len > size - pos) return false;
    tailStart = size - len;
    if (!runMatchesAt(p, run, text, tailStart)) return false;
    --last;
  }
  for (std::size_t r = first; r < last; ++r) {
    const auto& run = p.runs[r];
    const std::size_t len = run.end - run.begin;
    if (len > tailStart - pos) return false;
    const std::size_t at = findRun(p, run, text, pos, tailStart - len);
    if (at == std::size_t(-1)) return false;
    pos = at + len;
  }
  return true;
}

bool matchLike(const LikePattern& pattern, const unsigned char* text, std::size_t size) {
  return isAsciiText(text, size) ? matchLikeAscii(pattern, text, size)
                                 : matchLike(pattern.tokens, text, size);
}

int registerJetLike(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  int rc = sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr,
                                      nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr,
                                    nullptr);
  }
  return rc;
}

}  // namespace dao::detail
