#pragma once
// The answer to a client's pending "ECF_CMD_WAITFORRESONSE" request.

namespace ECF {

// Notes the client that sent the command being run as the one whose
// question is pending: the answer goes to it, whatever other clients sent
// meanwhile. Called by the request itself; a later request takes over.
void NoteWaitingClient();

// Logs "ECF: Leaving waitstate" in the external-command colour and sends
// the pending request its reply "<NUM>" + answer (1 and 2: the answer
// buttons, 3: the user tried to close the main window) through the channel
// library, bound by name, to the client noted for it. A channel that is
// not there sends nothing.
void LeaveWaitState(int answer);

}  // namespace ECF
