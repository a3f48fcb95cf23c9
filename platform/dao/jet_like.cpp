#include "platform/dao/jet_like.h"

#include <sqlite3.h>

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
  if (const auto* cached = static_cast<std::vector<LikeToken>*>(sqlite3_get_auxdata(ctx, 0))) {
    sqlite3_result_int(ctx, matchLike(*cached, text, textSize));
    return;
  }
  const auto* p = sqlite3_value_text(argv[0]);
  const auto n = std::size_t(sqlite3_value_bytes(argv[0]));
  if (n > kMaxPatternBytes) {
    sqlite3_result_error(ctx, "LIKE pattern too long", -1);
    return;
  }
  auto* compiled = new std::vector<LikeToken>(compileLike(p, n));
  sqlite3_result_int(ctx, matchLike(*compiled, text, textSize));
  // Kept for the next rows while the pattern stays the same; SQLite owns it now.
  sqlite3_set_auxdata(ctx, 0, compiled,
                      [](void* d) { delete static_cast<std::vector<LikeToken>*>(d); });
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
