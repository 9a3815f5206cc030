// Stand-ins for the capture library's calls, for testing the shell without a
// capture pipeline: they record what the shell asked for and keep the little
// state it reads back (full screen, crossbar, current device). The device
// list and the performance dialog are the library's own, which need no
// graph: a test declares virtual devices and reads the list itself. With
// `log` set, each call is also printed there.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "shell/capture_calls.h"

struct FakeCapture {
    static inline int fullScreen = 0;
    static inline int crossbar = 0;
    static inline int running = 0;
    static inline int initialized = 0;
    static inline int finalized = 0;
    static inline int starts = 0;
    static inline int resizes = 0;
    static inline int current = 0;
    static inline int demoRestarts = 0;                // starts again on the demo camera asked for
    static inline int width = 0, height = 0;           // the frame size asked for
    static inline std::vector<COrvexFilter*> filters;  // pushed, in order
    // The device dialogs opened, in order: "properties", "resolution", "crossbar".
    static inline std::vector<std::string> dialogs;
    static inline std::vector<int> sources;
    static inline std::string recording;
    static inline std::FILE* log = nullptr;

    static void Note(const char* call)
    {
        if (log) {
            std::fprintf(log, "capture: %s\n", call);
            std::fflush(log);
        }
    }

    static void Reset()
    {
        fullScreen = crossbar = running = initialized = finalized = starts = resizes = 0;
        demoRestarts = 0;
        current = width = height = 0;
        filters.clear();
        sources.clear();
        dialogs.clear();
        recording.clear();
    }

    static CaptureCalls Calls()
    {
        CaptureCalls c;
        c.setResolution = [](int w, int h) {
            width = w;
            height = h;
        };
        c.pushFilter = [](COrvexFilter* filter) {
            filters.push_back(filter);
            return static_cast<int>(filters.size());
        };
        c.initialize = [](HWND) -> HRESULT {
            Note("initialize");
            ++initialized;
            return S_OK;
        };
        c.finalize = [] {
            Note("finalize");
            ++finalized;
            running = 0;
        };
        c.startCapture = []() -> HRESULT {
            Note("start");
            ++starts;
            running = 1;
            return S_OK;
        };
        c.setSource = [](int index) -> HRESULT {
            Note("set source");
            sources.push_back(index);
            current = index;
            return S_OK;
        };
        c.isRunning = [] { return running; };
        c.isSourceCrossBar = [] { return crossbar; };
        c.sourceCount = orvexGetSourceCount;
        c.sourceName = orvexGetSourceName;
        c.currentSource = [] { return current; };
        c.resizeVideoWindow = []() -> HRESULT {
            ++resizes;
            return S_OK;
        };
        c.toggleFullScreen = [] { fullScreen = !fullScreen; };
        c.isFullScreen = [] { return fullScreen; };
        c.recordVideo = [](const char* path) { recording = path ? path : ""; };
        c.recordedFrames = [] { return 0L; };
        c.showPropertiesDlg = [] { dialogs.push_back("properties"); };
        c.showResolutionDlg = []() -> HRESULT {
            dialogs.push_back("resolution");
            return S_OK;
        };
        c.showCrossBarDlg = [] { dialogs.push_back("crossbar"); };
        c.showPerformanceDlg = orvexShowPerformanceDlg;
        c.restartWithDemoCamera = [] { ++demoRestarts; };
        return c;
    }
};
