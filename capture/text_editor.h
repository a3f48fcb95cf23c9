#pragma once
// Shows a text file in the user's text editor: the desktop's default
// application for plain text, started with an argument vector and not
// waited for, whatever the file's own name suggests. Without one (or when
// it cannot start) the file's path is logged and warning 972 shown.

#include <QString>

namespace capture {

void OpenInTextEditor(const QString& file);

}  // namespace capture
