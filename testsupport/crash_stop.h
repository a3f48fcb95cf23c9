#pragma once
// For the children of the crash tests: places where a child stops and waits
// to be killed, chosen by number so that a seeded run repeats. The child
// announces the stop with the line "STOPPED" on its standard output; the
// test waits for that line (with a generous limit) and kills it there.
//
// stopAtFileChange counts every change SQLite makes to a file of this
// process (a write, a truncation, a journal deleted); stopped at the nth, a
// kill lands between two writes of a transaction, at a place a timer could
// only hit by chance.

namespace testsupport {

// Prints "STOPPED" and waits for the kill; never returns.
[[noreturn]] void stopHere();

// Installs the counting in front of SQLite's default file system (once, before
// the first database is opened): stops at the nth change, n >= 1; with 0 it
// only counts.
void stopAtFileChange(long long n);

// The changes counted so far.
long long fileChanges();

}  // namespace testsupport
