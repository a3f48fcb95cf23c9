#pragma once
// The server's engine: the channel's callback only counts commands or notes
// a connect request, starts DesyncTimer and posts one tick to the event
// loop, so that a free program takes the command at once; the 50 ms ticks
// poll for the end of a busy spell. A tick grants a waiting connection or,
// when the program is free, runs one queued command and reports its result.

#include <QObject>
#include <QTimer>
#include <cstdint>

#include "commandserver/ecf_results.h"

namespace ECF {

class CommandServer : public QObject {
  Q_OBJECT
 public:
  CommandServer();

  // The channel's callback: reason 1 a command arrived, 0 a client asks to
  // connect; other reasons are ignored.
  void Callback(std::int32_t reason);
  // Grant first, else one command when CanProcess. The timer keeps running
  // while a connect request or commands wait.
  void DesyncTimer_Timer();
  QTimer& Timer() { return DesyncTimer; }

 private:
  // One tick through the event loop as soon as it is free, besides the
  // timer's; at most one is waiting at a time.
  void PostTick();
  // A tick that lets no exception into the event loop.
  void Tick() noexcept;

  QTimer DesyncTimer;
  bool m_bTickPosted = false;
};

// The one server of the process, made on first use; it goes with the
// application object.
CommandServer& Server();

// Hides frmAbout; true when no command runs, the program is not busy and no
// modal window is up.
bool CanProcess();

// Takes the next command, runs it and, unless it answered for itself,
// logs its failure, shows the box when error boxes are on and answers
// "<ERR>" + result. True when the command returned 0.
bool ProcessQueuedCommand();

}  // namespace ECF
