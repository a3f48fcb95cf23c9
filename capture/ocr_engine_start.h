#pragma once
// Starting the recognition engine once per program run: the library's log
// file and language folder, then InitEngine with the main window. The
// window parts (the search dialog's barcode field, the title's "[OCR] "
// tag) follow the two flags.

#include <QString>
#include <cstdint>

// The library answered and the engine is ready.
extern bool g_bOcrInitialised;
// InitEngine's answer (non-zero: ready).
extern bool g_bOcrAvailable;

namespace capture {

// True when the engine is ready. A library or function that cannot be found
// is logged in red, with the add-on line, and leaves both flags False.
bool initialiseOcrEngine(std::intptr_t mainWindow, const QString& initText = QString());

}  // namespace capture
