/*
 * Defines the pair that hands over recognised text, off at start.
 */
#include "foundations/program_state/ecf_acquire_text.h"

bool g_bEcfAcquireText = false;
QString g_sEcfAcquiredText;
