// Running the capture graph: the host's calls that build it, start and stop
// it, rebuild it for another device and tear it down, and the graph given
// up when a filter keeps its frame.
#include <cstdlib>
#include <vector>

#include "camera_hold.h"
#include "capture_graph.h"
#include "capture_internal.h"
#include "com/com.h"
#include "dshow/base/media_types.h"
#include "sources.h"
#include "status_line.h"

namespace {

constexpr std::uint32_t kErrorTimeout = 1460;
// How long a stop waits for the frame inside the filter stack: a filter
// that keeps one frame this long (45 frame times at 30 frames per second)
// has stopped returning. It leaves room within the 3 s a signal gives the
// program to end.
constexpr int kFrameLeaveMs = 1500;

// The first pin of filter with the direction, with a reference.
IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION dir)
{
    IPin* pin = nullptr;
    if (filter)
        g_pCaptureGraph->FindPin(filter, dir, nullptr, nullptr, FALSE, 0, &pin);
    return pin;
}

// Filters read the geometry the frame-tap filter's frames really have. The
// build sets it from the accepted frame size; when no size was accepted (or
// the device's format block is of another kind) it is taken here from the
// connection's media type.
void DescribeConnectedFrames()
{
    IPin* in = FirstPin(g_pOrvexProxyFilter, PINDIR_INPUT);
    if (in == nullptr)
        return;
    CMediaType mt;
    if (SUCCEEDED(in->ConnectionMediaType(&mt)) && mt.formattype == FORMAT_VideoInfo &&
        mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        const int width = vih->bmiHeader.biWidth, height = std::abs(vih->bmiHeader.biHeight);
        if (width > 0 && height > 0 &&
            (width != OrvexFilterAccess::Width() || height != OrvexFilterAccess::Height()))
            orvexSetImageGeometry(width, height);
    }
    in->Release();
}

// A filter that does not return holds the streaming thread, and through it
// every state change of the graph. The graph is left as it is, with one
// reference that is never released (freeing it would wait for that thread
// too); the library lets go of it and builds anew when asked.
void AbandonGraph()
{
    static auto* abandoned = new std::vector<IGraphBuilder*>;
    orvexListenToGraph(false);
    g_pGraphBuilder->AddRef();
    abandoned->push_back(g_pGraphBuilder);
    orvexWantCapture(false);
    orvexReleaseDirectShow();
    g_lastHRESULT = HRESULT_FROM_WIN32(kErrorTimeout);
    orvexReportError(
        "Capture did not stop: a frame filter has not returned its frame for %.1f s.\n"
        "Capture is given up; restart the program to capture again.\n",
        kFrameLeaveMs / 1000.0);
}

}  // namespace

bool orvexStopGraph()
{
    if (g_pMediaControl == nullptr)
        return true;
    if (!orvexCloseFilterStack(kFrameLeaveMs)) {
        AbandonGraph();
        return false;
    }
    g_pMediaControl->Stop();
    return true;
}

bool orvexStopGraphAndFilters()
{
    if (!orvexStopGraph())
        return false;
    // Stopped, the camera is given back as it was; a start holds it anew.
    orvexGiveCameraBack(false);
    orvexStopFilters();
    orvexSetCaptureState(kCaptureReady);
    return true;
}

extern "C" {

HRESULT orvexInitialize(HWND window)
{
    if (g_hWnd != nullptr) {
        orvexReportError("Orvex has already been initiated!");
        return E_FAIL;
    }
    g_hWnd = window;
    if (g_nSourceCount == 0) {
        orvexReportError("No Capture Devices Found!");
        return E_FAIL;
    }
    const HRESULT hr = orvexBuildGraph();
    if (FAILED(hr))
        return hr;
    orvexSetCaptureState(kCaptureReady);
    return S_OK;
}

void orvexFinalize()
{
    orvexForgetStatus();
    WatchVideoDeviceArrivals(nullptr, 0);
    if (g_nCaptureState != kCaptureNoGraph)
        orvexStopCapture();
    orvexReleaseDirectShow();
    orvexFreeSources();
    FinishVideoRecording();
}

HRESULT orvexStartCapture()
{
    // Also after a stop without a graph: never run a graph that is not there.
    if (g_nCaptureState == kCaptureNoGraph || g_pMediaControl == nullptr) {
        orvexReportError("Incorrect Capture Device!");
        if (g_nSourceCount == 0)
            orvexTellPlayer(kNoCameraHint, StatusLasts::UntilCaptureRuns);
        return E_FAIL;
    }
    if (g_nCaptureState == kCaptureRunning)
        return S_OK;
    // The frame a filter never returned from is still in the stack: no
    // frame may join it there.
    if (!orvexOpenFilterStack()) {
        orvexReportError("Capture cannot start: a frame filter has not returned its frame.\n");
        return E_FAIL;
    }
    DescribeConnectedFrames();
    orvexStartFilters();
    orvexWantCapture(true);
    orvexSetCaptureState(kCaptureRunning);
    g_lastHRESULT = g_pMediaControl->Run();
    if (FAILED(g_lastHRESULT)) {
        // The device's own complaint arrives as a graph event and is shown
        // then; capture is back to ready.
        orvexStopGraphAndFilters();
        return E_FAIL;
    }
    orvexCaptureRunsAgain();
    return S_OK;
}

HRESULT orvexStopCapture()
{
    orvexWantCapture(false);
    orvexStopGraphAndFilters();
    return S_OK;
}

HRESULT orvexSetSource(int index)
{
    // Before the first build the index is only kept. A build that failed
    // for its device (gone, say) has left a graph behind: choosing a device
    // then builds again, so that a replugged camera can be chosen anew. One
    // that failed before any device was asked has left nothing.
    if (g_pSourceFilter == nullptr && g_pGraphBuilder == nullptr) {
        g_nCurrentSource = index;
        return S_OK;
    }
    g_nCurrentSource = index;
    // Capture stopped by a device fault (or a failed rebuild) starts again.
    const bool wasRunning = g_nCaptureState == kCaptureRunning || g_bCaptureWanted;
    if (g_nCaptureState == kCaptureRunning)
        orvexStopGraphAndFilters();
    orvexReleaseDirectShow();
    const HRESULT hr = orvexBuildGraph();
    if (FAILED(hr))
        return hr;
    orvexSetCaptureState(kCaptureReady);
    g_nDVResolution = 0;
    if (wasRunning && FAILED(orvexStartCapture())) {
        orvexReportError("FAILED(lastHRESULT=0x%x) in orvexStartCapture()\n",
                         static_cast<unsigned>(E_FAIL));
        return E_FAIL;
    }
    return S_OK;
}

int orvexIsRunning()
{
    return g_nCaptureState == kCaptureRunning ? 1 : 0;
}

int orvexIsSourceCrossBar()
{
    return g_pCrossBar != nullptr ? 1 : 0;
}

}  // extern "C"
