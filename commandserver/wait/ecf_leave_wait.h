#pragma once
// The answer to a client's pending "ECF_CMD_WAITFORRESONSE" request.

namespace ECF {

// Logs "ECF: Leaving waitstate" in the external-command colour and sends
// the pending request its reply "<NUM>" + answer (1 and 2: the answer
// buttons, 3: the user tried to close the main window) through the channel
// library, bound by name. A channel that is not there sends nothing.
void LeaveWaitState(int answer);

}  // namespace ECF
