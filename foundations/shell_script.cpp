#include "foundations/shell_script.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

#include "foundations/command_roles.h"

namespace SysOperations {
namespace {

bool isAsciiLetter(QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(QChar c) { return c >= '0' && c <= '9'; }
bool isNameChar(QChar c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_'; }

// Characters that mean nothing to any of the shells outside quotes.
bool isWordChar(QChar c) { return isNameChar(c) || QStringView(u"-./,:=+@%~").contains(c); }

// `text` as one shell word: in single quotes, a quote in it as '\''.
QString shellQuoted(const QString& text) {
  return '\'' + QString(text).replace('\'', QStringLiteral("'\\''")) + '\'';
}

// Builtins and keywords of the shells that read an operand again: as code
// (eval, trap, source), as a variable's name, whose subscript is arithmetic
// (read, printf -v, declare), as arithmetic (let, ksh's test, shift and
// exit), or that change how later words are read (alias, set, shopt), or run
// the next word as one of these (command, builtin, noglob).
const QStringList& rereadingCommands() {
  static const QStringList names = {
      ".",         "source",  "eval",   "alias",    "unalias",   "trap",     "let",
      "declare",   "typeset", "local",  "export",   "readonly",  "integer",  "float",
      "private",   "unset",   "read",   "mapfile",  "readarray", "printf",   "print",
      "getopts",   "test",    "wait",   "fc",       "command",   "builtin",  "enable",
      "shopt",     "set",     "setopt", "unsetopt", "emulate",   "autoload", "zmodload",
      "functions", "hash",    "bind",   "complete", "compgen",   "sched",    "repeat",
      "vared",     "zstyle",  "zle",    "noglob",   "nocorrect", "coproc",   "exit",
      "return",    "shift",   "break",  "continue", "ulimit",    "kill",     "select"};
  return names;
}

// Reserved words and commands after which the next word is again a command's
// name.
const QStringList& commandPrefixes() {
  static const QStringList names = {"if",    "then",  "else", "elif", "do",
                                    "while", "until", "time", "exec"};
  return names;
}

struct Word {
  QString text;             // quotes removed; the file's place as its first character
  bool started = false;     // also an empty one, from quotes alone
  bool quoted = false;      // holds quotes or escapes
  bool expanded = false;    // holds a parameter expansion
  bool plain = true;        // apart from the file, only word characters
  bool assignment = false;  // begins NAME=, unquoted
  bool holdsFile = false;
};

// Reads a script's text word by word and keeps what decides about the places
// of the file in it: whether a command's name comes next, and the words of
// the current command.
class ScriptReader {
 public:
  // Reads on: false where the text holds anything not known to be harmless.
  bool read(const QString& text);
  // Puts the file next, as one quoted word or part of one: false where that
  // is known already not to be read once, as data.
  bool placeFile(const QString& file);

 private:
  void add(QChar c, bool quoted);
  bool endWord();
  bool endCommand();
  void addToCommand(const Word& w);
  bool commandPlacesHold() const;
  bool readDollar(const QString& text, qsizetype& i);
  bool readDoubleQuoted(const QString& text, qsizetype& i);

  bool commandPosition_ = true;
  // What the next word is to a redirection: a file, or after >& and <& a
  // descriptor, which bash reads again where it is not a number.
  enum class Redirection { None, File, Descriptor } redirection_ = Redirection::None;
  Word word_;  // the word being read
  std::vector<CommandWord> command_;
  bool commandNamesProgram_ = false;  // a shell, an interpreter or env among its words
  bool filePlaced_ = false;           // from then on, an expansion may hold the path ($_, $x)
};

void ScriptReader::add(QChar c, bool quoted) {
  if (c == '=' && !quoted && !word_.quoted && !word_.expanded && !word_.text.isEmpty() &&
      !isAsciiDigit(word_.text[0]) &&
      std::all_of(word_.text.begin(), word_.text.end(), isNameChar)) {
    word_.assignment = true;
  }
  word_.text += c;
  word_.started = true;
  word_.quoted = word_.quoted || quoted;
  word_.plain = word_.plain && isWordChar(c);
}

bool ScriptReader::placeFile(const QString& file) {
  if (redirection_ == Redirection::Descriptor) return false;
  if (commandPosition_ && redirection_ == Redirection::None) {
    // The word names the command to run: with a "/" in it, a file, never a
    // builtin, function or alias. An assignment's value may be arithmetic
    // (ksh's and zsh's integer variables).
    if (word_.expanded || word_.assignment || !(word_.text + file).contains('/')) return false;
  }
  // Its first character tells whether the word reads as an option.
  word_.text += file.left(1);
  word_.started = word_.quoted = word_.holdsFile = filePlaced_ = true;
  return true;
}

bool ScriptReader::endWord() {
  if (!word_.started) return true;
  const Word w = std::exchange(word_, Word());
  if (redirection_ != Redirection::None) {
    const bool descriptor = redirection_ == Redirection::Descriptor;
    redirection_ = Redirection::None;
    return !(descriptor && w.expanded);
  }
  if (!commandPosition_) {
    // An argument: as one of a desktop entry's own, plain text beside the file.
    if (w.holdsFile && (w.expanded || !w.plain)) return false;
    addToCommand(w);
    return true;
  }
  if (w.holdsFile) {
    commandPosition_ = false;
    addToCommand(w);
    return true;
  }
  if (w.assignment) return true;
  if (!w.quoted && !w.expanded && (commandPrefixes().contains(w.text) || w.text.startsWith('-'))) {
    return true;  // exec's and time's options too
  }
  // A command named by an expansion could be any of them.
  if (w.expanded || rereadingCommands().contains(w.text)) return false;
  commandPosition_ = false;
  addToCommand(w);
  return true;
}

void ScriptReader::addToCommand(const Word& w) {
  command_.push_back({w.text, !w.expanded, w.holdsFile || (w.expanded && filePlaced_)});
  if (!w.expanded && !w.holdsFile && KindOfProgram(w.text) != ProgramKind::Plain) {
    commandNamesProgram_ = true;
  }
}

// The file's places among the current command's words are data to the
// programs there: not a nested shell's script or an interpreter's code.
bool ScriptReader::commandPlacesHold() const {
  if (!commandNamesProgram_) return true;
  const std::vector<WordRole> roles = RolesOfWords(command_);
  for (size_t k = 0; k < command_.size(); ++k) {
    if (command_[k].holdsFile && roles[k] != WordRole::Data) return false;
  }
  return true;
}

bool ScriptReader::endCommand() {
  if (!endWord() || redirection_ != Redirection::None || !commandPlacesHold()) return false;
  commandPosition_ = true;
  command_.clear();
  commandNamesProgram_ = false;
  return true;
}

// $NAME, $1, $@ and the other special parameters; nothing else that begins
// with $ ($(, ${, $((, $[, $', $").
bool ScriptReader::readDollar(const QString& text, qsizetype& i) {
  const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
  if (isAsciiLetter(next) || next == '_') {
    i += 2;
    while (i < text.size() && isNameChar(text[i])) ++i;
  } else if (isAsciiDigit(next) || (!next.isNull() && QStringView(u"@*#?$!-").contains(next))) {
    i += 2;
  } else {
    return false;
  }
  word_.started = true;
  word_.expanded = true;
  word_.plain = false;
  return true;
}

// From just after the opening quote to just after the closing one.
bool ScriptReader::readDoubleQuoted(const QString& text, qsizetype& i) {
  word_.started = true;
  word_.quoted = true;
  while (i < text.size()) {
    const QChar c = text[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c == '`') return false;
    if (c == '$') {
      if (!readDollar(text, i)) return false;
      continue;
    }
    if (c == '\\' && i + 1 < text.size() && QStringView(u"$`\"\\\n").contains(text[i + 1])) {
      if (text[i + 1] != '\n') add(text[i + 1], true);  // a line continued
      i += 2;
      continue;
    }
    add(c, true);
    ++i;
  }
  return false;
}

bool ScriptReader::read(const QString& text) {
  qsizetype i = 0;
  while (i < text.size()) {
    const QChar c = text[i];
    const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
    if (c == ' ' || c == '\t') {
      if (!endWord()) return false;
      ++i;
    } else if (c == '\n') {
      if (!endCommand()) return false;
      ++i;
    } else if (c == '\\') {
      if (next.isNull()) return false;
      if (next != '\n') add(next, true);  // a line continued
      i += 2;
    } else if (c == '\'') {
      const qsizetype close = text.indexOf('\'', i + 1);
      if (close < 0) return false;
      word_.started = true;
      word_.quoted = true;
      for (qsizetype k = i + 1; k < close; ++k) add(text[k], true);
      i = close + 1;
    } else if (c == '"') {
      ++i;
      if (!readDoubleQuoted(text, i)) return false;
    } else if (c == '$') {
      if (!readDollar(text, i)) return false;
    } else if (c == ';' || c == '&' || c == '|') {
      if (!endCommand()) return false;
      i += next == c && c != ';' ? 2 : 1;  // && and ||
    } else if (c == '<' || c == '>') {
      // Digits right before it name the redirected descriptor.
      if (word_.started && !word_.quoted && !word_.expanded &&
          std::all_of(word_.text.begin(), word_.text.end(), isAsciiDigit)) {
        word_ = Word();
      } else if (!endWord()) {
        return false;
      }
      // Also << and <<<, here-documents.
      if (redirection_ != Redirection::None) return false;
      // < <& <> > >> >& >|
      const bool pair =
          c == '<' ? (next == '&' || next == '>') : (next == '>' || next == '&' || next == '|');
      i += pair ? 2 : 1;
      redirection_ = pair && next == '&' ? Redirection::Descriptor : Redirection::File;
    } else if (isWordChar(c)) {
      add(c, false);
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsPlainShellText(const QString& text) {
  return std::all_of(text.begin(), text.end(), isWordChar);
}

std::optional<QString> ShellScriptWithFile(const std::vector<ShellScriptPart>& parts,
                                           const QString& file) {
  // All of the script is read: what follows the path could read it again,
  // through $_ or a variable.
  ScriptReader reader;
  QString script;
  for (const ShellScriptPart& part : parts) {
    if (part.file) {
      if (!reader.placeFile(file)) return std::nullopt;
      script += shellQuoted(file);
    } else {
      if (!reader.read(part.text)) return std::nullopt;
      script += part.text;
    }
  }
  // The end of the last command.
  if (!reader.read(QStringLiteral("\n"))) return std::nullopt;
  return script;
}

}  // namespace SysOperations
