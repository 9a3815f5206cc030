// The program's capture calls: straight into the capture library. Kept out
// of the shell's library so that its tests need no capture graph.
#include "shell/library_calls.h"

#include <unistd.h>

#include <cstdio>

namespace {
char** g_argv = nullptr;
}  // namespace

CaptureCalls LibraryCaptureCalls(char** argv)
{
    g_argv = argv;
    CaptureCalls calls;
    calls.setResolution = orvexSetResolution;
    calls.pushFilter = orvexPushFilter;
    calls.initialize = orvexInitialize;
    calls.finalize = orvexFinalize;
    calls.startCapture = orvexStartCapture;
    calls.setSource = orvexSetSource;
    calls.isRunning = orvexIsRunning;
    calls.isSourceCrossBar = orvexIsSourceCrossBar;
    calls.sourceCount = orvexGetSourceCount;
    calls.sourceName = orvexGetSourceName;
    calls.currentSource = orvexGetCurrentSource;
    calls.resizeVideoWindow = orvexResizeVideoWindow;
    calls.toggleFullScreen = orvexToggleFullScreen;
    calls.isFullScreen = orvexIsFullScreen;
    calls.recordVideo = orvexRecordVideo;
    calls.recordedFrames = orvexRecordedFrames;
    calls.showPropertiesDlg = orvexShowPropertiesDlg;
    calls.showResolutionDlg = orvexShowResolutionDlg;
    calls.showCrossBarDlg = orvexShowCrossBarDlg;
    calls.showPerformanceDlg = orvexShowPerformanceDlg;
    calls.keepPathStats = orvexKeepPathStats;
    calls.pathStats = orvexGetPathStats;
    calls.heldModeNames = orvexHeldModeNames;
    calls.mainsChosen = orvexMainsChosen;
    calls.restartWithDemoCamera = [] {
        if (g_argv)
            orvexRestartWithDemoCamera("orvex", g_argv, environ);
        else
            std::fputs("orvex: cannot start again on the demo camera\n", stderr);
    };
    return calls;
}
