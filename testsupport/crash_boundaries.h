#pragma once
// For the crash tests' child processes: the boundaries a crash can fall on
// while the tool changes an archive, counted in the order they are passed,
// so that a child can be stopped at exactly one of them with SIGKILL. The
// boundaries are SQLite's own file operations (each sync, the first page a
// transaction writes into a database, the removal of a journal, a
// truncation), seen through the file-change layer (file_change_shim.h),
// and the named steps the tool passes between its file
// operations (archive::PassStep). Each boundary is labelled by the last
// named step and what happens, e.g. "reorganize: destination committed /
// sync journal".

#include <QProcessEnvironment>
#include <QString>

namespace crashstops {

// Installs the VFS and the step hook once per process, before the first
// database opens; nothing is counted yet.
void Install();

// Starts counting from here. With `list` every boundary passed is printed as
// "CRASHSTEP <n> <label>"; at boundary `killAt` (from 1; 0 for none)
// "CRASHKILL <n> <label>" is printed and the process ends at once with
// SIGKILL.
void Arm(long killAt, bool list);

// Boundaries passed so far.
long Passed();

// A test and its child: the parent asks in the child's environment for a
// stop at boundary `killAt`, or with 0 for an undisturbed run that lists
// every boundary; the child arms as asked.
void AskChild(QProcessEnvironment& environment, long killAt);
void ArmAsAsked();

}  // namespace crashstops
