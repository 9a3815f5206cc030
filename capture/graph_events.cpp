// The capture graph's events and the replugging of its device: a fault of
// the running device stops capture with one box, and a camera plugged in
// again brings it back. Also the library's load and unload, which open and
// close the handle these messages arrive on.
#include <chrono>
#include <cstdio>
#include <optional>

#include "camera_hold.h"
#include "capture_graph.h"
#include "capture_internal.h"
#include "com/com.h"
#include "sources.h"
#include "status_line.h"

namespace {

constexpr UINT WM_GRAPHNOTIFY = 7001;
constexpr UINT WM_DEVICECHANGE = 0x0219;

OrvexWindow* GraphEventsHandle()
{
    return orvexLibraryHandle();
}

// A source that went silent is opened anew once by itself: a camera that
// stopped delivering without an error (a driver's hiccup, a resume) usually
// delivers again then. One that goes silent again within this time gets the
// box.
constexpr auto kRestartWindow = std::chrono::minutes(1);

bool IsSilence(long code, std::intptr_t param1)
{
    return code == EC_ERRORABORT &&
           static_cast<HRESULT>(param1) == HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}

// UI thread, capture stopped: true when capture runs again on the same
// device, rebuilt.
bool RestartSilentSource()
{
    using Clock = std::chrono::steady_clock;
    static std::optional<Clock::time_point> lastRestart;
    const Clock::time_point now = Clock::now();
    if (lastRestart && now - *lastRestart < kRestartWindow)
        return false;
    lastRestart = now;
    if (FAILED(orvexSetSource(g_nCurrentSource)) || !orvexIsRunning())
        return false;
    std::fprintf(stderr,
                 "orvex: the capture device stopped delivering frames; "
                 "capture was started on it again\n");
    return true;
}

// UI thread: what the running graph reported.
void OnGraphEvent(UINT, WPARAM, LPARAM)
{
    IMediaEventEx* events = nullptr;
    if (g_pGraphBuilder == nullptr || FAILED(g_pGraphBuilder->QueryInterface(
                                          IID_IMediaEventEx, reinterpret_cast<void**>(&events))))
        return;
    long code;
    std::intptr_t param1, param2;
    while (SUCCEEDED(events->GetEvent(&code, &param1, &param2, 0))) {
        const bool fault = code == EC_ERRORABORT || code == EC_DEVICE_LOST;
        if (fault && orvexTakeAwaitedFault()) {
            g_lastHRESULT = static_cast<HRESULT>(param1);
            // A graph that could not be stopped was reported as such:
            // its frames stopped because a filter holds one.
            if (g_nCaptureState == kCaptureRunning && !orvexStopGraphAndFilters()) {
                events->FreeEventParams(code, param1, param2);
                break;
            }
            // The restart releases this graph: its further events are moot.
            if (IsSilence(code, param1) && RestartSilentSource()) {
                events->FreeEventParams(code, param1, param2);
                break;
            }
            // A camera pulled out may come back.
            if (code == EC_DEVICE_LOST)
                WatchVideoDeviceArrivals(GraphEventsHandle(), WM_DEVICECHANGE);
            // Without a window there is no menu to choose from.
            orvexReportError("The capture device stopped (lastHRESULT=0x%x):\n%s\n%s",
                             static_cast<unsigned>(param1), reinterpret_cast<const char*>(param2),
                             IsHeadless() ? ""
                                          : "Choose it again from the Devices menu to restart "
                                            "capture.\n");
            // The still picture left in the window says so until capture
            // runs again.
            if (!IsHeadless())
                orvexTellPlayer(code == EC_DEVICE_LOST
                                    ? "capture has stopped: plug the camera in again, or "
                                      "choose a camera in the Devices menu"
                                    : "capture has stopped: choose a camera in the Devices menu",
                                StatusLasts::UntilCaptureRuns);
        }
        events->FreeEventParams(code, param1, param2);
    }
    events->Release();
}

// UI thread: the library's own messages.
void OnLibraryMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GRAPHNOTIFY)
        OnGraphEvent(message, wParam, lParam);
    else if (message == WM_DEVICECHANGE && wParam == DBT_DEVICEARRIVAL)
        orvexOnDeviceArrival();
    else if (message == WM_HOLD_CAMERA)
        orvexOnHoldMessage(wParam, lParam);
}

// Library load: COM for this thread, then the device list.
[[gnu::constructor]] void OnLibraryLoad()
{
    CoInitialize(nullptr);
    // Through a lambda: a plain function pointer in the std::function would
    // export the type information of its type.
    RegisterWindowProc(GraphEventsHandle(),
                       [](UINT m, WPARAM w, LPARAM l) { OnLibraryMessage(m, w, l); });
    orvexEnumerateSources();
}

[[gnu::destructor]] void OnLibraryUnload()
{
    WatchVideoDeviceArrivals(nullptr, 0);
    UnregisterWindowProc(GraphEventsHandle());
    CoUninitialize();
}

}  // namespace

OrvexWindow* orvexLibraryHandle()
{
    static char token;
    return reinterpret_cast<OrvexWindow*>(&token);
}

void orvexListenToGraph(bool listen)
{
    IMediaEventEx* events = nullptr;
    if (SUCCEEDED(g_pGraphBuilder->QueryInterface(IID_IMediaEventEx,
                                                  reinterpret_cast<void**>(&events)))) {
        if (listen)
            events->SetNotifyWindow(GraphEventsHandle(), WM_GRAPHNOTIFY, 0);
        else
            events->SetNotifyWindow(nullptr, 0, 0);
        events->Release();
    }
}

void orvexOnDeviceArrival()
{
    // Only while capture is wanted and stopped by its device's fault; the
    // device may take a moment to be ready, so a failed rebuild waits for
    // the next arrival.
    if (!g_bCaptureWanted || g_nCaptureState == kCaptureRunning || g_hWnd == nullptr)
        return;
    if (SUCCEEDED(orvexSetSource(g_nCurrentSource)) && orvexIsRunning())
        WatchVideoDeviceArrivals(nullptr, 0);
}
