#pragma once
// The error and warning boxes through which failures are shown to the user:
// real modal message boxes with an OK button. Nothing is logged here; callers
// log on their own. User-interface thread only.

#include <QString>
#include <cstdint>

class QWidget;

namespace User {

// A box with the critical-stop icon. An empty title becomes text 805
// ("Error..."); a code above 0 adds text 801 ("%n%nCode: %i") with the code.
// Returns when the user closes the box.
void ShowError(const QString& text, const QString& title = QString(), std::int32_t code = 0);

// The same box with the exclamation icon.
void ShowWarning(const QString& text, const QString& title = QString(), std::int32_t code = 0);

// Work a dialog was to store was refused because another program holds the
// database past the wait for it: `notDone` (the dialog's own sentence, such
// as "Your changes have not been saved.") and DatabaseInUseText() in one
// box with the exclamation icon and the program's title, over `over` (the
// dialog, which stays open for the user to try again). An empty `notDone`
// leaves the second sentence alone. While a window action runs, its route
// decides (User::WindowTask): the action tells the hold once. So do the
// two boxes above when their code tells the hold (3218): their first
// sentence stands as `notDone`.
void ShowDatabaseInUse(const QString& notDone, QWidget* over = nullptr);
// The box itself, whatever runs.
void ShowDatabaseInUseBox(const QString& notDone, QWidget* over = nullptr);

}  // namespace User
