#pragma once
// A file's path put into a POSIX shell's script (sh -c "cat %f") as one
// single-quoted word, and where in a script a shell reads such a word once,
// as data.

#include <QString>

namespace SysOperations {

// `text` as one shell word: in single quotes, a quote in it as '\''.
QString ShellQuoted(const QString& text);

// Whether every character of `text` means nothing to any of the shells
// outside quotes: ASCII letters, digits and _ - . / , : = + @ % ~.
bool IsPlainShellText(const QString& text);

// Whether ShellQuoted(`data`) put right after `before`, the script's text so
// far, is read by sh, dash, bash, zsh and ksh alike once, as data: an
// argument of a command that does not read it again, a redirection's file,
// or a command's name holding a "/". Decided by what `before` is made of,
// and only where all of it is among what is known to be harmless: words of
// plain characters, closed quotes, $NAME, redirections, ; & | && || and
// newlines; no command named by an expansion or one that reads its operands
// again (eval, alias, let, read, printf, test, ...), and no argument that
// the command's own command line makes code (bash -c, python -c). Anything
// else counts as unsafe: arithmetic, substitutions, $'...', here-documents,
// braces, subscripts, comments, an assignment's value.
bool ShellReadsWordAsData(const QString& before, const QString& data);

}  // namespace SysOperations
