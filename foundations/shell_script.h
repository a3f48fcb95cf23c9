#pragma once
// A file's path put into a POSIX shell's script (sh -c "cat %f") as one
// single-quoted word, and only where a shell reads such a word once, as data.

#include <QString>

#include <optional>
#include <vector>

namespace SysOperations {

// Whether every character of `text` means nothing to any of the shells
// outside quotes: ASCII letters, digits and _ - . / , : = + @ % ~.
bool IsPlainShellText(const QString& text);

struct ShellScriptPart {
  QString text;
  bool file = false;  // the file's place, `text` unused
};

// The script of `parts`, each file place holding `file` as one single-quoted
// word (a quote in it as '\''), when sh, dash, bash, zsh and ksh alike read
// each such word once, as data: an argument of a command that does not read it again, a redirection's file,
// or a command's name holding a "/". Decided by what the whole script is
// made of (what follows the path could read it again, through $_ or a
// variable), and only where all of it is among what is known to be harmless:
// words of plain characters, closed quotes, $NAME, redirections, ; & | && ||
// and newlines; no command named by an expansion or one that reads its
// operands again (eval, alias, let, read, printf, test, ...), and no argument
// that the command's own command line makes code (bash -c, python -c), also
// none that may hold the path through an expansion. Nothing for anything
// else: arithmetic, substitutions, $'...', here-documents, braces,
// subscripts, comments, an assignment's value.
std::optional<QString> ShellScriptWithFile(const std::vector<ShellScriptPart>& parts,
                                           const QString& file);

}  // namespace SysOperations
