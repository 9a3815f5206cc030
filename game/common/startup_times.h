// When each step of the program's start-up happened, for finding where the
// time to the first frame goes. Kept only when the environment variable
// ORVEX_STARTUP_TIMES is set (and not empty); then the program prints them
// on standard error as it ends, one line:
//   orvex: start-up: preinit T main T ... first-frame T
// each T the step's time on the monotonic clock (CLOCK_MONOTONIC), in ms, so
// that another process can set them against its own clock readings.
#pragma once

#include <cstdio>

enum class StartupStep {
    kPreinit,         // the program's first code, before any library's
    kMain,            // main: every library loaded and initialised
    kDisplay,         // the display opened (windowed)
    kWindow,          // the main window made (windowed)
    kCaptureUp,       // the device bound and its graph built
    kSoundStarted,    // the game filter's start: the sound device open
    kPicturesLoaded,  // its pictures read
    kFilterStarted,   // its start done
    kCaptureStarted,  // capture running
    kCount
};

// Notes that a step is reached now. Plain C, no allocation: callable from
// the program's preinit code.
void NoteStartupStep(StartupStep step);

// Prints the line when the times are kept; firstShownAt: when the first
// frame was shown, ns on the monotonic clock (-1: never).
void PrintStartupTimes(std::FILE* out, long long firstShownAt);

bool StartupTimesKept();
