// Console facilities of the program driver: a non-blocking check for keys
// typed on standard input.
#pragma once

// Returns how many bytes can be read from standard input without blocking;
// 0 when nothing is waiting or the count cannot be had. The first call takes
// a terminal out of line-by-line input (echo stays on), for good, and makes
// stdin unbuffered, so that single key presses count before Enter.
int _kbhit();  // NOLINT(bugprone-reserved-identifier): the established name of this check
