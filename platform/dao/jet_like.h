#pragma once
// LIKE with the engine's wildcards, blind to case:
//   *      any run of characters, also none
//   ?      one character
//   #      one digit 0-9
//   [abc]  one of the listed characters; [a-z] a range; [!...] none of them;
//          [*], [?], [#] and [[] stand for the character itself; [] for nothing
// An unclosed "[" stands for itself. Registered as the function like(), so
// "x LIKE pattern" in any statement uses it; the ESCAPE form is refused.
// Matching takes at most (text length x pattern length) steps, whatever the
// pattern.

#include <cstddef>
#include <vector>

struct sqlite3;

namespace dao::detail {

struct LikeToken {
  enum Kind { Star, Any, Digit, Literal, Set };
  LikeToken(Kind k, char32_t c = 0) : kind(k), ch(c) {}
  Kind kind;
  char32_t ch = 0;                                    // Literal (folded)
  bool negated = false;                               // Set
  std::vector<std::pair<char32_t, char32_t>> ranges;  // Set (folded)
};

std::vector<LikeToken> compileLike(const unsigned char* pattern, std::size_t size);
// The general matcher: any UTF-8 text, one folded code point at a time.
bool matchLike(const std::vector<LikeToken>& pattern, const unsigned char* text, std::size_t size);

// A compiled pattern with its star-separated runs, kept per statement.
struct LikePattern {
  struct Run {
    std::size_t begin = 0, end = 0;  // token range, no stars inside
    std::size_t probe = npos;        // offset in the run of its first ASCII literal
    static constexpr std::size_t npos = std::size_t(-1);
  };
  std::vector<LikeToken> tokens;
  std::vector<Run> runs;
  bool hasStar = false;
  bool leadingStar = false;
  bool trailingStar = false;
};

LikePattern compileLikePattern(const unsigned char* pattern, std::size_t size);
bool isAsciiText(const unsigned char* text, std::size_t size);
// The fast path; only for text that is all ASCII, where one byte is one
// character and its fold is the ASCII one.
bool matchLikeAscii(const LikePattern& pattern, const unsigned char* text, std::size_t size);
// Takes the fast path when the text is ASCII, else the general one.
bool matchLike(const LikePattern& pattern, const unsigned char* text, std::size_t size);

// Registers like() on a connection; returns an SQLite result code.
int registerJetLike(sqlite3* db);

}  // namespace dao::detail
