/*
 * Numbers the points where a crash can fall and kills the process at a chosen one. SQLite's file
 * events, passed on by the shim, and the archive code's named steps arrive through two callbacks
 * and meet in one function, which counts them and labels each with the last step passed. Hooks go
 * in first; nothing counts until arming sets the target.
 */
#include "testsupport/crash_boundaries.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "database/step_hook.h"
#include "testsupport/file_change_shim.h"

namespace crashstops {
namespace {

std::atomic<long> passed{0};
std::atomic<bool> armed{false};
long stopAt = 0;
bool listing = false;
std::mutex phaseLock;
std::string phase = "start";

void boundary(const char* what) {
  // Before arming nothing is counted, but stepPassed still stores its phase, so the first label
  // can name an earlier step.
  if (!armed.load()) return;
  std::string label;
  {
    std::lock_guard<std::mutex> guard(phaseLock);
    label = phase + " / " + what;
  }
  const long n = ++passed;
  if (listing) std::printf("CRASHSTEP %ld %s\n", n, label.c_str());
  if (n == stopAt) {
    std::printf("CRASHKILL %ld %s\n", n, label.c_str());
    // SIGKILL runs no exit handlers, so lines still buffered in stdout would be lost without this
    // flush.
    std::fflush(stdout);
    ::kill(::getpid(), SIGKILL);
  }
}

void stepPassed(const char* step) {
  {
    std::lock_guard<std::mutex> guard(phaseLock);
    phase = step;
  }
  boundary("passed");
}

void onFileChange(testsupport::ShimEvent event, testsupport::ShimFileRole role, const char* name) {
  using testsupport::ShimEvent;
  using testsupport::ShimFileRole;
  switch (event) {
    case ShimEvent::FirstWriteSinceSync:
      // This event comes after the write, so a kill here finds the page already handed to the
      // file.
      if (role == ShimFileRole::Database) boundary("first database page written");
      break;
    case ShimEvent::Truncate:
      if (role != ShimFileRole::Other)
        boundary(role == ShimFileRole::Journal ? "truncate journal" : "truncate database");
      break;
    case ShimEvent::Sync:
      if (role != ShimFileRole::Other)
        boundary(role == ShimFileRole::Journal ? "sync journal" : "sync database");
      break;
    case ShimEvent::Delete: {
      const std::size_t length = name ? std::strlen(name) : 0;
      // Deletes carry the role Other, so the journal is known by its ending: "a.db-journal" has 12
      // characters and is compared from index 4.
      if (length > 8 && std::strcmp(name + length - 8, "-journal") == 0) boundary("delete journal");
      break;
    }
    case ShimEvent::Write:
      break;
  }
}

}  // namespace

void Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  testsupport::InstallFileChangeShim("crashstops", onFileChange);
  archive::SetStepHook(stepPassed);
}

void Arm(long killAt, bool list) {
  stopAt = killAt;
  listing = list;
  passed.store(0);
  // Set last, so a thread that sees the flag also sees the target and the listing choice.
  armed.store(true);
}

long Passed() { return passed.load(); }

void AskChild(QProcessEnvironment& environment, long killAt) {
  if (killAt > 0) {
    environment.insert("SORTAVO_KILL_AT", QString::number(killAt));
  } else {
    environment.insert("SORTAVO_LIST_STOPS", "1");
  }
}

void ArmAsAsked() {
  Arm(qEnvironmentVariable("SORTAVO_KILL_AT").toLong(), qEnvironmentVariableIsSet("SORTAVO_LIST_STOPS"));
}

}  // namespace crashstops
