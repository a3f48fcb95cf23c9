#pragma once
// The main window's caption: product, version, the command-mode and
// recognition tags and the open main database. The same text without the
// database part is the application title; the program publishes it as the
// title of its message-layer window, by which a second start finds it.

#include <QString>

class QWidget;

namespace shell {

// "[ECF] " and "[OCR] " as the flags say (the reader: "[VIEWER] " and
// "[VIEWER] [ECF] ").
QString CaptionTags(bool ecfMode, bool ocrInitialised);

// Text `templateText` filled with the version and the tags, every "0.0"
// then shortened to "0" left to right.
QString VersionCaption(const QString& templateText, int major, int minor, int revision,
                       const QString& tags);

// The caption with the open database's name (file name without its last
// four characters) appended as "  -  [name]"; unchanged when the path has
// four characters or fewer.
QString CaptionWithDatabase(const QString& caption, const QString& openDatabase);

// frmMain.SetCaption: the caption of `mainWindow` and the application title
// from the program-wide state; in command mode also g_bEcfDatabaseLoaded.
void SetCaption(QWidget* mainWindow);

// The application title, as the caption last set it.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

}  // namespace shell
