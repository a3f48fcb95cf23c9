#pragma once
// Values of the external command server that other subsystems set.
// User-interface thread only.

#include <QtGlobal>

// The id of the first document stored during an external import; the
// import command sets it to 0 before the import and replies with it.
extern qint32 g_lEcfFirstImportedId;
