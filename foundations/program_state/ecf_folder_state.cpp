/*
 * Defines the folder id that commands share with the search.
 */
#include "foundations/program_state/ecf_folder_state.h"

std::int32_t g_lEcfFolderId = 0;
