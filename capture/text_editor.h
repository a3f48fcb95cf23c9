#pragma once
// Shows a text file in the user's text editor: the desktop's default
// application for plain text, started with an argument vector and not
// waited for, whatever the file's own name suggests. Without one the file
// goes to the desktop's opener (warning 972 when that cannot start).

#include <QString>

namespace capture {

void OpenInTextEditor(const QString& file);

}  // namespace capture
