#pragma once
// For the crash tests' children: a layer in front of SQLite's default file
// system that passes everything on to the real one and tells a sink of each
// change it is about to make (or, for the first write after a sync, has
// just made). The crash stops built on it decide what counts and where a
// child stops.

namespace testsupport {

enum class ShimFileRole { Database, Journal, Other };

enum class ShimEvent {
  Write,                // before any write
  FirstWriteSinceSync,  // after the first write of a file since its last sync
  Truncate,             // before a truncation
  Sync,                 // before a sync
  Delete,               // before a file is deleted (the role is Other)
};

// `name` is the file's path for Delete, else null.
using ShimSink = void (*)(ShimEvent event, ShimFileRole role, const char* name);

// Registers the layer as the default file system under `vfsName` and sends
// its events to `sink`; once per process (a later call changes nothing),
// before the first database is opened.
void InstallFileChangeShim(const char* vfsName, ShimSink sink);

}  // namespace testsupport
