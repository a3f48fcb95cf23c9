#pragma once
// For a test whose program writes into its program folder (the region
// templates, the log): the test's body runs in a child of this test program
// started from a program folder of its own, so that neither a second copy of
// the test program nor another test sees or changes what it writes there.
//
//   TEST(Suite, Name) {
//     if (!testsupport::inProgramFolderOfItsOwn()) return;  // ran in a child
//     ... the test as before ...
//   }

#include <QString>
#include <QStringList>

namespace testsupport {

// True in the child started for the current test, whose program folder is a
// new scratch folder: this test program copied (a program finds its folder
// from its own path), every other entry of the build's program folder linked
// except `leaveOut`, which the child makes its own when it needs one.
// Anywhere else it runs the current test in such a child, makes the child's
// failure the current test's (with the child's output) and returns false:
// the caller returns at once.
bool inProgramFolderOfItsOwn(const QStringList& leaveOut = {QStringLiteral("Templates")},
                             int timeoutMs = 90000);

}  // namespace testsupport
