// The capture record: the capture graph's interfaces, the device list and
// frame size, the state of capture and the performance record, in one
// structure shared by the library's parts and never exported. The code reads
// its fields through the g_ names below, references that cost no more than
// the globals they replace. Only the UI thread changes it, except the
// performance record, which the streaming thread writes.
#pragma once

#include <atomic>
#include <cstdint>

#include "dshow/dshow.h"
#include "win/win.h"

struct IOrvexProxy;

constexpr int kMaxSources = 10;
// Characters (not bytes) kept of a device name; longer names are cut at a
// character boundary.
constexpr int kMaxSourceNameChars = 49;

struct ResolutionCandidate {
    int width;
    int height;
    int distance;  // from the requested area, worked out at each choice
    bool tried;    // cleared at each choice
};
constexpr int kResolutionCount = 5;

// The capture state. It changes only through orvexSetCaptureState:
//
//   no graph ──build (orvexInitialize, orvexSetSource)──▶ ready
//   ready ──orvexStartCapture──▶ running
//   running ──stop (the host's, a device fault's, a run that failed)──▶ ready
//   any ──teardown (a rebuild, orvexFinalize, a graph abandoned)──▶ no graph
//
// A stop without a graph also ends in ready; a start then still finds no
// graph to run and fails. Nothing goes to running but from ready.
enum CaptureState : int {
    kCaptureNoGraph = 0,
    kCaptureReady = 1,
    kCaptureRunning = 2,
};

struct CaptureRecord {
    HWND hWnd = nullptr;  // the host window; null until orvexInitialize
    HRESULT lastHRESULT = S_OK;

    // The graph's interfaces, each holding one reference; null without a graph.
    IGraphBuilder* pGraphBuilder = nullptr;
    ICaptureGraphBuilder2* pCaptureGraph = nullptr;
    IOrvexProxy* pOrvexProxy = nullptr;
    IBaseFilter* pOrvexProxyFilter = nullptr;
    IBaseFilter* pSourceFilter = nullptr;
    // The format control of the current source's capture pin, looked up by
    // the source step just before it chooses the frame size.
    IAMStreamConfig* pStreamConfig = nullptr;
    IAMCrossbar* pCrossBar = nullptr;
    IIPDVDec* pDVDecoder = nullptr;
    IMediaControl* pMediaControl = nullptr;
    IVideoWindow* pVideoWindow = nullptr;
    IBasicVideo* pBasicVideo = nullptr;
    unsigned char bOverlay = 0;  // the video port goes through an overlay mixer
    int nDVResolution = 0;       // the DV decoder's display size kept over rebuilds; 0: its own

    // The streaming thread reads the state: the filter stack does not change
    // while capture runs.
    std::atomic<CaptureState> nCaptureState{kCaptureNoGraph};
    // The host started capture and has not stopped it: a rebuild for another
    // device (or the same one again, after a fault) starts it again.
    bool bCaptureWanted = false;
    // A fault of the running device is reported once per start.
    bool bAwaitingFault = false;

    // The video input devices read at load, and the frame size.
    int nSourceCount = 0;
    char* szSourceNames[kMaxSources] = {};
    int nCurrentSource = 0;
    int nRequestedWidth = 320;
    int nRequestedHeight = 240;
    int nFrameWidth = 0;
    int nFrameHeight = 0;
    ResolutionCandidate ResolutionTable[kResolutionCount] = {
        {640, 480, 0, false}, {352, 288, 0, false}, {320, 240, 0, false},
        {160, 120, 0, false}, {80, 60, 0, false},
    };

    // The performance record, written by the frame dispatch while the
    // performance dialog is open and read by the dialog, with the dialog's
    // sample counts.
    std::atomic<HWND> hPerfDlg{nullptr};
    std::atomic<std::int64_t> qpcPrevFrameStart{0};
    std::atomic<std::int64_t> qpcFrameStart{0};
    std::atomic<std::int64_t> qpcFrameEnd{0};
    std::atomic<std::int64_t> tscFrameStart{0};
    std::atomic<std::int64_t> tscFrameEnd{0};
    int nPerfFrames = 0;
    int nPerfSamples = 0;
    int nPerfPos = 0;
};

extern constinit CaptureRecord g_capture;

inline constexpr auto& g_hWnd = g_capture.hWnd;
inline constexpr auto& g_lastHRESULT = g_capture.lastHRESULT;
inline constexpr auto& g_pGraphBuilder = g_capture.pGraphBuilder;
inline constexpr auto& g_pCaptureGraph = g_capture.pCaptureGraph;
inline constexpr auto& g_pOrvexProxy = g_capture.pOrvexProxy;
inline constexpr auto& g_pOrvexProxyFilter = g_capture.pOrvexProxyFilter;
inline constexpr auto& g_pSourceFilter = g_capture.pSourceFilter;
inline constexpr auto& g_pStreamConfig = g_capture.pStreamConfig;
inline constexpr auto& g_pCrossBar = g_capture.pCrossBar;
inline constexpr auto& g_pDVDecoder = g_capture.pDVDecoder;
inline constexpr auto& g_pMediaControl = g_capture.pMediaControl;
inline constexpr auto& g_pVideoWindow = g_capture.pVideoWindow;
inline constexpr auto& g_pBasicVideo = g_capture.pBasicVideo;
inline constexpr auto& g_bOverlay = g_capture.bOverlay;
inline constexpr auto& g_nDVResolution = g_capture.nDVResolution;

// Read-only: orvexSetCaptureState changes it.
inline constexpr const std::atomic<CaptureState>& g_nCaptureState = g_capture.nCaptureState;
inline constexpr const bool& g_bCaptureWanted = g_capture.bCaptureWanted;
inline constexpr const bool& g_bAwaitingFault = g_capture.bAwaitingFault;

inline constexpr auto& g_nSourceCount = g_capture.nSourceCount;
inline constexpr auto& g_szSourceNames = g_capture.szSourceNames;
inline constexpr auto& g_nCurrentSource = g_capture.nCurrentSource;
inline constexpr auto& g_nRequestedWidth = g_capture.nRequestedWidth;
inline constexpr auto& g_nRequestedHeight = g_capture.nRequestedHeight;
inline constexpr auto& g_nFrameWidth = g_capture.nFrameWidth;
inline constexpr auto& g_nFrameHeight = g_capture.nFrameHeight;
inline constexpr auto& g_ResolutionTable = g_capture.ResolutionTable;

inline constexpr auto& g_hPerfDlg = g_capture.hPerfDlg;
inline constexpr auto& g_qpcPrevFrameStart = g_capture.qpcPrevFrameStart;
inline constexpr auto& g_qpcFrameStart = g_capture.qpcFrameStart;
inline constexpr auto& g_qpcFrameEnd = g_capture.qpcFrameEnd;
inline constexpr auto& g_tscFrameStart = g_capture.tscFrameStart;
inline constexpr auto& g_tscFrameEnd = g_capture.tscFrameEnd;
inline constexpr auto& g_nPerfFrames = g_capture.nPerfFrames;
inline constexpr auto& g_nPerfSamples = g_capture.nPerfSamples;
inline constexpr auto& g_nPerfPos = g_capture.nPerfPos;

// The one place the capture state changes. Going to running from anything
// but ready is a programming fault.
void orvexSetCaptureState(CaptureState next);

// The host wants capture (it started it) or not (it stopped it, or the graph
// was given up); wanting it also awaits the running device's first fault.
void orvexWantCapture(bool wanted);
// True once per start: the first fault of the running device, which is then
// no longer awaited.
bool orvexTakeAwaitedFault();
