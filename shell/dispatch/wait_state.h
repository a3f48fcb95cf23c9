#pragma once
// The wait state of command mode: a client's "ECF_CMD_WAITFORRESONSE"
// request waits for the user's answer through the two answer buttons.
// User-interface thread only.

// True while such a request waits; False at start.
extern bool g_bEcfWaitState;
