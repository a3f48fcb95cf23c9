#include "foundations/exec_line.h"

#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

#include "foundations/command_roles.h"
#include "foundations/shell_script.h"

namespace SysOperations {
namespace {

// A launcher's Exec line is some hundred characters; one of megabytes, in
// an entry read whole, would take seconds to split and place.
constexpr qsizetype kExecLineCap = 64 * 1024;

enum class Quote { None, Single, Double };

// Text of one argument, or a file code standing there in the line's quoting.
struct Piece {
  QString text;
  bool file = false;
  Quote quote = Quote::None;
};

struct Argument {
  std::vector<Piece> pieces;

  bool holdsFile() const {
    return std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.file; });
  }
  QString withFile(const QString& file) const {
    QString text;
    for (const Piece& p : pieces) text += p.file ? file : p.text;
    return text;
  }
};

// The arguments by the shell's quoting rules, each file code in its place.
std::optional<std::vector<Argument>> splitExecLine(const QString& exec) {
  Quote quote = Quote::None;
  std::vector<Argument> arguments;
  Argument current;
  bool inArgument = false;  // also an empty one, from quotes alone
  bool dropped = false;     // the argument holds a dropped field code
  const auto blank = [](QChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const auto addText = [&](const QString& text) {
    if (current.pieces.empty() || current.pieces.back().file) current.pieces.push_back({});
    current.pieces.back().text += text;
  };
  const auto endArgument = [&] {
    const bool empty = std::all_of(current.pieces.begin(), current.pieces.end(),
                                   [](const Piece& p) { return !p.file && p.text.isEmpty(); });
    if (inArgument && !(dropped && empty)) arguments.push_back(std::move(current));
    current = Argument();
    inArgument = false;
    dropped = false;
  };
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    const QChar next = i + 1 < exec.size() ? exec[i + 1] : QChar();
    // The program itself takes no field codes.
    if (c == '%' && !arguments.empty() && !next.isNull() && !blank(next) &&
        !QStringView(u"\"'\\").contains(next)) {
      ++i;
      inArgument = true;
      if (next == '%') {
        addText(QStringLiteral("%"));
      } else if (QStringView(u"fFuU").contains(next)) {
        current.pieces.push_back({QString(), true, quote});
      } else {
        dropped = true;
      }
      continue;
    }
    switch (quote) {
      case Quote::Single:
        if (c == '\'') {
          quote = Quote::None;
        } else {
          addText(c);
        }
        break;
      case Quote::Double:
        if (c == '"') {
          quote = Quote::None;
        } else if (c == '\\' && QStringView(u"$`\"\\\n").contains(next)) {
          if (next != '\n') addText(next);  // a line continued
          ++i;
        } else {
          addText(c);
        }
        break;
      case Quote::None:
        if (c == '\'' || c == '"') {
          quote = c == '\'' ? Quote::Single : Quote::Double;
          inArgument = true;
        } else if (c == '\\') {
          if (next.isNull()) return std::nullopt;
          ++i;
          if (next == '\n') continue;  // a line continued
          addText(next);
          inArgument = true;
        } else if (blank(c)) {
          endArgument();
        } else {
          addText(c);
          inArgument = true;
        }
        break;
    }
  }
  if (quote != Quote::None) return std::nullopt;
  endArgument();
  return arguments;
}

// An argument the program reads as data gets the path as it is. Around it
// only plain text: an argument with blanks or shell syntax beside the path
// reads as a command line, which the program may hand to a shell (a
// terminal's -e, su -c) that would read the path as code.
std::optional<QString> asData(const Argument& argument, const QString& file) {
  for (const Piece& p : argument.pieces) {
    if (p.file && p.quote == Quote::Single) return std::nullopt;
    if (!IsPlainShellText(p.text)) return std::nullopt;
  }
  return argument.withFile(file);
}

// A shell's script gets the path as one quoted word, where the shell reads
// that word once, as data.
std::optional<QString> asScript(const Argument& argument, const QString& file) {
  std::vector<ShellScriptPart> parts;
  for (const Piece& p : argument.pieces) {
    // The line's author meant the path to be read as it is.
    if (p.file && p.quote == Quote::Single) return std::nullopt;
    parts.push_back({p.text, p.file});
  }
  return ShellScriptWithFile(parts, file);
}

}  // namespace

std::optional<QStringList> ExpandExecLine(const QString& exec, const QString& file) {
  if (exec.size() > kExecLineCap) return std::nullopt;
  std::optional<std::vector<Argument>> arguments = splitExecLine(exec);
  if (!arguments || arguments->empty()) return std::nullopt;
  if (std::none_of(arguments->begin(), arguments->end(),
                   [](const Argument& a) { return a.holdsFile(); })) {
    arguments->push_back({{Piece{QString(), true, Quote::None}}});
  }
  std::vector<CommandWord> words;
  for (const Argument& a : *arguments) words.push_back({a.withFile(file), true, a.holdsFile()});
  const std::vector<WordRole> roles = RolesOfWords(words);
  QStringList argv;
  for (size_t k = 0; k < arguments->size(); ++k) {
    const Argument& argument = (*arguments)[k];
    std::optional<QString> value = words[k].text;
    if (argument.holdsFile()) {
      if (roles[k] == WordRole::Data) {
        value = asData(argument, file);
      } else if (roles[k] == WordRole::Script) {
        value = asScript(argument, file);
      } else {
        value = std::nullopt;
      }
    }
    if (!value) return std::nullopt;
    argv.append(*value);
  }
  return argv;
}

}  // namespace SysOperations
