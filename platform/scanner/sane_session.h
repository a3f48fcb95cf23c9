#pragma once
// The process's one SANE session, counted. Every user (the imaging control's
// scanning, the source wrapper libtrovtwn.so) holds a Session while it talks
// to SANE; the first opens SANE, the last closes it, so one user closing its
// session never closes a device another user still holds. Any thread; the
// count is guarded, SANE itself is called by one user at a time.

#include <QString>

namespace scanner {

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // False when SANE could not be started (no SANE on this system).
  bool ok() const { return ok_; }

  // How many sessions are open in this process (0: SANE is closed).
  static int openCount();
  // SANE's version as "major.minor.build"; empty while SANE cannot start.
  static QString versionText();

 private:
  bool ok_ = false;
};

}  // namespace scanner
