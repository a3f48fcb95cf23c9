#pragma once
// Flushes to disk (fsync and fdatasync) this process asked for so far.
long syncCalls();
