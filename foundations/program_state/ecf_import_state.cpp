/*
 * Defines the id an import leaves for its reply.
 */
#include "foundations/program_state/ecf_import_state.h"

qint32 g_lEcfFirstImportedId = 0;
