// The video renderer's element (see video_output.h). Recording goes from an
// appsink at the end of a branch of the element's own to the run's recording
// (recording.h), which outlives the element.
#include "dshow/renderer/video_output.h"

#include <gst/app/gstappsink.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dshow/renderer/recording.h"

struct OutputNotice {
    bool alive = true;  // read and written on the UI thread only
    std::function<void()> started;
};

namespace {

// What the element keeps, for as long as it lives.
struct OutputState {
    // width << 32 | height of the last caps on the sink pad; 0 before any.
    std::atomic<std::uint64_t> size{0};
    GstElement* element = nullptr;     // the element this is the state of
    std::string path;                  // the recording's file; empty: no recording
    GstElement* recordSize = nullptr;  // the recording branch's caps filter

    std::mutex noticeLock;
    std::shared_ptr<OutputNotice> notice;
};

struct OutputBin {
    GstBin parent;
    OutputState* state;
};
struct OutputBinClass {
    GstBinClass parent;
};

gpointer g_parentClass = nullptr;

OutputState* StateOf(GstElement* element)
{
    return reinterpret_cast<OutputBin*>(element)->state;
}

bool SizeOf(const GstCaps* caps, int* width, int* height)
{
    if (caps == nullptr || gst_caps_is_any(caps) || gst_caps_get_size(caps) == 0)
        return false;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    return gst_structure_get_int(s, "width", width) && gst_structure_get_int(s, "height", height) &&
           *width > 0 && *height > 0;
}

// ---- recording ----------------------------------------------------------------

// The recording branch scales its frames to the recording's size, once the
// recording has one (the first frame's).
void ScaleToRecording(OutputState* st)
{
    int width = 0, height = 0;
    if (st->recordSize == nullptr || !recording::Size(&width, &height))
        return;
    GstCaps* caps =
        gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width, "height", G_TYPE_INT, height,
                            "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    g_object_set(st->recordSize, "caps", caps, nullptr);
    gst_caps_unref(caps);
}

GstFlowReturn OnSample(GstAppSink* appsink, gpointer data)
{
    auto* st = static_cast<OutputState*>(data);
    GstSample* sample = gst_app_sink_pull_sample(appsink);
    if (sample == nullptr)
        return GST_FLOW_OK;
    // A frame of another size (the source changed its format) is left out
    // while the branch learns to scale.
    if (!recording::Push(st->element, sample))
        ScaleToRecording(st);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void OnEos(GstAppSink*, gpointer data)
{
    recording::EndOfStream(static_cast<OutputState*>(data)->element);
}

// ---- the element ----------------------------------------------------------------

// Tells the UI thread that the element started. Always through the main
// context: the state change may run on any thread.
void AnnounceStart(OutputState* st)
{
    std::shared_ptr<OutputNotice> notice;
    {
        std::lock_guard lock(st->noticeLock);
        notice = st->notice;
    }
    if (!notice)
        return;
    using Held = std::shared_ptr<OutputNotice>;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            const Held& n = *static_cast<Held*>(data);
            if (n->alive && n->started)
                n->started();
            return G_SOURCE_REMOVE;
        },
        new Held(std::move(notice)), [](gpointer data) { delete static_cast<Held*>(data); });
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition)
{
    OutputState* st = StateOf(element);
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED && !st->path.empty()) {
        if (!recording::Begin(element, st->path))
            return GST_STATE_CHANGE_FAILURE;
        ScaleToRecording(st);
    }
    const GstStateChangeReturn ret =
        GST_ELEMENT_CLASS(g_parentClass)->change_state(element, transition);
    switch (transition) {
        case GST_STATE_CHANGE_READY_TO_PAUSED:
            if (ret == GST_STATE_CHANGE_FAILURE)
                recording::Pause(element);
            else
                AnnounceStart(st);
            break;
        case GST_STATE_CHANGE_PAUSED_TO_READY:
            recording::Pause(element);
            break;
        default:
            break;
    }
    return ret;
}

void InstanceInit(GTypeInstance* instance, gpointer)
{
    auto* bin = reinterpret_cast<OutputBin*>(instance);
    bin->state = new OutputState;
    bin->state->element = GST_ELEMENT(instance);
}

void Finalize(GObject* object)
{
    OutputState* st = StateOf(GST_ELEMENT(object));
    recording::Pause(GST_ELEMENT(object));
    // The last reference may be dropped on any thread; taking the lock
    // orders this with the owner's last word on the notice.
    {
        std::lock_guard lock(st->noticeLock);
        st->notice.reset();
    }
    delete st;
    G_OBJECT_CLASS(g_parentClass)->finalize(object);
}

void ClassInit(gpointer klass, gpointer)
{
    g_parentClass = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    element->change_state = ChangeState;
    gst_element_class_set_static_metadata(element, "Orvex video output", "Sink/Video",
                                          "Shows, discards or records raw video", "Orvex");
}

GType OutputBinType()
{
    static GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(OutputBinClass);
        info.class_init = ClassInit;
        info.instance_size = sizeof(OutputBin);
        info.instance_init = InstanceInit;
        return g_type_register_static(GST_TYPE_BIN, "OrvexVideoOutput", &info, GTypeFlags(0));
    }();
    return type;
}

GstPadProbeReturn OnCaps(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        int width = 0, height = 0;
        if (SizeOf(caps, &width, &height))
            static_cast<OutputState*>(data)->size.store(
                (std::uint64_t(width) << 32) | std::uint32_t(height), std::memory_order_relaxed);
    }
    return GST_PAD_PROBE_OK;
}

// Elements by factory name; empty when one is missing.
std::vector<GstElement*> MakeAll(std::initializer_list<const char*> factories)
{
    std::vector<GstElement*> made;
    for (const char* factory : factories)
        made.push_back(gst_element_factory_make(factory, nullptr));
    for (GstElement* e : made)
        if (e == nullptr) {
            for (GstElement* m : made)
                if (m)
                    gst_object_unref(gst_object_ref_sink(m));
            return {};
        }
    return made;
}

void AddLinked(GstElement* bin, const std::vector<GstElement*>& chain)
{
    GstElement* previous = nullptr;
    for (GstElement* e : chain) {
        gst_bin_add(GST_BIN(bin), e);
        if (previous)
            gst_element_link(previous, e);
        previous = e;
    }
}

}  // namespace

std::unique_ptr<VideoOutput> VideoOutput::Make(Kind kind, const std::string& path)
{
    const bool display = kind == Kind::Display;
    const bool records = kind == Kind::Record || (display && !path.empty());
    // What is shown (or discarded at a display's pace), and what is recorded:
    // with a display, a branch of its own, whose queue drops the oldest
    // frames rather than ever hold the picture back.
    std::vector<GstElement*> shown;
    if (display)
        shown = MakeAll({"videoconvert", "gtksink"});
    else if (kind == Kind::Discard)
        shown = MakeAll({"fakesink"});
    std::vector<GstElement*> recorded;
    if (records)
        recorded =
            display ? MakeAll({"tee", "queue", "videoconvert", "videoscale", "capsfilter",
                               "jpegenc", "appsink"})
                    : MakeAll({"videoconvert", "videoscale", "capsfilter", "jpegenc", "appsink"});
    if ((kind != Kind::Record && shown.empty()) || (records && recorded.empty())) {
        for (GstElement* e : shown) gst_object_unref(gst_object_ref_sink(e));
        for (GstElement* e : recorded) gst_object_unref(gst_object_ref_sink(e));
        return nullptr;
    }
    auto* bin = GST_ELEMENT(gst_object_ref_sink(g_object_new(OutputBinType(), nullptr)));
    OutputState* st = StateOf(bin);
    if (display) {
        // Like a window's video, the picture fills the area it is given.
        g_object_set(shown.back(), "force-aspect-ratio", FALSE, nullptr);
    } else if (kind == Kind::Discard) {
        // Frames go at the pace a display would take them.
        g_object_set(shown.back(), "sync", TRUE, nullptr);
    }
    GstElement* tee = nullptr;
    if (records) {
        st->path = path;
        GstElement* appsink = recorded.back();
        st->recordSize = recorded[recorded.size() - 3];
        if (display) {
            tee = recorded.front();
            recorded.erase(recorded.begin());
            g_object_set(recorded.front(), "leaky", 2, "max-size-buffers", 30u, "max-size-bytes",
                         0u, "max-size-time", G_GUINT64_CONSTANT(0), nullptr);
            // The display paces the frames; the recording keeps up.
            g_object_set(appsink, "sync", FALSE, "async", FALSE, nullptr);
        } else {
            // Frames go at the pace a display would take them.
            g_object_set(appsink, "sync", TRUE, nullptr);
        }
        GstAppSinkCallbacks callbacks{};
        callbacks.eos = OnEos;
        callbacks.new_sample = OnSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, st, nullptr);
    }
    AddLinked(bin, shown);
    AddLinked(bin, recorded);
    GstElement* entry = shown.empty() ? recorded.front() : shown.front();
    if (tee != nullptr) {
        gst_bin_add(GST_BIN(bin), tee);
        gst_element_link(tee, shown.front());
        gst_element_link(tee, recorded.front());
        entry = tee;
    }
    GstPad* target = gst_element_get_static_pad(entry, "sink");
    GstPad* ghost = gst_ghost_pad_new("sink", target);
    gst_object_unref(target);
    gst_pad_add_probe(ghost, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnCaps, st, nullptr);
    gst_element_add_pad(bin, ghost);

    std::unique_ptr<VideoOutput> out(new VideoOutput(bin));
    if (display)
        g_object_get(shown.back(), "widget", &out->m_widget, nullptr);
    return out;
}

VideoOutput::VideoOutput(GstElement* bin) : m_bin(bin), m_notice(std::make_shared<OutputNotice>())
{
    OutputState* st = StateOf(bin);
    std::lock_guard lock(st->noticeLock);
    st->notice = m_notice;
}

VideoOutput::~VideoOutput()
{
    m_notice->alive = false;
    {
        OutputState* st = StateOf(m_bin);
        std::lock_guard lock(st->noticeLock);
        st->notice.reset();
    }
    if (m_widget)
        g_object_unref(m_widget);
    gst_object_unref(m_bin);
}

void VideoOutput::OnStarted(std::function<void()> started)
{
    m_notice->started = std::move(started);
}

bool VideoOutput::VideoSize(int* width, int* height) const
{
    const std::uint64_t size = StateOf(m_bin)->size.load(std::memory_order_relaxed);
    if (size != 0) {
        *width = static_cast<int>(size >> 32);
        *height = static_cast<int>(size & 0xFFFFFFFFu);
        return true;
    }
    // Not negotiated yet: what upstream offers, when that is one size.
    GstPad* pad = gst_element_get_static_pad(m_bin, "sink");
    GstCaps* caps = gst_pad_peer_query_caps(pad, nullptr);
    gst_object_unref(pad);
    const bool known = SizeOf(caps, width, height);
    if (caps)
        gst_caps_unref(caps);
    return known;
}
