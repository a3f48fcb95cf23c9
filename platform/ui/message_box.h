#pragma once
// The one way the programs show a message box: a real modal QMessageBox, so
// tests can answer it like a user and command mode can leave boxes out where
// that is asked for.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace ui {

// The application's title, which a box given no title of its own shows: the
// title last set, or before any the program file's name. An empty text
// clears it.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Shows a modal box and returns the button the user chose. An empty title
// shows the application's title. Runs on the user-interface thread.
QMessageBox::StandardButton MsgBox(const QString& text, QMessageBox::Icon icon,
                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                   const QString& title = QString(),
                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                   QWidget* parent = nullptr);

}  // namespace ui
