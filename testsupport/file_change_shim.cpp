/*
 * Puts a layer between SQLite and its default file system that reports changes to one sink.
 * Opening a file builds a wrapper with the real handle behind it and picks a method table to
 * match; later calls on the file go through that table to the real methods, with writes,
 * truncations and syncs reported on the way. Deletes are reported from the file system's own
 * entry. The sink runs inside SQLite's call, so it can hold or end the process at that point.
 */
#include "testsupport/file_change_shim.h"

#include <sqlite3.h>

namespace testsupport {
namespace {

ShimSink g_sink = nullptr;
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_shim;

// A file of the layer: the real file's handle follows it.
struct ShimFile {
  // Must stay the first member: SQLite knows the file only as a sqlite3_file pointer, and shim()
  // casts that pointer back.
  sqlite3_file base;
  sqlite3_file* real;
  ShimFileRole role;
  bool written;  // written since its last sync
};

ShimFile* shim(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f); }
sqlite3_file* real(sqlite3_file* f) { return shim(f)->real; }
void tell(ShimEvent event, ShimFileRole role, const char* name = nullptr) {
  g_sink(event, role, name);
}

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  ShimFile* s = shim(f);
  tell(ShimEvent::Write, s->role);
  const int rc = real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
  // The flag limits the second event to one per file between syncs: three writes, a sync and a
  // write give four Write events but two of these. It is set whatever the real write returned.
  if (!s->written) {
    s->written = true;
    tell(ShimEvent::FirstWriteSinceSync, s->role);
  }
  return rc;
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  tell(ShimEvent::Truncate, shim(f)->role);
  return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
  ShimFile* s = shim(f);
  tell(ShimEvent::Sync, s->role);
  const int rc = real(f)->pMethods->xSync(real(f), flags);
  // Cleared even when the real sync fails, so the next write counts as a first one again.
  s->written = false;
  return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int xUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
  return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
  return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) {
  return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
  return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
// Memory-mapped pages are written through xWrite as well; mapping is left
// to the real file.
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

// One table per version of the real file's methods, so that SQLite never
// calls through a method the real file lacks.
sqlite3_io_methods methods(int version) {
  sqlite3_io_methods m{};
  m.iVersion = version;
  m.xClose = xClose;
  m.xRead = xRead;
  m.xWrite = xWrite;
  m.xTruncate = xTruncate;
  m.xSync = xSync;
  m.xFileSize = xFileSize;
  m.xLock = xLock;
  m.xUnlock = xUnlock;
  m.xCheckReservedLock = xCheckReservedLock;
  m.xFileControl = xFileControl;
  m.xSectorSize = xSectorSize;
  m.xDeviceCharacteristics = xDeviceCharacteristics;
  if (version >= 2) {
    m.xShmMap = xShmMap;
    m.xShmLock = xShmLock;
    m.xShmBarrier = xShmBarrier;
    m.xShmUnmap = xShmUnmap;
  }
  if (version >= 3) {
    m.xFetch = xFetch;
    m.xUnfetch = xUnfetch;
  }
  return m;
}
const sqlite3_io_methods g_methods[3] = {methods(1), methods(2), methods(3)};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  ShimFile* s = shim(file);
  s->base.pMethods = nullptr;
  // SQLite allocates szOsFile bytes for a file, which the installer sets to the size of both
  // handles, so the real one fits right behind this struct.
  s->real = reinterpret_cast<sqlite3_file*>(s + 1);
  s->real->pMethods = nullptr;
  s->role = (flags & SQLITE_OPEN_MAIN_DB)        ? ShimFileRole::Database
            : (flags & SQLITE_OPEN_MAIN_JOURNAL) ? ShimFileRole::Journal
                                                 : ShimFileRole::Other;
  s->written = false;
  const int rc = g_real->xOpen(g_real, name, s->real, flags, outFlags);
  // SQLite calls xClose whenever pMethods is set, even after a failed open, so the wrapper gets
  // methods only if the real file did.
  if (s->real->pMethods) {
    const int version = s->real->pMethods->iVersion;
    // Clamps the version to 1 to 3 and turns it into an index: version 2 takes g_methods[1], and a
    // later version is treated as 3.
    s->base.pMethods = &g_methods[(version < 1 ? 1 : version > 3 ? 3 : version) - 1];
  }
  return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  tell(ShimEvent::Delete, ShimFileRole::Other, name);
  return g_real->xDelete(g_real, name, syncDir);
}

}  // namespace

void InstallFileChangeShim(const char* vfsName, ShimSink sink) {
  // A set g_real marks the layer as installed. Without this return a second call would find the
  // layer itself as the default and forward to itself without end. The first caller's sink stays
  // in force.
  if (g_real) return;
  g_sink = sink;
  g_real = sqlite3_vfs_find(nullptr);
  // Everything but opening and deleting stays the real file system's own
  // (with its own data), so paths, locks and time behave as without it.
  g_shim = *g_real;
  g_shim.pNext = nullptr;
  g_shim.szOsFile = int(sizeof(ShimFile)) + g_real->szOsFile;
  // SQLite keeps this pointer and does not copy the text, so the name must outlive the
  // registration, as a string literal does.
  g_shim.zName = vfsName;
  g_shim.xOpen = xOpen;
  g_shim.xDelete = xDelete;
  sqlite3_vfs_register(&g_shim, 1);
}

}  // namespace testsupport
