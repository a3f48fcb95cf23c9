#pragma once
// The text-acquisition command's values: while it runs, a recognition run
// hands its text here instead of storing it with the document, and writes no
// recognition state. User-interface thread only.

#include <QString>

// A text-acquisition command is running.
extern bool g_bEcfAcquireText;
// The text recognised for it.
extern QString g_sEcfAcquiredText;
