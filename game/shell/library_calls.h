#pragma once

#include "shell/capture_calls.h"

// The capture library's own functions, for Capture().
CaptureCalls LibraryCaptureCalls();
