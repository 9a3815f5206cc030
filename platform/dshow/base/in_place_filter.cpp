// CTransInPlaceFilter and its element, an in-place GstBaseTransform.
#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <exception>
#include <mutex>

#include "dshow/base/gst_support.h"
#include "dshow/base/in_place_filter.h"
#include "dshow/base/pipeline_state.h"

// Shared by the filter object and its element. The element owns it; the
// object detaches itself when it goes, under the lock, so that a Transform in
// progress finishes first and no later buffer reaches the object.
struct FilterLink {
    // Every callback that reads filter takes this lock, and TransformIp holds it through
    // Transform, so DetachElement blocks until a running Transform returns. Being recursive, the
    // same thread may take it again.
    std::recursive_mutex lock;  // the receive lock
    // Null once the object has detached; each callback then lets caps and buffers pass unchanged.
    CTransInPlaceFilter* filter = nullptr;
    // Decides between read-write and read-only mapping in TransformIp.
    bool modifiesData = true;
    // Limits the failed-map warning to one per element.
    bool warnedMap = false;
};

// Lets the element's callbacks reach the filter's type tests.
struct InPlaceAccess {
    static HRESULT CheckInputType(CTransInPlaceFilter* f, const CMediaType* mt)
    {
        return f->CheckInputType(mt);
    }
};

namespace {

// Set while this thread is inside a filter's Transform; the drop asked for
// meanwhile.
thread_local bool t_inTransform = false;
// Thread-local, so a drop asked on one streaming thread cannot affect a buffer another thread is
// transforming.
thread_local bool t_dropAsked = false;

// One mapped buffer as a sample; lives on the stack for one Transform call,
// so AddRef and Release count nothing.
class CMappedSample final : public IMediaSample {
public:
    // Keeps a reference to the caller's map info, so the sample is usable only while that
    // GstMapInfo and its mapping live.
    CMappedSample(GstBuffer* buffer, const GstMapInfo& map) : m_buffer(buffer), m_map(map) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        if (riid == IID_IMediaSample || riid == IID_IUnknown) {
            *ppv = static_cast<IMediaSample*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed at 1 since the sample lives on the stack; nothing may keep it past the
    // Transform call.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT GetPointer(BYTE** buffer) override
    {
        if (buffer == nullptr)
            return E_POINTER;
        *buffer = m_map.data;
        return S_OK;
    }
    // GetSize reports the mapped capacity (maxsize), GetActualDataLength the bytes filled (size).
    long GetSize() override { return static_cast<long>(m_map.maxsize); }
    long GetActualDataLength() override { return static_cast<long>(m_map.size); }
    HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override
    {
        if (start == nullptr || end == nullptr)
            return E_POINTER;
        // GStreamer times are nanoseconds and sample times 100-nanosecond units, hence the
        // division by 100: a PTS of 33,333,333 ns gives 333,333.
        GstClockTime pts = GST_BUFFER_PTS(m_buffer), duration = GST_BUFFER_DURATION(m_buffer);
        // No PTS gives no time; with no valid duration the end is start + 1, which keeps end after
        // start.
        if (!GST_CLOCK_TIME_IS_VALID(pts))
            return VFW_E_SAMPLE_TIME_NOT_SET;
        *start = static_cast<REFERENCE_TIME>(pts / 100);
        *end = GST_CLOCK_TIME_IS_VALID(duration)
                   ? static_cast<REFERENCE_TIME>((pts + duration) / 100)
                   : *start + 1;
        return S_OK;
    }

private:
    GstBuffer* m_buffer;
    const GstMapInfo& m_map;
};

// The base transform must be the first member, so LinkOf can cast the instance pointer; link is
// created in init and deleted in Finalize.
struct OrvexInPlaceFilter {
    GstBaseTransform parent;
    FilterLink* link;
};

struct OrvexInPlaceFilterClass {
    GstBaseTransformClass parent_class;
};

// Registers the GType and defines orvex_in_place_filter_parent_class, through which accept_caps
// and finalize reach the base class.
G_DEFINE_TYPE(OrvexInPlaceFilter, orvex_in_place_filter, GST_TYPE_BASE_TRANSFORM)

GstStaticPadTemplate g_sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
// Both templates allow any caps; the filter's judgement applies only in TransformCaps, AcceptCaps
// and SetCaps.
GstStaticPadTemplate g_srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

FilterLink* LinkOf(GstBaseTransform* trans)
{
    // Sound only because each callback receives an instance of this element type.
    return reinterpret_cast<OrvexInPlaceFilter*>(trans)->link;
}

// Whether the filter accepts the (possibly unfixed) structure.
bool Accepts(CTransInPlaceFilter* filter, const GstStructure* s)
{
    // Fields that are not fixed read as 0, so CheckInputType sees zeros where a range or list
    // stood.
    CMediaType mt;
    MediaTypeFromStructure(s, &mt);
    return InPlaceAccess::CheckInputType(filter, &mt) == S_OK;
}

void AppendIfAccepted(CTransInPlaceFilter* filter, GstCaps* out, GstStructure* s,
                      const GstCapsFeatures* features)
{
    // Takes ownership of s: it either moves into out, with its own copy of the features, or is
    // freed.
    if (Accepts(filter, s))
        gst_caps_append_structure_full(out, s,
                                       features ? gst_caps_features_copy(features) : nullptr);
    else
        gst_structure_free(s);
}

// The part of caps the filter accepts. Raw video structures whose format is
// a list or is not given are split into one structure per format, so that
// the filter judges each format on its own. Buffers must be mappable, so
// only system memory passes.
GstCaps* AcceptedCaps(CTransInPlaceFilter* filter, GstCaps* caps)
{
    // ANY caps have no structures to judge, so they are replaced by bare raw video, which the
    // split below expands into every raw format.
    GstCaps* in = gst_caps_is_any(caps) ? gst_caps_from_string("video/x-raw") : gst_caps_ref(caps);
    GstCaps* out = gst_caps_new_empty();
    for (guint i = 0; i < gst_caps_get_size(in); ++i) {
        const GstStructure* s = gst_caps_get_structure(in, i);
        const GstCapsFeatures* features = gst_caps_get_features(in, i);
        // Structures with memory features other than system memory are dropped; absent or ANY
        // features pass.
        if (features != nullptr && !gst_caps_features_is_any(features) &&
            !gst_caps_features_is_equal(features, GST_CAPS_FEATURES_MEMORY_SYSTEM_MEMORY))
            continue;
        const GValue* format = gst_structure_get_value(s, "format");
        // Non-video structures, and video with a single fixed format, are judged whole.
        if (!gst_structure_has_name(s, "video/x-raw") || (format && G_VALUE_HOLDS_STRING(format))) {
            AppendIfAccepted(filter, out, gst_structure_copy(s), features);
            continue;
        }
        // A list of two formats becomes two structures, each judged alone; entries that are not
        // strings are skipped.
        if (format && GST_VALUE_HOLDS_LIST(format)) {
            for (guint k = 0; k < gst_value_list_get_size(format); ++k) {
                const GValue* one = gst_value_list_get_value(format, k);
                if (!G_VALUE_HOLDS_STRING(one))
                    continue;
                GstStructure* copy = gst_structure_copy(s);
                gst_structure_set_value(copy, "format", one);
                AppendIfAccepted(filter, out, copy, features);
            }
            continue;
        }
        if (format != nullptr)
            continue;  // a format field of another kind: nothing to judge
        guint count = 0;
        // No format at all: every raw format gst_video_formats_raw lists is tried, in the order it
        // lists them.
        const GstVideoFormat* formats = gst_video_formats_raw(&count);
        for (guint f = 0; f < count; ++f) {
            const char* name = gst_video_format_to_string(formats[f]);
            GstStructure* copy = gst_structure_copy(s);
            gst_structure_set(copy, "format", G_TYPE_STRING, name, nullptr);
            AppendIfAccepted(filter, out, copy, features);
        }
    }
    gst_caps_unref(in);
    return out;
}

GstCaps* TransformCaps(GstBaseTransform* trans, GstPadDirection, GstCaps* caps, GstCaps* filterCaps)
{
    FilterLink* link = LinkOf(trans);
    GstCaps* out;
    {
        // The lock keeps the filter from detaching mid-query; with no filter the caps pass
        // unchanged. Both directions are treated alike, as input and output caps of an in-place
        // element are the same.
        std::lock_guard lock(link->lock);
        out = link->filter ? AcceptedCaps(link->filter, caps) : gst_caps_ref(caps);
    }
    // NarrowToFilter consumes the reference held by out and returns the one the caller receives.
    return NarrowToFilter(out, filterCaps);
}

gboolean AcceptCaps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps)
{
    FilterLink* link = LinkOf(trans);
    {
        std::lock_guard lock(link->lock);
        if (link->filter != nullptr) {
            GstCaps* accepted = AcceptedCaps(link->filter, caps);
            // Every part of caps must lie inside what the filter accepts: caps listing two formats
            // of which the filter takes one fail the subset test.
            bool ok = !gst_caps_is_empty(accepted) && gst_caps_is_subset(caps, accepted);
            gst_caps_unref(accepted);
            if (!ok)
                return FALSE;
        }
    }
    // After the filter's own test, the base class still checks the caps against the pads.
    return GST_BASE_TRANSFORM_CLASS(orvex_in_place_filter_parent_class)
        ->accept_caps(trans, direction, caps);
}

gboolean SetCaps(GstBaseTransform* trans, GstCaps* incaps, GstCaps*)
{
    FilterLink* link = LinkOf(trans);
    std::lock_guard lock(link->lock);
    // Detached: any caps are agreed to, as buffers then pass untouched.
    if (link->filter == nullptr)
        return TRUE;
    CMediaType mt;
    // Only the first structure is read, as caps handed to set_caps are fixed.
    MediaTypeFromStructure(gst_caps_get_structure(incaps, 0), &mt);
    // In place, input and output share one type, so CheckTransform gets mt for both.
    return InPlaceAccess::CheckInputType(link->filter, &mt) == S_OK &&
           link->filter->CheckTransform(&mt, &mt) == S_OK;
}

GstFlowReturn TransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    FilterLink* link = LinkOf(trans);
    std::lock_guard lock(link->lock);
    if (link->filter == nullptr)
        return GST_FLOW_OK;
    GstMapInfo map;
    // A read-only filter maps read-only, so the buffer need not be writable.
    GstMapFlags flags = link->modifiesData ? GST_MAP_READWRITE : GST_MAP_READ;
    if (!gst_buffer_map(buffer, &map, flags)) {
        // Not mappable: the buffer goes on untouched rather than with a
        // null address in the filter's hands.
        if (!link->warnedMap)
            GST_ELEMENT_WARNING(trans, STREAM, FAILED, (nullptr), ("cannot map buffer"));
        link->warnedMap = true;
        return GST_FLOW_OK;
    }
    CMappedSample sample(buffer, map);
    HRESULT hr;
    // Both flags are reset before each call, so a drop asked during an earlier buffer cannot drop
    // this one.
    t_inTransform = true;
    t_dropAsked = false;
    try {
        hr = link->filter->Transform(&sample);
    } catch (...) {
        // An exception must not unwind through GStreamer's C frames.
        hr = E_UNEXPECTED;
    }
    // Cleared before unmapping, so a drop asked after Transform has returned is ignored.
    t_inTransform = false;
    gst_buffer_unmap(buffer, &map);
    // S_FALSE drops the buffer too; a drop request counts only when Transform succeeded, so a
    // failure still becomes an error.
    if (hr == S_FALSE || (t_dropAsked && SUCCEEDED(hr)))
        return GST_BASE_TRANSFORM_FLOW_DROPPED;
    if (FAILED(hr)) {
        // The HRESULT appears in hex, e.g. 0x8000ffff for E_UNEXPECTED.
        GST_ELEMENT_ERROR(trans, STREAM, FAILED, (nullptr),
                          ("Transform failed (0x%x)", static_cast<unsigned>(hr)));
        return GST_FLOW_ERROR;
    }
    return GST_FLOW_OK;
}

void orvex_in_place_filter_init(OrvexInPlaceFilter* self)
{
    // The element owns the link; the filter object only borrows the pointer.
    self->link = new FilterLink;
    // In place: TransformIp receives the buffer itself and no output buffer is allocated.
    gst_base_transform_set_in_place(&self->parent, TRUE);
}

void Finalize(GObject* object)
{
    // The link lasts until the element's last reference goes, which may be after the filter object
    // is gone; the object has detached by then.
    delete reinterpret_cast<OrvexInPlaceFilter*>(object)->link;
    G_OBJECT_CLASS(orvex_in_place_filter_parent_class)->finalize(object);
}

void orvex_in_place_filter_class_init(OrvexInPlaceFilterClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &g_sinkTemplate);
    gst_element_class_add_static_pad_template(element, &g_srcTemplate);
    gst_element_class_set_static_metadata(element, "Orvex in-place filter", "Filter/Video",
                                          "Hands each buffer to a filter object, in place",
                                          "Orvex");
    auto* base = GST_BASE_TRANSFORM_CLASS(klass);
    // FALSE stops the base class from switching to passthrough when caps match, which for an
    // in-place element is every time; TRUE still calls TransformIp when a read-only filter set
    // passthrough, so each buffer reaches the filter.
    base->passthrough_on_same_caps = FALSE;
    base->transform_ip_on_passthrough = TRUE;
    base->transform_caps = TransformCaps;
    base->accept_caps = AcceptCaps;
    base->set_caps = SetCaps;
    base->transform_ip = TransformIp;
}

}  // namespace

CTransInPlaceFilter::CTransInPlaceFilter(const char* name, LPUNKNOWN outer, REFCLSID clsid,
                                         HRESULT* phr, bool modifiesData, ComModuleState& module)
    : CGraphFilterBase(name, clsid, outer, module),
      m_pLink(nullptr),
      m_pElement(nullptr),
      m_bDebugModule(module.debug)
{
    // Pins are added before GStreamer is tried, so a filter whose element could not be made still
    // lists Input and Output; phr is written only on failure.
    m_pins.Add(this, "Input", PINDIR_INPUT, "sink");
    m_pins.Add(this, "Output", PINDIR_OUTPUT, "src");
    if (!EnsureGstreamer()) {
        if (phr)
            *phr = E_FAIL;
        return;
    }
    GstElement* element = GST_ELEMENT(g_object_new(orvex_in_place_filter_get_type(), nullptr));
    // g_object_new returns a floating reference; ref_sink turns it into the reference the object
    // holds and drops in its destructor.
    gst_object_ref_sink(element);
    auto* trans = GST_BASE_TRANSFORM(element);
    // A filter that only reads lets buffers pass without making them
    // writable.
    gst_base_transform_set_passthrough(trans, !modifiesData);
    // The link pointer is kept so DetachElement reaches it directly.
    m_pLink = reinterpret_cast<OrvexInPlaceFilter*>(element)->link;
    {
        // filter and modifiesData change together under the lock every callback takes.
        std::lock_guard lock(m_pLink->lock);
        m_pLink->filter = this;
        m_pLink->modifiesData = modifiesData;
    }
    // When GStreamer could not start, m_pElement stays null and GetState reports E_UNEXPECTED.
    m_pElement = element;
}

void CTransInPlaceFilter::DetachElement()
{
    // Waits for a Transform in progress; later buffers pass untouched.
    if (m_pLink != nullptr) {
        std::lock_guard lock(m_pLink->lock);
        m_pLink->filter = nullptr;
    }
}

// DetachElement runs here and again in the destructor; the second call only sets null once more.
void CTransInPlaceFilter::OnFinalRelease()
{
    DetachElement();
}

CTransInPlaceFilter::~CTransInPlaceFilter()
{
    // Detaching must precede the unref: if that was the element's last reference, Finalize deletes
    // the link that DetachElement locks.
    DetachElement();
    if (m_pElement != nullptr)
        gst_object_unref(m_pElement);
}

HRESULT CTransInPlaceFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IAMovieSetup)
        return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CGraphFilterBase::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CTransInPlaceFilter::Stop()
{
    // The filter's state is its element's; SetElementFilterState carries the state over to it.
    return SetElementFilterState(static_cast<GstElement*>(m_pElement), State_Stopped);
}

HRESULT CTransInPlaceFilter::Pause()
{
    return SetElementFilterState(static_cast<GstElement*>(m_pElement), State_Paused);
}

HRESULT CTransInPlaceFilter::Run(REFERENCE_TIME)
{
    return SetElementFilterState(static_cast<GstElement*>(m_pElement), State_Running);
}

// Unlike other filters, one without an element (GStreamer failed to start)
// has no state to report.
HRESULT CTransInPlaceFilter::GetState(DWORD milliseconds, FILTER_STATE* state)
{
    // Applies only when state is non-null; a null state still gets E_POINTER from the base.
    if (state != nullptr && m_pElement == nullptr)
        return E_UNEXPECTED;
    return CGraphFilterBase::GetState(milliseconds, state);
}

HRESULT CTransInPlaceFilter::JoinFilterGraph(IFilterGraph* graph, const char* name)
{
    // m_csFilter spans both the base call and the rename, so name and element name change
    // together; it is re-entrant, so the base call may take it again.
    CAutoLock lock(&m_csFilter);
    CGraphFilterBase::JoinFilterGraph(graph, name);
    // The element keeps its name while it sits in a bin.
    if (graph != nullptr && name != nullptr && m_pElement != nullptr &&
        GST_OBJECT_PARENT(m_pElement) == nullptr)
        gst_object_set_name(GST_OBJECT(m_pElement), name);
    return S_OK;
}

void* CTransInPlaceFilter::GetElement()
{
    return m_pElement;
}

HRESULT CTransInPlaceFilter::Register()
{
    const AMOVIESETUP_FILTER* setup = GetSetupData();
    // A filter without setup data has nothing to register, which is reported as S_FALSE rather
    // than an error.
    if (setup == nullptr)
        return S_FALSE;
    return FilterMapperRegister(CLSID_LegacyAmFilterCategory, *setup);
}

HRESULT CTransInPlaceFilter::Unregister()
{
    const AMOVIESETUP_FILTER* setup = GetSetupData();
    if (setup == nullptr)
        return S_FALSE;
    HRESULT hr = FilterMapperUnregister(CLSID_LegacyAmFilterCategory, *setup->clsID);
    // Unregistering a filter that was never registered counts as success.
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : hr;
}

HRESULT CTransInPlaceFilter::CheckTransform(const CMediaType*, const CMediaType*)
{
    return S_OK;
}

HRESULT CTransInPlaceFilter::GetMediaType(int, CMediaType*)
{
    // Only a debug module breaks; every module returns E_UNEXPECTED.
    if (m_bDebugModule)
        DbgBreak("CTransInPlaceFilter::GetMediaType should never be called");
    return E_UNEXPECTED;
}

const AMOVIESETUP_FILTER* CTransInPlaceFilter::GetSetupData()
{
    return nullptr;
}

void DropSampleInTransform()
{
    // Outside a Transform on this thread the request is ignored; inside one, TransformIp drops the
    // current buffer if Transform then succeeds.
    if (t_inTransform)
        t_dropAsked = true;
}
