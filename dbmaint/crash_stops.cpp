/*
 * Kills the process at a chosen point of its database work, so that the state a crash leaves
 * behind can be examined. Install puts a VFS in front of SQLite's default one and hooks the
 * archive's steps; both report to boundary, which numbers the points. Arm restarts the count and
 * picks the number that kills, and Passed tells how many points went by, so a run without a kill
 * gives the range for later ones. Install must run before the connections to be watched are
 * opened, because a file that is already open keeps its own methods.
 */
#include "dbmaint/crash_stops.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "database/step_hook.h"

namespace crashstops {
namespace {

std::atomic<long> passed{0};
std::atomic<bool> armed{false};
// Not atomic: Arm writes this and listing before it sets armed, and boundary reads them only after
// it has seen armed. Zero kills nowhere, since the first point is number 1.
long stopAt = 0;
bool listing = false;
std::mutex phaseLock;
std::string phase = "start";

// SIGKILL cannot be caught, so no destructor, exit handler or SQLite rollback runs. Data already
// written survives in the kernel, so this imitates the death of the program and not a power cut.
void boundary(const char* what) {
  if (!armed.load()) return;
  std::string label;
  {
    std::lock_guard<std::mutex> guard(phaseLock);
    label = phase + " / " + what;
  }
  // Keeps the result of the atomic increment, so that two threads cannot both take the same
  // number.
  const long n = ++passed;
  if (listing) std::printf("CRASHSTEP %ld %s\n", n, label.c_str());
  if (n == stopAt) {
    std::printf("CRASHKILL %ld %s\n", n, label.c_str());
    // SIGKILL flushes nothing, so without this the line naming the point could be lost in the
    // buffer.
    std::fflush(stdout);
    ::kill(::getpid(), SIGKILL);
  }
}

// Sets the phase first, so that later file operations are labelled with this step. The lock must
// be released before boundary takes the same mutex, which is not recursive.
void stepPassed(const char* step) {
  {
    std::lock_guard<std::mutex> guard(phaseLock);
    phase = step;
  }
  boundary("passed");
}

enum class Role { Other, Database, Journal };

// Lies at the start of the block SQLite allocates for a file, with the default VFS's own file
// object right behind it. The casts need base to stay the first member.
struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
  Role role;
  bool written;  // a database page written since its last sync
};

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs shimVfs;
sqlite3_io_methods shimMethods;

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }
ShimFile* shim(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f); }

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
// Writes first, so a kill here leaves a page in the file. Ten page writes before one sync make one
// point, not ten.
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  const int rc = real(f)->pMethods->xWrite(real(f), b, n, o);
  ShimFile* s = shim(f);
  if (s->role == Role::Database && !s->written) {
    s->written = true;
    boundary("first database page written");
  }
  return rc;
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (shim(f)->role != Role::Other) boundary(shim(f)->role == Role::Journal ? "truncate journal" : "truncate database");
  return real(f)->pMethods->xTruncate(real(f), size);
}
// The point comes before the real sync, so a kill leaves it undone.
int xSync(sqlite3_file* f, int flags) {
  ShimFile* s = shim(f);
  if (s->role != Role::Other) boundary(s->role == Role::Journal ? "sync journal" : "sync database");
  const int rc = real(f)->pMethods->xSync(real(f), flags);
  if (s->role == Role::Database) s->written = false;
  return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int i, int sz, int w, void volatile** pp) {
  return real(f)->pMethods->xShmMap(real(f), i, sz, w, pp);
}
int xShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** pp) { return real(f)->pMethods->xFetch(real(f), o, n, pp); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  ShimFile* s = shim(f);
  s->real = reinterpret_cast<sqlite3_file*>(s + 1);
  s->role = (flags & SQLITE_OPEN_MAIN_DB) ? Role::Database
            : (flags & SQLITE_OPEN_MAIN_JOURNAL) ? Role::Journal
                                                 : Role::Other;
  s->written = false;
  s->real->pMethods = nullptr;
  const int rc = realVfs->xOpen(realVfs, name, s->real, flags, outFlags);
  // SQLite calls xClose after a failed open if pMethods is set, so this follows what the real open
  // left behind.
  s->base.pMethods = s->real->pMethods ? &shimMethods : nullptr;
  return rc;
}

// In SQLite's delete journal mode, removing the journal is what commits; a kill here falls just
// before that.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  const std::size_t length = name ? std::strlen(name) : 0;
  if (length > 8 && std::strcmp(name + length - 8, "-journal") == 0) boundary("delete journal");
  return realVfs->xDelete(realVfs, name, syncDir);
}

}  // namespace

void Install() {
  // A second pass would find the shim as the default and make it call itself without end.
  if (realVfs) return;
  realVfs = sqlite3_vfs_find(nullptr);
  // The copy keeps the default's other functions and its pAppData, so only open and delete need
  // replacing.
  shimVfs = *realVfs;
  shimVfs.pNext = nullptr;
  shimVfs.zName = "crashstops";
  shimVfs.szOsFile = int(sizeof(ShimFile)) + realVfs->szOsFile;
  shimVfs.xOpen = xOpen;
  shimVfs.xDelete = xDelete;
  shimMethods = sqlite3_io_methods{3,         xClose,    xRead,       xWrite,      xTruncate, xSync,
                                   xFileSize, xLock,     xUnlock,     xCheckReservedLock,
                                   xFileControl, xSectorSize, xDeviceCharacteristics,
                                   xShmMap,   xShmLock,  xShmBarrier, xShmUnmap,   xFetch,    xUnfetch};
  sqlite3_vfs_register(&shimVfs, 1);
  archive::SetStepHook(stepPassed);
}

void Arm(long killAt, bool list) {
  stopAt = killAt;
  listing = list;
  passed.store(0);
  armed.store(true);
}

long Passed() { return passed.load(); }

}  // namespace crashstops
