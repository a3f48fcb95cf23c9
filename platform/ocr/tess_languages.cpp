/*
 * Turns numeric language codes into Tesseract model names and picks the ones to load from a
 * folder. A single constant table serves the code lookup, the presence check and the fallback. The
 * choice reports unknown codes and missing files as notes, not as errors. Nothing is cached, so a
 * model file added or removed counts from the next call.
 */
#include "platform/ocr/tess_languages.h"

#include <array>
#include <filesystem>
#include <utility>

namespace trovocr {

namespace {

// The order is the fallback's order of preference, so eng must stay first; the codes need no
// order.
constexpr std::array<std::pair<int, const char*>, 6> kLanguages{
    {{1, "eng"}, {10, "nld"}, {2, "deu"}, {3, "fra"}, {5, "ita"}, {4, "spa"}}};

bool present(const std::string& folder, const std::string& name) {
  if (folder.empty()) return false;
  std::error_code ec;
  // The error_code overload makes a folder that can't be read count as "not present" instead of
  // throwing.
  return std::filesystem::is_regular_file(std::filesystem::path(folder) / (name + ".traineddata"),
                                          ec);
}

}  // namespace

std::string languageName(int code) {
  for (const auto& [c, name] : kLanguages) {
    if (c == code) return name;
  }
  return {};
}

bool anyLanguagePresent(const std::string& folder) {
  for (const auto& entry : kLanguages) {
    if (present(folder, entry.second)) return true;
  }
  return false;
}

LanguageChoice chooseLanguages(const std::string& folder, int primary, int secondary) {
  LanguageChoice choice;
  std::vector<std::string> names;
  for (const int code : {primary, secondary}) {
    if (code == 0) continue;
    const std::string name = languageName(code);
    if (name.empty()) {
      choice.notes.push_back("unknown language code " + std::to_string(code) + " left out");
    } else if (!present(folder, name)) {
      choice.notes.push_back("language file " + name + ".traineddata missing; " + name +
                             " left out");
    } else if (names.empty() || names.front() != name) {
      // At most one name is held here, so comparing with the front catches every duplicate: the
      // pair 1, 1 gives "eng", not "eng+eng".
      names.push_back(name);
    }
  }
  if (names.empty()) {
    for (const auto& entry : kLanguages) {  // eng comes first
      if (present(folder, entry.second)) {
        names.emplace_back(entry.second);
        choice.notes.push_back(std::string("no chosen language available; using ") + entry.second);
        break;
      }
    }
  }
  for (const auto& name : names) {
    if (!choice.langs.empty()) choice.langs += '+';
    choice.langs += name;
  }
  return choice;
}

}  // namespace trovocr
