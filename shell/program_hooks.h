#pragma once
// Fills the start-up's hooks with the operations this build has, and sets
// the component lookup of the start-up's component check.

#include <QString>

namespace shell {

void InstallProgramHooks();

// Opening the configured archive until the database session's own
// initialisation joins the program: opens `path` as the main database,
// loads the folder tree, sets the caption and stores `path` as the
// configured database. False (with a log line and an error box) when the
// archive does not open.
bool InterimDBInitialise(const QString& path);
// The check before opening, until the session's own check joins: true when
// the archive file is there. Nothing is converted.
bool InterimDBCheckVersion(const QString& path, bool checkSubDatabases);

}  // namespace shell
