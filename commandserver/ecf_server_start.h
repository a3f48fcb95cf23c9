#pragma once
// The start of command mode: the command channel library (trovecfc.dll,
// loaded by name) gets its trace file and begins listening for a client.

#include <QString>
#include <cstdint>

// A client may close the main window (ECF_CMD_ALLOWUSERCLOSE); True from the
// start of command mode.
extern bool g_bEcfAllowUserClose;

namespace ECF {

// The channel's trace file: "ecf.log" in the temporary folder.
QString LogFilePath();

// Deletes the old trace file, hands its path to the channel and listens
// with ServerNotification; then clears the state of command mode. Every
// failure is passed over. True when the channel listens.
bool StartServer();

// The routine the channel calls for each event from a client. It only
// records the event; the command server runs the queued commands.
std::int32_t ServerNotification(std::int32_t reason);

}  // namespace ECF
