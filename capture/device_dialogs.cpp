// The device dialogs: the device's own pages, its format pages with the
// rebuild of the graph behind the source, and its crossbar's pages.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bound_camera.h"
#include "camera_hold.h"
#include "capture_graph.h"
#include "capture_internal.h"
#include "com/com.h"
#include "dshow/base/media_types.h"
#include "dshow/graph/decoders.h"
#include "sources.h"
#include "status_line.h"

namespace {

// The format the capture pin delivers now, to tell whether a page changed it.
struct FormatSeen {
    GUID subtype{};
    int width = 0, height = 0;
    bool operator==(const FormatSeen&) const = default;
};

FormatSeen SeeFormat()
{
    FormatSeen seen;
    AM_MEDIA_TYPE* mt = nullptr;
    if (g_pStreamConfig && SUCCEEDED(g_pStreamConfig->GetFormat(&mt))) {
        seen.subtype = mt->subtype;
        if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
            seen.width = vih->bmiHeader.biWidth;
            seen.height = vih->bmiHeader.biHeight;
        }
        DeleteMediaType(mt);
    }
    return seen;
}

// "H264 1280 x 720".
std::string Describe(const FormatSeen& f)
{
    char size[32];
    std::snprintf(size, sizeof size, " %d x %d", f.width, std::abs(f.height));
    return SubtypeName(f.subtype) + size;
}

// What the player is told once capture went back from a format the graph
// could not be built with.
std::string FallbackHint(const FormatSeen& chosen)
{
    return "capture cannot run in the format chosen (" + Describe(chosen) + ")" +
           (SubtypePlayable(chosen.subtype) ? "" : ": it needs a decoder that is not installed") +
           "; capture went back to " + Describe(SeeFormat());
}

void FitFrames(int width, int height)
{
    IOrvexFrameFit* fitter = nullptr;
    if (g_pCaptureGraph && SUCCEEDED(g_pCaptureGraph->QueryInterface(
                               IID_IOrvexFrameFit, reinterpret_cast<void**>(&fitter)))) {
        fitter->FitFramesTo(width, height);
        fitter->Release();
    }
}

// Shows the pages that specify lists for object in one sheet over the host
// window, at (x, y) dialog units; lets go of specify. S_OK when the user
// kept what the pages set ("OK" or "Apply").
HRESULT ShowPages(IUnknown* object, ISpecifyPropertyPages* specify, UINT x, UINT y)
{
    CAUUID pages{0, nullptr};
    HRESULT hr = specify->GetPages(&pages);
    if (SUCCEEDED(hr))
        hr = OleCreatePropertyFrame(g_hWnd, x, y, nullptr, 1, &object, pages.cElems, pages.pElems,
                                    0, 0, nullptr);
    CoTaskMemFree(pages.pElems);
    specify->Release();
    return hr;
}

// Asks object for its pages; on failure reports text with the result.
ISpecifyPropertyPages* PagesOf(IUnknown* object, const char* text)
{
    ISpecifyPropertyPages* specify = nullptr;
    g_lastHRESULT =
        object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
    if (FAILED(g_lastHRESULT)) {
        orvexReportError(text, static_cast<unsigned>(g_lastHRESULT));
        return nullptr;
    }
    return specify;
}

// The size of the frames the filters get: the capture pin's format, when it
// names one, at the DV decoder's display size.
bool CurrentFrameSize(int* width, int* height)
{
    AM_MEDIA_TYPE* mt = nullptr;
    if (g_pStreamConfig == nullptr || FAILED(g_pStreamConfig->GetFormat(&mt)))
        return false;
    bool known = false;
    if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        *width = vih->bmiHeader.biWidth;
        *height = vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight;
        known = *width > 0 && *height > 0;
    }
    DeleteMediaType(mt);
    // A DV decoder shrinks the device's picture to its display size.
    int display = 0;
    if (known && g_pDVDecoder != nullptr && SUCCEEDED(g_pDVDecoder->get_IPDisplay(&display)) &&
        DVDisplayDivisor(display) > 1) {
        *width = std::max(1, *width / DVDisplayDivisor(display));
        *height = std::max(1, *height / DVDisplayDivisor(display));
    }
    return known;
}

}  // namespace

void orvexRemoveDownstream(IBaseFilter* filter)
{
    IEnumPins* pins = nullptr;
    if (filter == nullptr || g_pGraphBuilder == nullptr || FAILED(filter->EnumPins(&pins)))
        return;
    pins->Reset();
    IPin* pin = nullptr;
    bool walking = true;
    while (walking && pins->Next(1, &pin, nullptr) == S_OK) {
        IPin* peer = nullptr;
        if (pin->ConnectedTo(&peer) == S_OK && peer != nullptr) {
            PIN_INFO info{};
            if (FAILED(peer->QueryPinInfo(&info))) {
                walking = false;
            } else {
                if (info.dir == PINDIR_INPUT) {
                    // Its filter lies downstream: what lies behind it goes first.
                    orvexRemoveDownstream(info.pFilter);
                    g_pGraphBuilder->Disconnect(peer);
                    g_pGraphBuilder->Disconnect(pin);
                    g_pGraphBuilder->RemoveFilter(info.pFilter);
                }
                if (info.pFilter)
                    info.pFilter->Release();
            }
            peer->Release();
        }
        pin->Release();
    }
    pins->Release();
}

extern "C" {

void orvexShowPropertiesDlg()
{
    // The stream configuration tells a device that can be shown.
    if (g_pStreamConfig == nullptr) {
        orvexReportError("Incorrect Source Device!");
        return;
    }
    ISpecifyPropertyPages* specify =
        PagesOf(g_pSourceFilter,
                "FAILED(lastHRESULT=0x%x) in g_pSourceFilter->QueryInterface("
                "IID_ISpecifyPropertyPages,(void **)&pSpecProp)\n");
    // What the user kept is what this camera starts with from now on.
    if (specify && ShowPages(g_pSourceFilter, specify, 0, 0) == S_OK)
        orvexSaveCameraSettings(g_pSourceFilter);
    // The user may have switched a mode to automatic, or off.
    orvexCheckCameraModes();
}

void orvexShowCrossBarDlg()
{
    if (g_pCrossBar == nullptr) {
        orvexReportError("Source does not have Cross Bar!");
        return;
    }
    ISpecifyPropertyPages* specify =
        PagesOf(g_pCrossBar,
                "FAILED(lastHRESULT=0x%x) in g_pCrossBar->QueryInterface("
                "IID_ISpecifyPropertyPages, (void **)&pSpecify)\n");
    if (specify)
        ShowPages(g_pCrossBar, specify, 30, 30);
}

HRESULT orvexShowResolutionDlg()
{
    if (g_pStreamConfig == nullptr) {
        orvexReportError("Incorrect Source Device!");
        return E_FAIL;
    }
    orvexStopCapture();
    // A stop that gave the graph up (a filter keeps its frame) has released
    // the format control with the rest.
    if (g_pStreamConfig == nullptr) {
        orvexReportError("Incorrect Source Device!");
        return E_FAIL;
    }
    if (g_pVideoWindow) {
        g_pVideoWindow->put_Visible(OAFALSE);
        g_pVideoWindow->put_Owner(nullptr);
    }
    // Nothing connected behind the source: its format may change.
    orvexRemoveDownstream(g_pSourceFilter);
    SafeRelease(g_pOrvexProxyFilter);
    SafeRelease(g_pBasicVideo);
    SafeRelease(g_pVideoWindow);
    SafeRelease(g_pMediaControl);

    bool formatKept = false;
    if (g_pDVDecoder == nullptr) {
        ISpecifyPropertyPages* specify =
            PagesOf(g_pStreamConfig,
                    "FAILED(lastHRESULT=0x%x) in g_pStreamConfig->QueryInterface("
                    "IID_ISpecifyPropertyPages, (void **)&pSpecify)\n");
        const FormatSeen before = SeeFormat();
        if (specify)
            ShowPages(g_pStreamConfig, specify, 0, 0);
        // A format the user chose is taken as it comes; one brought to the
        // requested size stays so while it is kept.
        formatKept = SeeFormat() == before;
        if (!formatKept)
            FitFrames(0, 0);
    } else {
        ISpecifyPropertyPages* specify =
            PagesOf(g_pDVDecoder,
                    "FAILED(lastHRESULT=0x%x) in g_pDVDecoder->QueryInterface("
                    "IID_ISpecifyPropertyPages, (void **)&pSpecify)\n");
        if (specify) {
            ShowPages(g_pDVDecoder, specify, 30, 30);
            // The rebuild gives the display size to the decoder it makes.
            g_pDVDecoder->get_IPDisplay(&g_nDVResolution);
        }
    }

    const FormatSeen chosen = SeeFormat();
    HRESULT hr = orvexCreateGraph();
    g_lastHRESULT = hr;
    if (FAILED(hr)) {
        orvexReportError("FAILED(lastHRESULT=0x%x) in orvexCreateGraph()\n",
                         static_cast<unsigned>(hr));
        orvexReportError("Incompatible source format and resolution!");
        // The device from scratch, at the size the table gives.
        g_nDVResolution = 0;
        hr = orvexSetSource(g_nCurrentSource);
        if (FAILED(hr))
            orvexReportError("FAILED(lastHRESULT=0x%x) in orvexSetSource(g_nCurrentSource)\n",
                             static_cast<unsigned>(hr));
        hr = orvexStartCapture();
        if (FAILED(hr))
            orvexReportError("FAILED(lastHRESULT=0x%x) in orvexStartCapture()\n",
                             static_cast<unsigned>(hr));
        else
            orvexTellPlayer(FallbackHint(chosen), StatusLasts::AFewSeconds);
        return E_FAIL;
    }
    // The filters are given the geometry of the frames the new format (or
    // the DV decoder's new display size) brings before they start again.
    // A format kept keeps the frame size the build gave it (brought to the
    // requested size, perhaps).
    int width = 0, height = 0;
    if (!formatKept && CurrentFrameSize(&width, &height)) {
        g_nFrameWidth = width;
        g_nFrameHeight = height;
        orvexSetImageGeometry(width, height);
    }
    hr = orvexInitVideoWindow();
    if (FAILED(hr)) {
        g_lastHRESULT = hr;
        orvexReportError("FAILED(lastHRESULT=0x%x) in orvexInitVideoWindow()\n",
                         static_cast<unsigned>(hr));
        return hr;
    }
    hr = orvexStartCapture();
    if (FAILED(hr)) {
        orvexReportError("FAILED(lastHRESULT=0x%x) in orvexStartCapture()\n",
                         static_cast<unsigned>(hr));
        return hr;
    }
    return S_OK;
}

}  // extern "C"
