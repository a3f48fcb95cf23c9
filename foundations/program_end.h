#pragma once
// Ends the program at once, as after a failure that leaves it unable to go
// on (a missing resource library at start-up). No window gets to close.

[[noreturn]] void EndProgram(int exitCode = 1);
