// The program's capture calls: straight into the capture library. Kept out
// of the shell's library so that its tests need no capture graph.
#include "shell/library_calls.h"

CaptureCalls LibraryCaptureCalls()
{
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
    return calls;
}
