#pragma once
// The one way the programs show a message box: a real modal QMessageBox, so
// tests can answer it like a user and command mode can leave boxes out where
// that is asked for.

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// The application's title, which a box given no title of its own shows: the
// title last set, or before any the program file's name. An empty text
// clears it.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Shows a modal box and returns the button the user chose. An empty title
// shows the application's title. Runs on the user-interface thread.
// While unattended boxes are on, no box is shown: the default answer is
// returned at once and reported.
QMessageBox::StandardButton MsgBox(const QString& text, QMessageBox::Icon icon,
                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                   const QString& title = QString(),
                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                   QWidget* parent = nullptr);

// Boxes nobody can answer (a program without a window): each box is first
// offered to `report` with the answer it would take without a user; when
// the report returns true the box is not shown and that answer counts. An
// empty function shows every box.
using UnattendedReport = std::function<bool(const QString& text, QMessageBox::StandardButton answer)>;
void SetUnattendedBoxes(UnattendedReport report);
// Offers a box to the unattended report, as MsgBox does; also for the
// program's own question dialogs. True: nobody can answer, so `answer` (the
// box's default) counts and the box is not shown.
bool AnsweredUnattended(const QString& text, QMessageBox::StandardButton answer);

// A program that is ending (a termination signal) asks nothing more: while
// refused, a box is not shown and RefusedAnswer counts; a box already up
// that is cancelled also answers RefusedAnswer.
void RefuseBoxes(bool refuse);
bool BoxesRefused();

// The cancelling answer of a box: the first of Cancel, No, Abort, Ignore,
// Close it has, else its default answer.
QMessageBox::StandardButton RefusedAnswer(QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton);

// The answer a box gives without a user: its default button, else the
// first of OK, Yes, Retry, Ignore, No, Cancel, Abort it has, else OK.
QMessageBox::StandardButton DefaultAnswer(QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton);

}  // namespace ui
