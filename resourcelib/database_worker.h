#pragma once
// Compaction and repair of one database file at a time on a worker thread.
// The caller polls ThreadState() until it leaves -1.

#include <string>

namespace trov5wui {

// -1 from the start of an operation until its result is known, then 0 or
// the database layer's error number; 0 in a freshly loaded library.
int ThreadState();

// Compacts source into destination with the connect text (";PWD=...") as
// given. The log gets "Compact: Executing thread <id>" before this returns
// and "Compact: Done executing thread return value = <state>" before the
// state is published, so a caller that saw the state may switch the log off
// at once. A thread that cannot start gives 3035 and a log line.
void StartCompact(std::string source, std::string destination, std::string connect);

// Repairs path in place; the same lines with "Repair:". Needs no password.
void StartRepair(std::string path);

}  // namespace trov5wui
