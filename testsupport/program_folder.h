#pragma once
// For the tests and benchmarks that start one of the build's programs: a
// program folder of its own (so the program's log and files land there),
// and the installer's part done as `make run` does it (scripts/run-main.sh):
// the conversion component and the control library registered for the
// current user. A program started without them stops at its first use of
// either, so every starter goes through registerInstalledComponents.
//
// No test framework here: the benchmarks link it too.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

// The libraries the installer registers, in the order it registers them.
QStringList installedComponents();

// Registers each of installedComponents() from the program folder `bin`
// with its sortavo_regsvr, in `environment` (whose XDG_CONFIG_HOME names the
// user's registration store). An empty string when all were registered,
// else what failed.
QString registerInstalledComponents(
    const QString& bin, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Fills `folder` from the program folder `bin`: `program` copied (a program
// finds its folder from its own path, and may be a test program), every
// other file linked; a log left in `bin`, other test programs and `leaveOut`
// stay out. False when the copy failed.
bool fillProgramFolder(const QString& bin, const QString& folder, const QString& program,
                       const QStringList& leaveOut = {});

}  // namespace testsupport
