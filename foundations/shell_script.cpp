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

// Builtins and keywords of the shells that read an operand again: as code
// (eval, trap, source), as a variable's name, whose subscript is arithmetic
// (read, printf -v, declare), as arithmetic (let, ksh's test, shift and
// exit), or that change how later words are read (alias, set, shopt), or run
// the next word as one of these (command, builtin, noglob).
const QStringList& rereadingCommands() {
  static const QStringList names = {
      ".",        "source",   "eval",     "alias",     "unalias",  "trap",      "let",
      "declare",  "typeset",  "local",    "export",    "readonly", "integer",   "float",
      "private",  "unset",    "read",     "mapfile",   "readarray", "printf",   "print",
      "getopts",  "test",     "wait",     "fc",        "command",  "builtin",   "enable",
      "shopt",    "set",      "setopt",   "unsetopt",  "emulate",  "autoload",  "zmodload",
      "functions", "hash",    "bind",     "complete",  "compgen",  "sched",     "repeat",
      "vared",    "zstyle",   "zle",      "noglob",    "nocorrect", "coproc",   "exit",
      "return",   "shift",    "break",    "continue",  "ulimit",   "kill",      "select"};
  return names;
}

// Reserved words and commands after which the next word is again a command's
// name.
const QStringList& commandPrefixes() {
  static const QStringList names = {"if", "then", "else", "elif", "do", "while", "until", "time", "exec"};
  return names;
}

struct Word {
  QString text;             // quotes removed
  bool started = false;     // also an empty one, from quotes alone
  bool quoted = false;      // holds quotes or escapes
  bool expanded = false;    // holds a parameter expansion
  bool plain = true;        // only word characters
  bool assignment = false;  // begins NAME=, unquoted
};

// Reads a script's text up to where a word is to go, word by word, and keeps
// what decides about that place: whether a command's name comes next, and
// the words of the current command.
class ScriptReader {
 public:
  // False where the text holds anything not known to be harmless.
  bool read(const QString& text);

  bool commandPosition = true;
  bool redirection = false;  // the next word is a redirection's file
  Word word;                 // the word the text ends in
  std::vector<CommandWord> command;

 private:
  void add(QChar c, bool quoted);
  bool endWord();
  bool endCommand();
  bool readDollar(const QString& text, qsizetype& i);
  bool readDoubleQuoted(const QString& text, qsizetype& i);
};

void ScriptReader::add(QChar c, bool quoted) {
  if (c == '=' && !quoted && !word.quoted && !word.expanded && !word.text.isEmpty() &&
      !isAsciiDigit(word.text[0]) && std::all_of(word.text.begin(), word.text.end(), isNameChar)) {
    word.assignment = true;
  }
  word.text += c;
  word.started = true;
  word.quoted = word.quoted || quoted;
  word.plain = word.plain && isWordChar(c);
}

bool ScriptReader::endWord() {
  if (!word.started) return true;
  const Word w = std::exchange(word, Word());
  if (redirection) {
    redirection = false;
    return true;
  }
  if (!commandPosition) {
    command.push_back({w.text, !w.expanded, false});
    return true;
  }
  if (w.assignment) return true;
  if (!w.quoted && !w.expanded && (commandPrefixes().contains(w.text) || w.text.startsWith('-'))) {
    return true;  // exec's and time's options too
  }
  // A command named by an expansion could be any of them.
  if (w.expanded || rereadingCommands().contains(w.text)) return false;
  commandPosition = false;
  command = {{w.text, true, false}};
  return true;
}

bool ScriptReader::endCommand() {
  if (!endWord() || redirection) return false;
  commandPosition = true;
  command.clear();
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
  word.started = true;
  word.expanded = true;
  word.plain = false;
  return true;
}

// From just after the opening quote to just after the closing one.
bool ScriptReader::readDoubleQuoted(const QString& text, qsizetype& i) {
  word.started = true;
  word.quoted = true;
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
      word.started = true;
      word.quoted = true;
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
      if (word.started && !word.quoted && !word.expanded &&
          std::all_of(word.text.begin(), word.text.end(), isAsciiDigit)) {
        word = Word();
      } else if (!endWord()) {
        return false;
      }
      if (redirection) return false;  // also << and <<<, here-documents
      // < <& <> > >> >& >|
      if (c == '<' ? (next == '&' || next == '>') : (next == '>' || next == '&' || next == '|')) ++i;
      ++i;
      redirection = true;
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

bool IsPlainShellText(const QString& text) { return std::all_of(text.begin(), text.end(), isWordChar); }

QString ShellQuoted(const QString& text) {
  return '\'' + QString(text).replace('\'', QStringLiteral("'\\''")) + '\'';
}

bool ShellReadsWordAsData(const QString& before, const QString& data) {
  ScriptReader reader;
  if (!reader.read(before)) return false;
  if (reader.redirection) return true;
  const Word& glued = reader.word;
  if (reader.commandPosition) {
    // The word names the command to run: with a "/" in it, a file, never a
    // builtin, function or alias. An assignment's value may be arithmetic
    // (ksh's and zsh's integer variables).
    return !glued.expanded && !glued.assignment && (glued.text + data).contains('/');
  }
  // An argument: the same as one of a desktop entry's own.
  if (glued.expanded || !glued.plain) return false;
  std::vector<CommandWord> words = reader.command;
  words.push_back({glued.text + data, true, true});
  return RolesOfWords(words).back() == WordRole::Data;
}

}  // namespace SysOperations
