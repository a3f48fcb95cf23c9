#pragma once
// The command server's current folder, which the advanced search takes in
// command mode. User-interface thread only.

#include <cstdint>

// The folder of the last folder command; 0 until a command sets it.
extern std::int32_t g_lEcfFolderId;
