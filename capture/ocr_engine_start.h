#pragma once
// Starting the recognition engine once per program run: the library's log
// file and language folder, then InitEngine with the main window. The
// window parts (the search dialog's barcode field, the title's "[OCR] "
// tag, the recognition commands) follow the two flags.
//
// Loading the engine's languages takes longer than the rest of the start,
// so the program starts it on a worker thread and goes on; the flags, the
// log lines and the captions follow on the interface thread once the
// engine answered. Whatever needs the engine before then waits for it.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

// The library answered and the engine is ready.
extern bool g_bOcrInitialised;
// InitEngine's answer (non-zero: ready).
extern bool g_bOcrAvailable;

namespace capture {

// True when the engine is ready. A library or function that cannot be found
// is logged in red, with the add-on line, and leaves both flags False.
// Waits for the engine's start.
bool initialiseOcrEngine(std::intptr_t mainWindow, const QString& initText = QString());

// Starts the engine on a worker thread and returns at once. When it has
// answered, the flags are set and logged as by initialiseOcrEngine and then
// `ready` runs on the interface thread with the result, unless `context`
// has gone meanwhile. A start under way is not started again.
void startOcrEngine(std::intptr_t mainWindow, QObject* context,
                    std::function<void(bool)> ready, const QString& initText = QString());

// True while a start runs.
bool ocrEngineStarting();

// Waits, under the wait cursor, for a start under way to end and applies
// its answer (flags, log lines, `ready`); at once when none runs. Every
// use of the engine calls it first.
void waitForOcrEngine();

}  // namespace capture
