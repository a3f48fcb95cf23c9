#include "foundations/command_roles.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>

namespace SysOperations {
namespace {

using Roles = std::vector<WordRole>;

void mark(Roles& roles, const std::vector<CommandWord>& words, size_t k, WordRole role) {
  if (k < words.size() && words[k].holdsFile) roles[k] = std::max(roles[k], role);
}

// Where the options cannot be followed, no later word can be placed.
size_t refuseFrom(Roles& roles, const std::vector<CommandWord>& words, size_t from) {
  for (size_t k = from; k < words.size(); ++k) mark(roles, words, k, WordRole::Refused);
  return words.size();
}

bool isOption(const QString& text) {
  return text.size() > 1 && (text.startsWith('-') || text.startsWith('+'));
}

// sh, bash, dash, zsh, ksh, mksh: options, then with -c the script and its
// $0, $1, ..., without it a script file and its arguments. Only options the
// shells share that change nothing about how a script's words are read;
// not -i, whose start-up files bring aliases no one here knows, nor -H, nor
// bash's -O. Returns where the options end.
size_t posixShellRoles(const std::vector<CommandWord>& words, size_t start, Roles& roles) {
  static const QStringList longFlags = {"--login",     "--noprofile",  "--norc",   "--posix",
                                        "--noediting", "--restricted", "--verbose"};
  static const QStringList longWithValue = {"--rcfile", "--init-file"};
  static const QStringList optionNames = {"errexit", "nounset", "pipefail", "noglob", "noclobber",
                                          "noexec",  "xtrace",  "verbose",  "posix",  "allexport"};
  constexpr QStringView letters = u"abefhklmnprstuvxBCEP";
  bool command = false;
  size_t j = start + 1;
  while (j < words.size()) {
    const CommandWord& w = words[j];
    if (!w.known) return refuseFrom(roles, words, j);
    if (w.text == QLatin1String("-") || w.text == QLatin1String("--")) {
      mark(roles, words, j++, WordRole::Refused);
      break;
    }
    if (!isOption(w.text)) break;
    mark(roles, words, j, WordRole::Refused);  // an option made with the path
    size_t values = 0;
    if (w.text.startsWith(QLatin1String("--"))) {
      if (longWithValue.contains(w.text)) {
        values = 1;
      } else if (!longFlags.contains(w.text)) {
        return refuseFrom(roles, words, j);
      }
    } else {
      for (const QChar c : QStringView(w.text).mid(1)) {
        if (c == 'c') {
          command = true;
        } else if (c == 'o') {
          // -o NAME, each -o taking the next word.
          ++values;
          const size_t v = j + values;
          if (v >= words.size() || !words[v].known || !optionNames.contains(words[v].text)) {
            return refuseFrom(roles, words, j);
          }
        } else if (!letters.contains(c)) {
          return refuseFrom(roles, words, j);
        }
      }
    }
    for (size_t v = 1; v <= values; ++v) mark(roles, words, j + v, WordRole::Refused);
    j += 1 + values;
  }
  if (command) mark(roles, words, j, WordRole::Script);
  return j;
}

// Other shells and script languages (fish -c, python -c, perl -e): an
// option's value may be code, so the path goes only after the first operand
// (the script file, or the first argument after -c CODE) or after "--".
size_t interpreterRoles(const std::vector<CommandWord>& words, size_t start, Roles& roles) {
  bool optionBefore = false;
  for (size_t j = start + 1; j < words.size(); ++j) {
    const CommandWord& w = words[j];
    if (!w.known) return refuseFrom(roles, words, j);
    if (w.text == QLatin1String("--")) {
      mark(roles, words, j, WordRole::Refused);
      return j + 1;
    }
    if (isOption(w.text)) {
      mark(roles, words, j, WordRole::Refused);
      optionBefore = true;
    } else if (optionBefore) {
      mark(roles, words, j, WordRole::Refused);  // the option's value
      optionBefore = false;
    } else {
      return j;
    }
  }
  return words.size();
}

// env [-i0v] [-u NAME] [-C DIR] [--] [NAME=value]... program: the program
// starts its own command. An option not known here (-S splits a string into
// a command) leaves nothing after it placeable.
size_t envRoles(const std::vector<CommandWord>& words, size_t start, Roles& roles) {
  static const QStringList longFlags = {"--ignore-environment", "--null", "--debug"};
  static const QStringList longWithValue = {"--unset", "--chdir"};
  for (size_t j = start + 1; j < words.size(); ++j) {
    const CommandWord& w = words[j];
    if (!w.known) return refuseFrom(roles, words, j);
    if (w.text == QLatin1String("--")) {
      mark(roles, words, j, WordRole::Refused);
      return j + 1;
    }
    if (w.text == QLatin1String("-")) continue;
    if (!w.text.startsWith('-')) return j;
    mark(roles, words, j, WordRole::Refused);
    if (w.text.startsWith(QLatin1String("--"))) {
      if (longWithValue.contains(w.text)) {
        mark(roles, words, ++j, WordRole::Refused);
      } else if (!longFlags.contains(w.text) && !w.text.startsWith(QLatin1String("--unset=")) &&
                 !w.text.startsWith(QLatin1String("--chdir="))) {
        return refuseFrom(roles, words, j);
      }
      continue;
    }
    for (qsizetype i = 1; i < w.text.size(); ++i) {
      const QChar c = w.text[i];
      if (c == 'u' || c == 'C') {
        if (i + 1 == w.text.size()) mark(roles, words, ++j, WordRole::Refused);
        break;
      }
      if (!QStringView(u"i0v").contains(c)) return refuseFrom(roles, words, j);
    }
  }
  return words.size();
}

}  // namespace

ProgramKind KindOfProgram(const QString& word) {
  static const QStringList posixShells = {"sh",   "ash",  "dash", "bash", "rbash",
                                          "ksh",  "rksh", "mksh", "lksh", "pdksh",
                                          "oksh", "zsh",  "yash", "posh", "hush"};
  static const QStringList interpreters = {"fish",   "csh",    "tcsh",  "bsd-csh", "rc",     "es",
                                           "nu",     "elvish", "xonsh", "pwsh",    "python", "pypy",
                                           "perl",   "ruby",   "node",  "nodejs",  "php",    "lua",
                                           "luajit", "tclsh",  "wish"};
  QString name = word.mid(word.lastIndexOf('/') + 1);
  while (!name.isEmpty() && ((name.back() >= '0' && name.back() <= '9') || name.back() == '.')) {
    name.chop(1);
  }
  if (name == QLatin1String("env")) return ProgramKind::Env;
  if (posixShells.contains(name)) return ProgramKind::PosixShell;
  if (interpreters.contains(name)) return ProgramKind::Interpreter;
  return ProgramKind::Plain;
}

std::vector<WordRole> RolesOfWords(const std::vector<CommandWord>& words) {
  Roles roles(words.size(), WordRole::Data);
  // An option or an option's value of a program before is not a program
  // (bash -o sh), and so each word is read as an option at most once.
  size_t optionsEnd = 0;
  for (size_t p = 0; p < words.size(); ++p) {
    if (p < optionsEnd || !words[p].known || words[p].holdsFile) continue;
    switch (KindOfProgram(words[p].text)) {
      case ProgramKind::Plain:
        break;
      case ProgramKind::Env:
        optionsEnd = envRoles(words, p, roles);
        break;
      case ProgramKind::PosixShell:
        optionsEnd = posixShellRoles(words, p, roles);
        break;
      case ProgramKind::Interpreter:
        optionsEnd = interpreterRoles(words, p, roles);
        break;
    }
  }
  return roles;
}

}  // namespace SysOperations
