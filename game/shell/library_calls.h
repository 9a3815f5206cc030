#pragma once

#include "shell/capture_calls.h"

// The capture library's own functions, for Capture(). argv: the program's
// arguments, for a start again on the demo camera (kept, not copied; null:
// no start again, said in one line).
CaptureCalls LibraryCaptureCalls(char** argv);
