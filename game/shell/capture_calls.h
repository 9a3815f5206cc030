// The capture library's calls as the shell makes them.
// The program routes them to the library itself (library_calls.cpp, linked
// into the executable only); tests route them to stand-ins that record what
// the shell asked for, so the shell's windows, menu and keys are tested
// without a camera pipeline.
#pragma once

#include "orvex.h"

struct CaptureCalls {
    void (*setResolution)(int width, int height) = nullptr;
    int (*pushFilter)(COrvexFilter* filter) = nullptr;
    HRESULT (*initialize)(HWND window) = nullptr;
    void (*finalize)() = nullptr;
    HRESULT (*startCapture)() = nullptr;
    HRESULT (*setSource)(int index) = nullptr;
    int (*isRunning)() = nullptr;
    int (*isSourceCrossBar)() = nullptr;
    int (*sourceCount)() = nullptr;
    const char* (*sourceName)(int index) = nullptr;
    int (*currentSource)() = nullptr;
    HRESULT (*resizeVideoWindow)() = nullptr;
    void (*toggleFullScreen)() = nullptr;
    int (*isFullScreen)() = nullptr;
    void (*recordVideo)(const char* path) = nullptr;
    long (*recordedFrames)() = nullptr;
    void (*showPropertiesDlg)() = nullptr;
    HRESULT (*showResolutionDlg)() = nullptr;
    void (*showCrossBarDlg)() = nullptr;
    void (*showPerformanceDlg)() = nullptr;
    void (*keepPathStats)(int on) = nullptr;
    OrvexPathStats (*pathStats)() = nullptr;
    const char* (*heldModeNames)() = nullptr;
    const char* (*mainsChosen)() = nullptr;
    // Starts the program again at once on the demo camera; returns only
    // when it cannot (said on standard error).
    void (*restartWithDemoCamera)() = nullptr;
};

// The calls in use; every member is set before the shell runs.
CaptureCalls& Capture();
