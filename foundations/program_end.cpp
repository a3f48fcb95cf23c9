/*
 * Ends through std::exit: static objects are destroyed, automatic ones are not.
 */
#include "foundations/program_end.h"

#include <cstdlib>

[[noreturn]] void EndProgram(int exitCode) { std::exit(exitCode); }
