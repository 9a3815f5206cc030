// Building the capture graph: the chosen device's picture through the
// frame-tap filter into the video renderer, with an overlay path for a video
// port and the crossbar and DV decoder found on the way; and its teardown.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bound_camera.h"
#include "camera_hold.h"
#include "capture_graph.h"
#include "capture_internal.h"
#include "com/com.h"
#include "dshow/base/media_types.h"
#include "dshow/graph/frame_fit.h"
#include "orvex_proxy.h"
#include "sources.h"
#include "status_line.h"

namespace {

// Stores hr as the last result; true when it failed, after the box.
bool Failed(HRESULT hr, const char* what)
{
    g_lastHRESULT = hr;
    if (SUCCEEDED(hr))
        return false;
    orvexReportError("FAILED(lastHRESULT=0x%x) in %s\n", static_cast<unsigned>(hr), what);
    return true;
}

// Binds device g_nCurrentSource to g_pSourceFilter and adds it to the graph.
HRESULT BindCurrentSource()
{
    IEnumMoniker* monikers = orvexOpenVideoInputs();
    if (monikers == nullptr)
        return S_OK;  // no source bound
    HRESULT result = S_OK;
    IMoniker* moniker = nullptr;
    for (int i = 0; monikers->Next(1, &moniker, nullptr) == S_OK; ++i) {
        const bool chosen = i == g_nCurrentSource;
        if (chosen) {
            SafeRelease(g_pSourceFilter);
            moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&g_pSourceFilter));
            if (g_pSourceFilter) {
                // The user's settings for this camera hold from its first frame.
                orvexApplySavedCameraSettings(moniker, g_pSourceFilter);
                g_pCaptureGraph->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                               g_pSourceFilter, IID_IAMStreamConfig,
                                               reinterpret_cast<void**>(&g_pStreamConfig));
                if (Failed(g_pGraphBuilder->AddFilter(g_pSourceFilter, "Video Capture"),
                           "g_pGraphBuilder->AddFilter(g_pSourceFilter, L\"Video Capture\")"))
                    result = g_lastHRESULT;
            }
        }
        moniker->Release();
        moniker = nullptr;
        if (chosen)
            break;
    }
    monikers->Release();
    return result;
}

// The size of a media type with a VIDEOINFOHEADER; false for another.
bool SizeOf(const AM_MEDIA_TYPE* mt, int* width, int* height)
{
    if (mt == nullptr || mt->formattype != FORMAT_VideoInfo || mt->pbFormat == nullptr ||
        mt->cbFormat < sizeof(VIDEOINFOHEADER))
        return false;
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
    *width = vih->bmiHeader.biWidth;
    *height = std::abs(vih->bmiHeader.biHeight);
    return *width > 0 && *height > 0;
}

// The device offers none of the sizes the chooser tries: the smallest of
// its formats that is at least the requested size in both sides (else its
// largest) is taken, and the graph brings its picture to the requested
// size, so that the filters run at the geometry the host asked for.
void FitToRequestedSize()
{
    int count = 0, capsSize = 0;
    if (FAILED(g_pStreamConfig->GetNumberOfCapabilities(&count, &capsSize)))
        return;
    AM_MEDIA_TYPE* best = nullptr;
    long long bestArea = 0;
    bool bestCovers = false;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* mt = nullptr;
        int w = 0, h = 0;
        if (g_pStreamConfig->GetStreamCaps(i, &mt, nullptr) != S_OK || !SizeOf(mt, &w, &h)) {
            DeleteMediaType(mt);
            continue;
        }
        const long long area = static_cast<long long>(w) * h;
        const bool covers = w >= g_nRequestedWidth && h >= g_nRequestedHeight;
        if (best == nullptr || (covers && (!bestCovers || area < bestArea)) ||
            (!covers && !bestCovers && area > bestArea)) {
            DeleteMediaType(best);
            best = mt;
            bestArea = area;
            bestCovers = covers;
        } else {
            DeleteMediaType(mt);
        }
    }
    IOrvexFrameFit* fitter = nullptr;
    int width = 0, height = 0;
    if (best && SUCCEEDED(g_pStreamConfig->SetFormat(best)) && SizeOf(best, &width, &height) &&
        SUCCEEDED(g_pCaptureGraph->QueryInterface(IID_IOrvexFrameFit,
                                                  reinterpret_cast<void**>(&fitter))) &&
        SUCCEEDED(fitter->FitFramesTo(g_nRequestedWidth, g_nRequestedHeight))) {
        g_nFrameWidth = g_nRequestedWidth;
        g_nFrameHeight = g_nRequestedHeight;
        orvexSetImageGeometry(g_nRequestedWidth, g_nRequestedHeight);
        const FrameFit fit = PlanFrameFit({width, height}, best->subtype == MEDIASUBTYPE_MJPG,
                                          {g_nRequestedWidth, g_nRequestedHeight});
        // Said once: a rebuild on the same camera brings it to size again.
        static std::string said;
        const std::string how = DescribeFrameFit(fit, SubtypeName(best->subtype));
        if (how != said)
            std::fprintf(stderr, "orvex: the camera offers none of the sizes tried; %s\n",
                         how.c_str());
        said = how;
    }
    SafeRelease(fitter);
    DeleteMediaType(best);
}

// Chooses the frame size on the bound source's capture pin: 0 when a size
// was accepted, 1 when none was and the picture is brought to the
// requested size (or, failing that, the device keeps its current format).
HRESULT ChooseFrameSize()
{
    AM_MEDIA_TYPE* mt = nullptr;
    if (Failed(g_pStreamConfig->GetFormat(&mt), "g_pStreamConfig->GetFormat(&pMediaType)"))
        return g_lastHRESULT;
    HRESULT result = S_FALSE;
    if (mt->formattype == FORMAT_VideoInfo && orvexChooseResolution(mt)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        g_nFrameWidth = vih->bmiHeader.biWidth;
        g_nFrameHeight = vih->bmiHeader.biHeight;
        orvexSetImageGeometry(g_nRequestedWidth, g_nRequestedHeight);
        result = S_OK;
    } else if (mt->formattype == FORMAT_VideoInfo) {
        FitToRequestedSize();
    }
    DeleteMediaType(mt);
    return result;
}

// The video-port pin goes through an overlay mixer into a renderer that is
// never shown. Only the renderer's window is tested.
HRESULT BuildOverlayPath(IPin* videoPort)
{
    g_bOverlay = 1;
    IBaseFilter* mixer = nullptr;
    IBaseFilter* renderer = nullptr;
    IPin* mixerIn = nullptr;
    IPin* mixerOut = nullptr;
    IPin* rendererIn = nullptr;
    IVideoWindow* window = nullptr;
    CoCreateInstance(CLSID_OverlayMixer, nullptr, CLSCTX_INPROC, IID_IBaseFilter,
                     reinterpret_cast<void**>(&mixer));
    if (mixer) {
        g_pGraphBuilder->AddFilter(mixer, "Overlay Mixer");
        g_pCaptureGraph->FindPin(mixer, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &mixerIn);
        if (mixerIn)
            g_pGraphBuilder->Connect(videoPort, mixerIn);
        g_pCaptureGraph->FindPin(mixer, PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, &mixerOut);
    }
    CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&renderer));
    HRESULT hr = E_NOINTERFACE;
    if (renderer) {
        g_pGraphBuilder->AddFilter(renderer, "Overlay Video Renderer");
        g_pCaptureGraph->FindPin(renderer, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &rendererIn);
        if (mixerOut && rendererIn)
            g_pGraphBuilder->Connect(mixerOut, rendererIn);
        hr = renderer->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window));
    }
    if (!Failed(hr, "pOvVideo->QueryInterface(IID_IVideoWindow, (void **)&pVideoWindow)")) {
        window->put_Visible(OAFALSE);
        window->put_AutoShow(OAFALSE);
        window->put_Owner(nullptr);
    }
    SafeRelease(window);
    SafeRelease(rendererIn);
    SafeRelease(mixerOut);
    SafeRelease(mixerIn);
    SafeRelease(renderer);
    SafeRelease(mixer);
    return g_lastHRESULT;
}

// Crossbar and DV decoder on the capture path, when there are. A rebuild
// behind the same source finds them again: the ones held before are let go.
void FindCaptureHelpers()
{
    SafeRelease(g_pCrossBar);
    SafeRelease(g_pDVDecoder);
    if (FAILED(g_pCaptureGraph->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                              g_pSourceFilter, IID_IAMCrossbar,
                                              reinterpret_cast<void**>(&g_pCrossBar))))
        SafeRelease(g_pCrossBar);
    if (FAILED(g_pCaptureGraph->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                              g_pSourceFilter, IID_IIPDVDec,
                                              reinterpret_cast<void**>(&g_pDVDecoder)))) {
        SafeRelease(g_pDVDecoder);
    } else if (g_nDVResolution != 0 && FAILED(g_pDVDecoder->put_IPDisplay(g_nDVResolution))) {
        g_nDVResolution = 0;
    }
}

}  // namespace

HRESULT orvexBuildGraph()
{
    struct Step {
        HRESULT (*run)();
        const char* name;
    };
    static const Step steps[] = {
        {orvexInitDirectShow, "orvexInitDirectShow()"},
        {orvexMakeSourceFilter, "orvexMakeSourceFilter()"},
        {orvexCreateGraph, "orvexCreateGraph()"},
        {orvexInitVideoWindow, "orvexInitVideoWindow()"},
    };
    for (const Step& step : steps) {
        const HRESULT hr = step.run();
        g_lastHRESULT = hr;
        if (FAILED(hr)) {
            orvexReportError("FAILED(lastHRESULT=0x%x) in %s\n", static_cast<unsigned>(hr),
                             step.name);
            // Without the graph's own objects (the frame-tap module not
            // registered, say) no device can help: nothing is kept, so that
            // choosing a device only keeps its index, as before a build, and
            // the same failure is not shown again.
            if (step.run == orvexInitDirectShow)
                orvexReleaseDirectShow();
            return hr;
        }
    }
    return S_OK;
}

HRESULT orvexInitDirectShow()
{
    if (Failed(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&g_pGraphBuilder)),
               "CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, "
               "IID_IGraphBuilder,(void**)&g_pGraphBuilder)"))
        return g_lastHRESULT;
    if (Failed(
            CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC,
                             IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(&g_pCaptureGraph)),
            "CoCreateInstance (CLSID_CaptureGraphBuilder2 , NULL, CLSCTX_INPROC, "
            "IID_ICaptureGraphBuilder2, (void **) &g_pCaptureGraph)"))
        return g_lastHRESULT;
    if (Failed(g_pCaptureGraph->SetFiltergraph(g_pGraphBuilder),
               "g_pCaptureGraph->SetFiltergraph(g_pGraphBuilder)"))
        return g_lastHRESULT;
    if (Failed(CoCreateInstance(CLSID_OrvexProxy, nullptr, CLSCTX_INPROC_SERVER, IID_IOrvexProxy,
                                reinterpret_cast<void**>(&g_pOrvexProxy)),
               "CoCreateInstance(CLSID_OrvexProxy, NULL, CLSCTX_INPROC_SERVER, IID_IOrvexProxy, "
               "(void**)&g_pOrvexProxy)")) {
        orvexTellPlayer(orvexRegisterModuleHint(), StatusLasts::UntilCaptureRuns);
        return g_lastHRESULT;
    }
    g_pOrvexProxy->SetCallback(orvexDispatchFrame);
    return S_OK;
}

HRESULT orvexMakeSourceFilter()
{
    const HRESULT bound = BindCurrentSource();
    if (FAILED(bound) || g_pStreamConfig == nullptr)
        return bound;
    return ChooseFrameSize();
}

HRESULT orvexCreateGraph()
{
    if (g_pSourceFilter == nullptr)
        return E_FAIL;
    g_bOverlay = 0;
    if (Failed(g_pOrvexProxy->QueryInterface(IID_IBaseFilter,
                                             reinterpret_cast<void**>(&g_pOrvexProxyFilter)),
               "g_pOrvexProxy->QueryInterface(IID_IBaseFilter, (void**)&g_pOrvexProxyFilter)"))
        return g_lastHRESULT;
    if (Failed(g_pGraphBuilder->AddFilter(g_pOrvexProxyFilter, "OrvexProxy Filter"),
               "g_pGraphBuilder->AddFilter(g_pOrvexProxyFilter, L\"OrvexProxy Filter\")"))
        return g_lastHRESULT;

    IPin* videoPort = nullptr;
    if (SUCCEEDED(g_pCaptureGraph->FindPin(g_pSourceFilter, PINDIR_OUTPUT, &PIN_CATEGORY_VIDEOPORT,
                                           nullptr, TRUE, 0, &videoPort))) {
        const HRESULT hr = BuildOverlayPath(videoPort);
        videoPort->Release();
        if (FAILED(hr))
            return hr;
    }

    IBaseFilter* renderer = nullptr;
    CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&renderer));
    if (renderer)
        g_pGraphBuilder->AddFilter(renderer, "Video Renderer");
    if (Failed(g_pCaptureGraph->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                             g_pSourceFilter, g_pOrvexProxyFilter, renderer),
               "g_pCaptureGraph->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, "
               "g_pSourceFilter, g_pOrvexProxyFilter, pVideo)")) {
        SafeRelease(renderer);
        return g_lastHRESULT;
    }
    FindCaptureHelpers();

    HRESULT hr = S_OK;
    if (Failed(g_pGraphBuilder->QueryInterface(IID_IMediaControl,
                                               reinterpret_cast<void**>(&g_pMediaControl)),
               "g_pGraphBuilder->QueryInterface(IID_IMediaControl, (void**)&g_pMediaControl)") ||
        Failed(g_pGraphBuilder->QueryInterface(IID_IVideoWindow,
                                               reinterpret_cast<void**>(&g_pVideoWindow)),
               "g_pGraphBuilder->QueryInterface(IID_IVideoWindow, (void **)&g_pVideoWindow)") ||
        Failed(g_pGraphBuilder->QueryInterface(IID_IBasicVideo,
                                               reinterpret_cast<void**>(&g_pBasicVideo)),
               "g_pGraphBuilder->QueryInterface(IID_IBasicVideo, (void **)&g_pBasicVideo)"))
        hr = g_lastHRESULT;
    if (SUCCEEDED(hr))
        orvexListenToGraph(true);
    SafeRelease(renderer);
    return hr;
}

void orvexReleaseDirectShow()
{
    orvexGiveCameraBack(true);
    if (g_pVideoWindow) {
        g_pVideoWindow->put_Visible(OAFALSE);
        g_pVideoWindow->put_Owner(nullptr);
    }
    SafeRelease(g_pOrvexProxyFilter);
    SafeRelease(g_pBasicVideo);
    SafeRelease(g_pVideoWindow);
    SafeRelease(g_pMediaControl);
    SafeRelease(g_pStreamConfig);
    SafeRelease(g_pCrossBar);
    SafeRelease(g_pDVDecoder);
    SafeRelease(g_pSourceFilter);
    SafeRelease(g_pOrvexProxy);
    SafeRelease(g_pCaptureGraph);
    SafeRelease(g_pGraphBuilder);
    orvexSetCaptureState(kCaptureNoGraph);
}
