#pragma once
// The language codes callers pass to SetLanguages and the engine's language
// files they stand for, "<name>.traineddata" in the working folder:
// 10 nld, 1 eng, 2 deu, 3 fra, 5 ita, 4 spa; 0 is no language.

#include <string>
#include <vector>

namespace trovocr {

// The engine's name of a code; empty for 0 and for codes not in the table.
std::string languageName(int code);

// True when the folder holds the file of at least one language of the table.
bool anyLanguagePresent(const std::string& folder);

struct LanguageChoice {
  std::string langs;               // "prim", "prim+sec", or empty: nothing to load
  std::vector<std::string> notes;  // what was left out and why, for the log
};

// The languages to load for a pair of codes: each known code whose file is
// in the folder, the primary first, joined by "+". With none left: eng when
// its file is there, else the first language of the table that is.
LanguageChoice chooseLanguages(const std::string& folder, int primary, int secondary);

}  // namespace trovocr
