// The filter graph: a GstPipeline, the filters added to it by name, their
// pins' connections, run and stop, and the events the pipeline reports.
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/base/gst_support.h"
#include "dshow/base/pins.h"
#include "dshow/base/pipeline_state.h"
#include "dshow/dshow.h"
#include "dshow/graph/element_filters.h"

namespace {

// A live source that has delivered nothing for this long has stalled.
int StallTimeoutMs()
{
    // Read on every watchdog tick, so the variable is looked up each time. A value that is absent,
    // not a number, zero or negative falls back to 4000; for example "1500" gives 1500 and "abc"
    // gives 4000.
    const char* text = std::getenv("ORVEX_STALL_TIMEOUT_MS");
    const int ms = text ? std::atoi(text) : 0;
    return ms > 0 ? ms : 4000;
}

// The watchdog looks every kWatchdogPeriodMs. A longer gap between two looks
// means the program itself did not run (stopped by a signal or a debugger,
// frozen by the desktop, the machine suspended): no frame could arrive
// meanwhile, so that time is not silence of the source.
constexpr guint kWatchdogPeriodMs = 250;
// One second in nanoseconds, four watchdog periods. A gap between looks longer than this counts as
// the program having been stopped, not as the source being silent.
constexpr std::int64_t kPausedAfterNs = 1000000000;

// One entry of the event queue. GetEvent hands out code as the event code, hr as the first
// parameter and a copy of text as the second.
struct GraphEvent {
    long code;
    HRESULT hr;
    std::string text;
};

// The result code and event of a GStreamer error.
GraphEvent EventFromError(GError* error)
{
    // Any error starts as an abort with E_FAIL and the error's own message. Only the resource
    // errors below narrow it, and a null error gives the fixed text.
    GraphEvent e{EC_ERRORABORT, E_FAIL, error ? error->message : "Unknown error."};
    if (error && error->domain == GST_RESOURCE_ERROR) {
        switch (error->code) {
            case GST_RESOURCE_ERROR_NOT_FOUND:
            case GST_RESOURCE_ERROR_OPEN_READ:
            case GST_RESOURCE_ERROR_READ:
                // Not found, cannot open and cannot read all become a lost device, so the caller
                // can tell an unplugged camera from other failures.
                e.code = EC_DEVICE_LOST;
                e.hr = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
                break;
            // A busy device stays an abort and only gets a more precise result code.
            case GST_RESOURCE_ERROR_BUSY:
                e.hr = HRESULT_FROM_WIN32(ERROR_BUSY);
                break;
            default:
                break;
        }
    }
    return e;
}

// Keeps the filters with one reference each and adds their elements to the pipeline only when a
// pin of theirs is connected. It reports bus errors, end of stream and watchdog stalls as events,
// keeping the first one per run.
class CFilterGraph final : public CUnknown,
                           public IGraphBuilder,
                           public IMediaControl,
                           public IMediaEventEx {
public:
    // The two forwarders are made before GStreamer is checked, so they exist even when the
    // pipeline does not. Without GStreamer m_pipeline stays null, and Run and Pause then fail.
    CFilterGraph();
    ~CFilterGraph() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFilterGraph, IGraphBuilder
    HRESULT AddFilter(IBaseFilter* filter, const char* name) override;
    HRESULT RemoveFilter(IBaseFilter* filter) override;
    HRESULT FindFilterByName(const char* name, IBaseFilter** filter) override;
    HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) override;
    HRESULT Disconnect(IPin* pin) override;
    HRESULT Connect(IPin* out, IPin* in) override;

    // IMediaControl
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(long milliseconds, OAFilterState* state) override;

    // IMediaEventEx
    HRESULT SetNotifyWindow(OAHWND window, long message, std::intptr_t instance) override;
    HRESULT GetEvent(long* code, std::intptr_t* param1, std::intptr_t* param2,
                     long milliseconds) override;
    HRESULT FreeEventParams(long code, std::intptr_t param1, std::intptr_t param2) override;

    // The renderer the graph's video window and native size stand for.
    template <class I>
    HRESULT RendererInterface(REFIID riid, I** out);

protected:
    void OnFinalRelease() override;

private:
    // The filter pointer holds the reference taken in AddFilter, which RemoveFilter gives back.
    // The name is unique among all members.
    struct Member {
        IBaseFilter* filter;  // one reference
        std::string name;
    };

    HRESULT EnsureInPipeline(IBaseFilter* filter, GstElement** element);
    bool Holds(IBaseFilter* filter) const;
    std::string UniqueName(const char* wanted) const;
    void WatchCapturePin(GstElement* element, const char* pad);
    void Queue(GraphEvent event);
    void StartWatchdog();
    void StopWatchdog();
    static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer self);
    static GstPadProbeReturn OnCaptureBuffer(GstPad*, GstPadProbeInfo*, gpointer self);
    static gboolean OnWatchdog(gpointer self);

    GstElement* m_pipeline = nullptr;
    // Kept in the order filters were added; RendererInterface searches it from the back.
    std::vector<Member> m_filters;
    // Owned by the graph and deleted in its destructor. Their AddRef and Release count on the
    // graph itself.
    class CGraphVideoWindow* m_pWindow = nullptr;
    class CGraphBasicVideo* m_pBasic = nullptr;

    // Shared with the streaming threads.
    std::mutex m_eventLock;
    // Filled from streaming threads through Queue and the bus handler, and emptied by GetEvent;
    // always guarded by m_eventLock.
    std::deque<GraphEvent> m_events;
    OAHWND m_notifyWindow = nullptr;
    long m_notifyMessage = 0;
    std::intptr_t m_notifyInstance = 0;
    bool m_faultQueued = false;  // one fault per run: the first says it all
    // Written without the lock by the capture pad probe on the streaming thread, and read and
    // raised by the watchdog.
    std::atomic<std::int64_t> m_lastFrameNs{0};

    // The main-loop source id of the watchdog; 0 means no watchdog is installed.
    guint m_watchdog = 0;
    std::int64_t m_lastLookNs = 0;  // the watchdog's last look
    bool m_running = false;
};

// Steady clock, so changes to the wall clock neither fake nor hide a stall.
std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- the graph's video window and native size: the renderer's --------------

// An interface of the graph whose calls go to the renderer's own; its
// references are the graph's.
template <class I>
class CRendererForwarder : public I {
public:
    CRendererForwarder(CFilterGraph* graph, REFIID iid) : m_graph(graph), m_iid(iid) {}
    // Every call goes to the graph, so these objects share the graph's identity and reference
    // count.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        return m_graph->QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return m_graph->AddRef(); }
    ULONG Release() override { return m_graph->Release(); }

protected:
    // Looks the renderer up again on each call, so a renderer added or connected later is used.
    // When there is none, RendererInterface's failure code comes back unchanged.
    template <class Call>
    HRESULT Forward(Call call)
    {
        I* renderer = nullptr;
        HRESULT hr = m_graph->RendererInterface(m_iid, &renderer);
        if (FAILED(hr))
            return hr;
        hr = call(renderer);
        // The renderer reference is held only for the one call.
        renderer->Release();
        return hr;
    }

private:
    CFilterGraph* m_graph;
    const IID m_iid;
};

class CGraphVideoWindow final : public CRendererForwarder<IVideoWindow> {
public:
    explicit CGraphVideoWindow(CFilterGraph* graph) : CRendererForwarder(graph, IID_IVideoWindow) {}

    HRESULT put_Owner(OAHWND o) override
    {
        // Capturing by reference is enough because Forward runs the lambda before returning.
        return Forward([&](IVideoWindow* w) { return w->put_Owner(o); });
    }
    HRESULT get_Owner(OAHWND* o) override
    {
        return Forward([&](IVideoWindow* w) { return w->get_Owner(o); });
    }
    HRESULT put_WindowStyle(long s) override
    {
        return Forward([&](IVideoWindow* w) { return w->put_WindowStyle(s); });
    }
    HRESULT put_MessageDrain(OAHWND d) override
    {
        return Forward([&](IVideoWindow* w) { return w->put_MessageDrain(d); });
    }
    HRESULT put_Visible(long v) override
    {
        return Forward([&](IVideoWindow* w) { return w->put_Visible(v); });
    }
    HRESULT get_Visible(long* v) override
    {
        return Forward([&](IVideoWindow* w) { return w->get_Visible(v); });
    }
    HRESULT put_AutoShow(long a) override
    {
        return Forward([&](IVideoWindow* w) { return w->put_AutoShow(a); });
    }
    HRESULT SetWindowPosition(long l, long t, long width, long height) override
    {
        return Forward([&](IVideoWindow* w) { return w->SetWindowPosition(l, t, width, height); });
    }
    HRESULT GetWindowPosition(long* l, long* t, long* width, long* height) override
    {
        return Forward([&](IVideoWindow* w) { return w->GetWindowPosition(l, t, width, height); });
    }
    HRESULT get_FullScreenMode(long* m) override
    {
        return Forward([&](IVideoWindow* w) { return w->get_FullScreenMode(m); });
    }
    HRESULT put_FullScreenMode(long m) override
    {
        return Forward([&](IVideoWindow* w) { return w->put_FullScreenMode(m); });
    }
};

class CGraphBasicVideo final : public CRendererForwarder<IBasicVideo> {
public:
    explicit CGraphBasicVideo(CFilterGraph* graph) : CRendererForwarder(graph, IID_IBasicVideo) {}
    HRESULT GetVideoSize(long* width, long* height) override
    {
        return Forward([&](IBasicVideo* b) { return b->GetVideoSize(width, height); });
    }
};

// ---- the graph ----------------------------------------------------------------

CFilterGraph::CFilterGraph() : CUnknown("Filter graph", nullptr)
{
    // Allocation failure here throws, since plain new is used.
    m_pWindow = new CGraphVideoWindow(this);
    m_pBasic = new CGraphBasicVideo(this);
    if (!EnsureGstreamer())
        return;
    m_pipeline = gst_pipeline_new(nullptr);
    // gst_pipeline_new returns a floating reference; sinking it makes the graph its owner, and the
    // destructor's unref drops that reference.
    gst_object_ref_sink(m_pipeline);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    // A sync handler runs on whatever thread posts the message, with this graph as its data, so
    // the graph must outlive the handler.
    gst_bus_set_sync_handler(bus, OnBusMessage, this, nullptr);
    gst_object_unref(bus);
}

// Everything goes while the graph is still whole: the filters' pins hold
// references on each other's filters, which only disconnecting breaks.
void CFilterGraph::OnFinalRelease()
{
    // Stopping first removes the watchdog and brings the pipeline to NULL before elements leave
    // it. Removing from the back avoids shifting the vector.
    Stop();
    while (!m_filters.empty()) RemoveFilter(m_filters.back().filter);
}

CFilterGraph::~CFilterGraph()
{
    if (m_pipeline) {
        GstBus* bus = gst_element_get_bus(m_pipeline);
        // The handler is cleared before the last unref so that messages posted while the pipeline
        // is torn down no longer reach a graph being destroyed.
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_pipeline);
    }
    delete m_pWindow;
    delete m_pBasic;
}

HRESULT CFilterGraph::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IGraphBuilder || riid == IID_IFilterGraph)
        return GetInterface(static_cast<IGraphBuilder*>(this), ppv);
    if (riid == IID_IMediaControl)
        return GetInterface(static_cast<IMediaControl*>(this), ppv);
    if (riid == IID_IMediaEventEx)
        return GetInterface(static_cast<IMediaEventEx*>(this), ppv);
    // Both answers are forwarder objects owned by the graph rather than the graph itself.
    if (riid == IID_IVideoWindow)
        return GetInterface(m_pWindow, ppv);
    if (riid == IID_IBasicVideo)
        return GetInterface(m_pBasic, ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// The most recently added renderer whose input is connected (the one the
// capture path ends in), else the most recently added one.
template <class I>
HRESULT CFilterGraph::RendererInterface(REFIID riid, I** out)
{
    *out = nullptr;
    // Example with filters added as A, B, C, where A and C are renderers and neither is connected.
    // C becomes the fallback, B fails the query, and A is released, so C is returned. If A's input
    // were connected, A would be returned and C released.
    I* fallback = nullptr;
    for (auto it = m_filters.rbegin(); it != m_filters.rend() && *out == nullptr; ++it) {
        I* candidate = nullptr;
        if (FAILED(it->filter->QueryInterface(riid, reinterpret_cast<void**>(&candidate))))
            continue;
        IEnumPins* pins = nullptr;
        bool connected = false;
        if (SUCCEEDED(it->filter->EnumPins(&pins))) {
            IPin* pin = nullptr;
            // A pin that CGraphPin::FromPin does not recognise counts as unconnected. The search
            // stops at the first connected input pin.
            while (!connected && pins->Next(1, &pin, nullptr) == S_OK) {
                CGraphPin* p = CGraphPin::FromPin(pin);
                connected = p && p->Direction() == PINDIR_INPUT && p->IsConnected();
                pin->Release();
            }
            pins->Release();
        }
        if (connected)
            *out = candidate;
        else if (fallback == nullptr)
            fallback = candidate;
        else
            candidate->Release();
    }
    if (*out == nullptr) {
        *out = fallback;
    } else if (fallback) {
        fallback->Release();
    }
    // The caller gets one reference, or nothing and VFW_E_NO_VIDEO_WINDOW when no filter answers
    // riid.
    return *out ? S_OK : VFW_E_NO_VIDEO_WINDOW;
}

// Compares pointers only, so it matches the exact interface pointer that was added.
bool CFilterGraph::Holds(IBaseFilter* filter) const
{
    return std::any_of(m_filters.begin(), m_filters.end(),
                       [filter](const Member& m) { return m.filter == filter; });
}

// A null or empty name becomes "Filter". Taken names get a four-digit suffix: with "Cam" and "Cam
// 0001" both taken, the result is "Cam 0002".
std::string CFilterGraph::UniqueName(const char* wanted) const
{
    const std::string base = wanted && *wanted ? wanted : "Filter";
    auto taken = [this](const std::string& n) {
        return std::any_of(m_filters.begin(), m_filters.end(),
                           [&n](const Member& m) { return m.name == n; });
    };
    if (!taken(base))
        return base;
    for (int i = 1;; ++i) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " %04d", i);
        if (!taken(base + suffix))
            return base + suffix;
    }
}

HRESULT CFilterGraph::AddFilter(IBaseFilter* filter, const char* name)
{
    if (filter == nullptr)
        return E_POINTER;
    // The same filter pointer cannot be added twice.
    if (Holds(filter))
        return E_INVALIDARG;
    Member m{filter, UniqueName(name)};
    // The filter joins the graph before anything is stored, so a failed join leaves the list
    // unchanged and takes no reference.
    const HRESULT hr = filter->JoinFilterGraph(this, m.name.c_str());
    if (FAILED(hr))
        return hr;
    filter->AddRef();
    m_filters.push_back(std::move(m));
    return S_OK;
}

// Unknown filters give VFW_E_NOT_FOUND. Each pin is disconnected first, which also unlinks its
// pads.
HRESULT CFilterGraph::RemoveFilter(IBaseFilter* filter)
{
    auto it = std::find_if(m_filters.begin(), m_filters.end(),
                           [filter](const Member& m) { return m.filter == filter; });
    if (it == m_filters.end())
        return VFW_E_NOT_FOUND;
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(filter->EnumPins(&pins))) {
        IPin* pin = nullptr;
        while (pins->Next(1, &pin, nullptr) == S_OK) {
            Disconnect(pin);
            pin->Release();
        }
        pins->Release();
    }
    auto* element = static_cast<GstElement*>(filter->GetElement());
    // The element is stopped and taken out only if this pipeline is its parent; elements never
    // connected were never added.
    if (element && m_pipeline && GST_OBJECT_PARENT(element) == GST_OBJECT(m_pipeline)) {
        gst_element_set_state(element, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(m_pipeline), element);
    }
    // Erased before the final Release, since that Release may destroy the filter; the iterator is
    // not used afterwards.
    m_filters.erase(it);
    filter->JoinFilterGraph(nullptr, nullptr);
    filter->Release();
    return S_OK;
}

// Exact, case-sensitive match. On success the caller owns the added reference.
HRESULT CFilterGraph::FindFilterByName(const char* name, IBaseFilter** filter)
{
    if (name == nullptr || filter == nullptr)
        return E_POINTER;
    *filter = nullptr;
    for (const Member& m : m_filters)
        if (m.name == name) {
            *filter = m.filter;
            m.filter->AddRef();
            return S_OK;
        }
    return VFW_E_NOT_FOUND;
}

// Adds the filter's element to the pipeline on first use. An element already inside another bin
// gives E_FAIL. The element pointer is returned without a reference of its own.
HRESULT CFilterGraph::EnsureInPipeline(IBaseFilter* filter, GstElement** element)
{
    if (m_pipeline == nullptr)
        return E_FAIL;
    if (!Holds(filter))
        return VFW_E_NOT_IN_GRAPH;
    *element = static_cast<GstElement*>(filter->GetElement());
    if (*element == nullptr)
        return E_FAIL;
    if (GST_OBJECT_PARENT(*element) == nullptr && !gst_bin_add(GST_BIN(m_pipeline), *element))
        return E_FAIL;
    return GST_OBJECT_PARENT(*element) == GST_OBJECT(m_pipeline) ? S_OK : E_FAIL;
}

// The media type is ignored; the formats are settled by GStreamer when the pads are linked by
// name.
HRESULT CFilterGraph::ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE*)
{
    CGraphPin* from = CGraphPin::FromPin(out);
    CGraphPin* to = CGraphPin::FromPin(in);
    if (from == nullptr || to == nullptr)
        return E_POINTER;
    if (from->Direction() != PINDIR_OUTPUT || to->Direction() != PINDIR_INPUT)
        return VFW_E_CANNOT_CONNECT;
    // Each pin takes one connection; a pin must be disconnected before it can be linked again.
    if (from->IsConnected() || to->IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    GstElement* fromElement = nullptr;
    GstElement* toElement = nullptr;
    HRESULT hr = EnsureInPipeline(from->Filter(), &fromElement);
    if (SUCCEEDED(hr))
        hr = EnsureInPipeline(to->Filter(), &toElement);
    if (FAILED(hr))
        return hr;
    if (!gst_element_link_pads(fromElement, from->PadName(), toElement, to->PadName()))
        return VFW_E_CANNOT_CONNECT;
    // Each side records the other pin, so Disconnect can start from either end.
    from->SetConnected(in);
    to->SetConnected(out);
    GUID category{};
    from->QueryCategory(&category);
    // Only capture pins get the buffer probe that feeds the stall watchdog.
    if (category == PIN_CATEGORY_CAPTURE)
        WatchCapturePin(fromElement, from->PadName());
    return S_OK;
}

// A pin without a peer gives S_FALSE. The output side is worked out first because unlinking needs
// the pads in source-then-sink order.
HRESULT CFilterGraph::Disconnect(IPin* pin)
{
    CGraphPin* p = CGraphPin::FromPin(pin);
    if (p == nullptr)
        return E_POINTER;
    IPin* peer = nullptr;
    if (p->ConnectedTo(&peer) != S_OK)
        return S_FALSE;
    CGraphPin* q = CGraphPin::FromPin(peer);
    CGraphPin* out = p->Direction() == PINDIR_OUTPUT ? p : q;
    CGraphPin* in = out == p ? q : p;
    auto* outElement = static_cast<GstElement*>(out->Filter()->GetElement());
    auto* inElement = static_cast<GstElement*>(in->Filter()->GetElement());
    if (outElement && inElement)
        gst_element_unlink_pads(outElement, out->PadName(), inElement, in->PadName());
    p->SetConnected(nullptr);
    if (q)
        q->SetConnected(nullptr);
    // Drops the reference that ConnectedTo handed out.
    peer->Release();
    return S_OK;
}

// Links directly when the two ends can agree on a format, else through a
// colour converter added to the graph.
HRESULT CFilterGraph::Connect(IPin* out, IPin* in)
{
    // Direction and existing connections are not checked here; ConnectDirect checks them on every
    // path.
    CGraphPin* from = CGraphPin::FromPin(out);
    CGraphPin* to = CGraphPin::FromPin(in);
    if (from == nullptr || to == nullptr)
        return E_POINTER;
    GstElement* fromElement = nullptr;
    GstElement* toElement = nullptr;
    HRESULT hr = EnsureInPipeline(from->Filter(), &fromElement);
    if (SUCCEEDED(hr))
        hr = EnsureInPipeline(to->Filter(), &toElement);
    if (FAILED(hr))
        return hr;
    GstPad* fromPad = gst_element_get_static_pad(fromElement, from->PadName());
    GstPad* toPad = gst_element_get_static_pad(toElement, to->PadName());
    bool agree = false;
    if (fromPad && toPad) {
        GstCaps* a = gst_pad_query_caps(fromPad, nullptr);
        GstCaps* b = gst_pad_query_caps(toPad, nullptr);
        // Both pads' full caps are queried with no filter; any overlap is enough for a direct
        // link.
        agree = gst_caps_can_intersect(a, b);
        gst_caps_unref(a);
        gst_caps_unref(b);
    }
    if (fromPad)
        gst_object_unref(fromPad);
    if (toPad)
        gst_object_unref(toPad);
    if (agree)
        return ConnectDirect(out, in, nullptr);

    IBaseFilter* converter = MakeColourConverter();
    // AddFilter takes the graph's own reference, so releasing the creation reference below leaves
    // the converter alive inside the graph.
    hr = converter ? AddFilter(converter, "Colour Space Converter") : E_OUTOFMEMORY;
    if (converter)
        converter->Release();
    if (FAILED(hr))
        return hr;
    IEnumPins* pins = nullptr;
    IPin* cin = nullptr;
    IPin* cout = nullptr;
    converter->EnumPins(&pins);
    // The converter's first enumerated pin is taken as its input and the second as its output.
    pins->Next(1, &cin, nullptr);
    pins->Next(1, &cout, nullptr);
    pins->Release();
    hr = ConnectDirect(out, cin, nullptr);
    if (SUCCEEDED(hr))
        hr = ConnectDirect(cout, in, nullptr);
    cin->Release();
    cout->Release();
    // On failure the converter is removed again, which also undoes a first link that did succeed.
    if (FAILED(hr))
        RemoveFilter(converter);
    return hr;
}

// ---- run and stop ---------------------------------------------------------------

HRESULT CFilterGraph::Run()
{
    if (m_pipeline == nullptr)
        return E_FAIL;
    {
        std::lock_guard lock(m_eventLock);
        // Each run may report one fault again.
        m_faultQueued = false;
    }
    // The stall time counts from the start, so a source gets the whole timeout to deliver its
    // first frame.
    m_lastFrameNs.store(NowNs());
    m_running = true;
    if (FAILED(SetElementFilterState(m_pipeline, State_Running))) {
        // The element's error is on its way as an event.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        m_running = false;
        return E_FAIL;
    }
    // The watchdog starts only after the pipeline has started.
    StartWatchdog();
    return S_OK;
}

HRESULT CFilterGraph::Pause()
{
    if (m_pipeline == nullptr)
        return E_FAIL;
    // Changes only the pipeline state; the watchdog and m_running are left as they are.
    return SetElementFilterState(m_pipeline, State_Paused);
}

HRESULT CFilterGraph::Stop()
{
    // Removing the watchdog first means no stall is reported while the pipeline goes down. Stop
    // works with or without a pipeline.
    StopWatchdog();
    m_running = false;
    if (m_pipeline == nullptr)
        return S_OK;
    // Down to NULL rather than READY: that also frees what the elements
    // hold, the devices among them.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    return S_OK;
}

HRESULT CFilterGraph::GetState(long milliseconds, OAFilterState* state)
{
    if (state == nullptr)
        return E_POINTER;
    *state = ElementFilterState(m_pipeline, std::max(0L, milliseconds));
    return S_OK;
}

// ---- events ---------------------------------------------------------------------

HRESULT CFilterGraph::SetNotifyWindow(OAHWND window, long message, std::intptr_t instance)
{
    // Taken under the lock because Queue reads these fields from streaming threads.
    std::lock_guard lock(m_eventLock);
    m_notifyWindow = window;
    m_notifyMessage = message;
    m_notifyInstance = instance;
    return S_OK;
}

// The wait is ignored: an empty queue gives E_ABORT at once. The text is duplicated with strdup,
// and FreeEventParams frees it.
HRESULT CFilterGraph::GetEvent(long* code, std::intptr_t* param1, std::intptr_t* param2, long)
{
    if (code == nullptr || param1 == nullptr || param2 == nullptr)
        return E_POINTER;
    std::lock_guard lock(m_eventLock);
    if (m_events.empty())
        return E_ABORT;
    GraphEvent e = std::move(m_events.front());
    m_events.pop_front();
    *code = e.code;
    *param1 = e.hr;
    *param2 = reinterpret_cast<std::intptr_t>(strdup(e.text.c_str()));
    return S_OK;
}

HRESULT CFilterGraph::FreeEventParams(long code, std::intptr_t, std::intptr_t param2)
{
    // Every event the graph queues has one of these two codes, so every text copy handed out is
    // freed here.
    if (code == EC_ERRORABORT || code == EC_DEVICE_LOST)
        std::free(reinterpret_cast<char*>(param2));
    return S_OK;
}

// After the first event of a run, later ones are dropped until Run clears the flag. The window
// fields are copied under the lock and posted outside it, so no streaming thread holds the lock
// during PostMessage.
void CFilterGraph::Queue(GraphEvent event)
{
    OAHWND window;
    long message;
    std::intptr_t instance;
    {
        std::lock_guard lock(m_eventLock);
        if (m_faultQueued)
            return;
        m_faultQueued = true;
        m_events.push_back(std::move(event));
        window = m_notifyWindow;
        message = m_notifyMessage;
        instance = m_notifyInstance;
    }
    if (window)
        PostMessage(window, static_cast<UINT>(message), 0, instance);
}

// Any thread: errors become events. Nothing else reads the bus, so every
// message ends here (also while the pipeline is going down, when a bus
// watch would already have been flushed).
GstBusSyncReply CFilterGraph::OnBusMessage(GstBus*, GstMessage* message, gpointer self)
{
    // Every other message type is discarded.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        static_cast<CFilterGraph*>(self)->Queue(EventFromError(error));
        g_clear_error(&error);
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        // A source with an end (a video file) has no more frames to give.
        static_cast<CFilterGraph*>(self)->Queue(
            {EC_ERRORABORT, HRESULT_FROM_WIN32(ERROR_HANDLE_EOF),
             "The video capture device came to the end of its video."});
    }
    // Dropping keeps messages out of the bus queue, which nothing reads.
    return GST_BUS_DROP;
}

// The probe stays on the pad for as long as the pad exists and carries the graph pointer with no
// destroy notify.
void CFilterGraph::WatchCapturePin(GstElement* element, const char* padName)
{
    GstPad* pad = gst_element_get_static_pad(element, padName);
    if (pad == nullptr)
        return;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, OnCaptureBuffer, this, nullptr);
    gst_object_unref(pad);
}

GstPadProbeReturn CFilterGraph::OnCaptureBuffer(GstPad*, GstPadProbeInfo*, gpointer self)
{
    // Relaxed ordering is enough because only this timestamp is shared.
    static_cast<CFilterGraph*>(self)->m_lastFrameNs.store(NowNs(), std::memory_order_relaxed);
    return GST_PAD_PROBE_OK;
}

// The watchdog runs on the UI thread's main context while the graph runs.
void CFilterGraph::StartWatchdog()
{
    // Calling it twice has no effect. The last look is reset so the first tick is not mistaken for
    // a pause.
    if (m_watchdog == 0) {
        m_lastLookNs = NowNs();
        // Attached to the default main context, so the ticks happen only while that context is
        // being iterated.
        m_watchdog = g_timeout_add(kWatchdogPeriodMs, OnWatchdog, this);
    }
}

void CFilterGraph::StopWatchdog()
{
    // Clearing the id lets StartWatchdog install a new source.
    if (m_watchdog != 0) {
        g_source_remove(m_watchdog);
        m_watchdog = 0;
    }
}

gboolean CFilterGraph::OnWatchdog(gpointer self)
{
    auto* graph = static_cast<CFilterGraph*>(self);
    const std::int64_t now = NowNs();
    // Example: after 5 seconds stopped in a debugger, the gap is above one second, so the last
    // frame time is raised to now and no stall is reported for that time.
    const std::int64_t sinceLook = now - graph->m_lastLookNs;
    graph->m_lastLookNs = now;
    // After a pause the source is given its whole time again, counted from
    // now. The streaming thread's newer frame, if any, wins.
    if (sinceLook > kPausedAfterNs) {
        std::int64_t last = graph->m_lastFrameNs.load(std::memory_order_relaxed);
        // The compare-exchange only raises the timestamp. If the streaming thread stored a newer
        // one, last reaches now or more and the loop ends.
        while (last < now &&
               !graph->m_lastFrameNs.compare_exchange_weak(last, now, std::memory_order_relaxed)) {
        }
    }
    const std::int64_t silent = now - graph->m_lastFrameNs.load(std::memory_order_relaxed);
    // The cast keeps the product from overflowing int: 4000 ms is 4,000,000,000 ns. A stall is
    // queued on every tick after that, but Queue keeps only the first of the run.
    if (graph->m_running && silent > std::int64_t(StallTimeoutMs()) * 1000000)
        graph->Queue({EC_ERRORABORT, HRESULT_FROM_WIN32(ERROR_TIMEOUT),
                      "The video capture device stopped delivering frames."});
    // The source ends only through StopWatchdog.
    return G_SOURCE_CONTINUE;
}

}  // namespace

HRESULT CreateFilterGraph(REFIID riid, void** ppv)
{
    // Hands the new graph out through the requested interface.
    return HandOutNewObject(new CFilterGraph, riid, ppv);
}

namespace {
// The comma expression makes the registration run during static initialisation, with the flag
// ending up true.
const bool g_graphRegistered = (CoRegisterBuiltinClass(CLSID_FilterGraph, CreateFilterGraph), true);
}  // namespace
