#pragma once
// The start of command mode: the command channel library (trovecfc.dll,
// loaded by name) gets its trace file and begins listening for a client.

#include <QString>
#include <cstdint>

#include "commandlib/trovecfc.h"

// A client may close the main window (ECF_CMD_ALLOWUSERCLOSE); True from the
// start of command mode.
extern bool g_bEcfAllowUserClose;

namespace ECF {

// The channel's trace file: "ecf.log" in the temporary folder.
QString LogFilePath();

// Begins the trace file afresh (StartTraceFile: another user's file under
// its name is left alone and the trace is off), hands its path to the
// channel while the trace is on and listens with ServerNotification; then
// clears the state of command mode (search description, scanner settings,
// error boxes off, the id lists). Every failure is passed over. True when
// the channel listens. Without the library a red line says so.
bool StartServer();

// The routine the channel calls for each event from a client. It only
// records the event and starts the timer; the timer runs the commands.
std::int32_t ServerNotification(std::int32_t reason);

// The channel's exports the server calls; null where the library is not
// loaded (before StartServer or without the library).
struct ChannelExports {
  trovecfc::PFN_ECFGrantRequest grant = nullptr;
  trovecfc::PFN_ECFDequeue dequeue = nullptr;
  trovecfc::PFN_ECFGetCommandId commandId = nullptr;
  trovecfc::PFN_ECFGetCommandArg arg = nullptr;
  trovecfc::PFN_ECFReply reply = nullptr;
  trovecfc::PFN_ECFDisconnect disconnect = nullptr;
};
const ChannelExports& Channel();

}  // namespace ECF
