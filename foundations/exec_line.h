#pragma once
// A desktop entry's Exec line as the argument vector of a program started
// without a shell, the file's path put in.

#include <QString>
#include <QStringList>
#include <optional>

namespace SysOperations {

// Splits an Exec value (its escapes already undone) into arguments by the
// shell's rules (single and double quotes, backslashes) and expands the
// field codes of all but the program, as the desktop's launchers do: %f %F
// %u %U become `file`, %% becomes "%", other codes are dropped (an argument
// of them alone goes); without any file code the file is appended.
//
// The file goes in as it is, also from inside double quotes ("%f",
// "--file=%f"), where the words around it are plain text. Where a POSIX
// shell reads it as part of a script (the argument after sh -c, bash -c, also
// behind env or another program that runs the rest of its arguments, and
// wherever it joins that argument, inside or outside the line's quotes), it
// goes in as one single-quoted word, and only where the shell reads that word
// once, as data (see ShellScriptWithFile).
//
// Nothing for a line over 64 KiB, an unbalanced quote, an empty line, a file
// code inside single quotes, one in a script where the shell would not
// plainly read it as data (sh -c "echo $((%f))"; see ShellScriptWithFile),
// one in a shell's or env's options or in an option's value of another
// interpreter (fish -c %f, python3 -c %f), or one in an argument whose other
// text could be a command line (xterm -e "less %f").
std::optional<QStringList> ExpandExecLine(const QString& exec, const QString& file);

}  // namespace SysOperations
