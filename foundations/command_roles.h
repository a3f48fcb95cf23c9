#pragma once
// What the words of a command line are to the programs that read them, as far
// as a file's path put into one of them is concerned: data, a shell's script
// (sh -c "cat %f"), or something that may read the path as code.
//
// Programs are known by the base name of the word that names them, less a
// trailing version ("python3.11", "ksh93"). Every word naming a shell, an
// interpreter or env starts a command of its own for the words after it, as
// it does after a program that runs the rest of its arguments (nohup, a
// terminal's -e, busybox), unless it is an option or an option's value of
// one before it (bash -o sh); a path is data only where all of them agree.

#include <QString>

#include <vector>

namespace SysOperations {

enum class ProgramKind {
  Plain,        // reads its arguments as data, as far as is known
  Env,          // options and NAME=value assignments, then a program
  PosixShell,   // sh, bash, dash, zsh, ksh, ...: the argument after -c is code
  Interpreter,  // other shells and script languages: an option's value may be code
};
ProgramKind KindOfProgram(const QString& word);

struct CommandWord {
  QString text;            // as the program receives it, the path put in as it is
  bool known = true;       // false: a shell expansion, its text unknown
  bool holdsFile = false;  // also: may hold it (an expansion after the path)
};

// Ordered by caution: where two readings differ, the later one counts.
enum class WordRole {
  Data,     // the path as it is
  Script,   // a POSIX shell's script: the path must go in as a quoted word
  Refused,  // no quoting is known to keep the path data there
};

// The role of each word that holds the path (Data for the others). The first
// word is the program.
std::vector<WordRole> RolesOfWords(const std::vector<CommandWord>& words);

}  // namespace SysOperations
