// The video renderer's element (see video_output.h). Recording goes from an
// appsink at the end of a branch of the element's own to the run's recording
// (recording.h), which outlives the element.
#include "dshow/renderer/video_output.h"

#include <gst/app/gstappsink.h>
#include <gst/base/gstbasesink.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dshow/dshow.h"
#include "dshow/renderer/recording.h"
#include "dshow/renderer/time_histogram.h"

struct OutputNotice {
    bool alive = true;  // read and written on the UI thread only
    std::function<void()> started;
};

namespace {

// What the renderers saw of their frames (see GetRendererTiming). The
// delays are added on the streaming thread of the one renderer running at a
// time, the paints on the UI thread.
struct Timing {
    std::atomic<bool> on{false};
    std::atomic<long> arrived{0}, shown{0}, sinkDropped{0}, gaps{0}, painted{0};
    std::atomic<long long> latency{-1};
    std::atomic<long long> firstShownAt{-1};
    CTimeHistogram delay, paint;

    void Reset()
    {
        for (auto* n : {&arrived, &shown, &sinkDropped, &gaps, &painted}) n->store(0);
        latency.store(-1);
        firstShownAt.store(-1);
        delay.Reset();
        paint.Reset();
    }
};
Timing g_timing;

// What the element keeps, for as long as it lives.
struct OutputState {
    // width << 32 | height of the last caps on the sink pad; 0 before any.
    std::atomic<std::uint64_t> size{0};
    GstElement* element = nullptr;     // the element this is the state of
    std::string path;                  // the recording's file; empty: no recording
    GstElement* recordSize = nullptr;  // the recording branch's caps filter

    std::mutex noticeLock;
    std::shared_ptr<OutputNotice> notice;

    // Timing (only when it was on as the element was made); streaming
    // thread, or a state change while no frame flows.
    GstElement* sink = nullptr;  // the chain's last element, held by the bin
    GstSegment segment{};        // the sink pad's current one
    guint64 lastOffset = GST_BUFFER_OFFSET_NONE;
    guint64 rendered = 0, dropped = 0;  // the sink's counts, as last added
};

struct OrvexVideoOutput {
    GstBin parent;
    OutputState* state;
};
struct OrvexVideoOutputClass {
    GstBinClass parent;
};

G_DEFINE_TYPE(OrvexVideoOutput, orvex_video_output, GST_TYPE_BIN)

OutputState* StateOf(GstElement* element)
{
    return reinterpret_cast<OrvexVideoOutput*>(element)->state;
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

// ---- timing ----------------------------------------------------------------------

// The running time of a time stamp in a segment, or -1.
gint64 RunningTime(const GstSegment& segment, GstClockTime pts)
{
    if (!GST_CLOCK_TIME_IS_VALID(pts) || segment.format != GST_FORMAT_TIME)
        return -1;
    const guint64 t = gst_segment_to_running_time(&segment, GST_FORMAT_TIME, pts);
    return t == GST_CLOCK_TIME_NONE ? -1 : static_cast<gint64>(t);
}

// The element's running time now on its pipeline's clock, or -1.
gint64 RunningTimeNow(GstElement* element)
{
    GstClock* clock = gst_element_get_clock(element);
    if (clock == nullptr)
        return -1;
    const GstClockTime now = gst_clock_get_time(clock);
    const GstClockTime base = gst_element_get_base_time(element);
    gst_object_unref(clock);
    return now >= base ? static_cast<gint64>(now - base) : -1;
}

// A frame at the renderer's input: its delay so far, and the frames the
// source's numbering skipped before it.
GstPadProbeReturn OnFrameArrives(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* st = static_cast<OutputState*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!g_timing.on.load(std::memory_order_relaxed) || buffer == nullptr)
        return GST_PAD_PROBE_OK;
    g_timing.arrived.fetch_add(1, std::memory_order_relaxed);
    const guint64 offset = GST_BUFFER_OFFSET(buffer);
    if (offset != GST_BUFFER_OFFSET_NONE) {
        if (st->lastOffset != GST_BUFFER_OFFSET_NONE && offset > st->lastOffset + 1)
            g_timing.gaps.fetch_add(static_cast<long>(offset - st->lastOffset - 1),
                                    std::memory_order_relaxed);
        st->lastOffset = offset;
    }
    const gint64 stamp = RunningTime(st->segment, GST_BUFFER_PTS(buffer));
    GstElement* bin = GST_ELEMENT(GST_OBJECT_PARENT(pad));
    const gint64 now = bin ? RunningTimeNow(bin) : -1;
    if (stamp >= 0 && now >= 0)
        g_timing.delay.Add(now - stamp);
    return GST_PAD_PROBE_OK;
}

// The first frame a renderer showed since the timing was cleared: now, on
// the monotonic clock.
void NoteShown()
{
    if (g_timing.firstShownAt.load(std::memory_order_relaxed) >= 0)
        return;
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    long long none = -1;
    g_timing.firstShownAt.compare_exchange_strong(none, now);
}

// The sink's own counts since its start, and the latency it was configured
// with; while it is still playing, before they are cleared.
void CollectSinkTiming(OutputState* st)
{
    if (st->sink == nullptr || !GST_IS_BASE_SINK(st->sink))
        return;
    GstClockTime latency = gst_base_sink_get_latency(GST_BASE_SINK(st->sink));
    if (GST_CLOCK_TIME_IS_VALID(latency))
        g_timing.latency.store(static_cast<long long>(latency));
    GstStructure* stats = nullptr;
    g_object_get(st->sink, "stats", &stats, nullptr);
    if (stats == nullptr)
        return;
    guint64 rendered = 0, dropped = 0;
    gst_structure_get_uint64(stats, "rendered", &rendered);
    gst_structure_get_uint64(stats, "dropped", &dropped);
    gst_structure_free(stats);
    // The sink counts from its start; a pause and a resume come here twice.
    g_timing.shown.fetch_add(static_cast<long>(rendered - st->rendered));
    g_timing.sinkDropped.fetch_add(static_cast<long>(dropped - st->dropped));
    st->rendered = rendered;
    st->dropped = dropped;
}

// A paint of the video widget: the frame the sink last handed it, counted at
// its first paint.
struct PaintWatch {
    GWeakRef sink;
    GstClockTime lastPts = GST_CLOCK_TIME_NONE;
};

gboolean OnPainted(GtkWidget*, cairo_t*, gpointer data)
{
    auto* watch = static_cast<PaintWatch*>(data);
    if (!g_timing.on.load(std::memory_order_relaxed))
        return FALSE;
    auto* sink = static_cast<GstElement*>(g_weak_ref_get(&watch->sink));
    if (sink == nullptr)
        return FALSE;
    GstSample* sample = nullptr;
    g_object_get(sink, "last-sample", &sample, nullptr);
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
    const GstSegment* segment = sample ? gst_sample_get_segment(sample) : nullptr;
    if (buffer != nullptr && segment != nullptr && GST_BUFFER_PTS(buffer) != watch->lastPts) {
        watch->lastPts = GST_BUFFER_PTS(buffer);
        const gint64 stamp = RunningTime(*segment, GST_BUFFER_PTS(buffer));
        const gint64 now = RunningTimeNow(sink);
        if (stamp >= 0 && now >= 0) {
            NoteShown();
            g_timing.painted.fetch_add(1, std::memory_order_relaxed);
            g_timing.paint.Add(now - stamp);
        }
    }
    if (sample)
        gst_sample_unref(sample);
    gst_object_unref(sink);
    return FALSE;
}

void WatchPaints(GtkWidget* widget, GstElement* sink)
{
    auto* watch = new PaintWatch;
    g_weak_ref_init(&watch->sink, sink);
    g_signal_connect_data(
        widget, "draw", G_CALLBACK(OnPainted), watch,
        [](gpointer data, GClosure*) {
            auto* w = static_cast<PaintWatch*>(data);
            g_weak_ref_clear(&w->sink);
            delete w;
        },
        G_CONNECT_AFTER);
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
    // Before the sink stops, which clears its counts.
    if (transition == GST_STATE_CHANGE_PLAYING_TO_PAUSED && g_timing.on.load())
        CollectSinkTiming(st);
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
        gst_segment_init(&st->segment, GST_FORMAT_UNDEFINED);
        st->lastOffset = GST_BUFFER_OFFSET_NONE;
        st->rendered = st->dropped = 0;
    }
    const GstStateChangeReturn ret =
        GST_ELEMENT_CLASS(orvex_video_output_parent_class)->change_state(element, transition);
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

void orvex_video_output_init(OrvexVideoOutput* bin)
{
    bin->state = new OutputState;
    bin->state->element = GST_ELEMENT(bin);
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
    G_OBJECT_CLASS(orvex_video_output_parent_class)->finalize(object);
}

void orvex_video_output_class_init(OrvexVideoOutputClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    element->change_state = ChangeState;
    gst_element_class_set_static_metadata(element, "Orvex video output", "Sink/Video",
                                          "Shows, discards or records raw video", "Orvex");
}

GstPadProbeReturn OnEvent(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        if (segment)
            gst_segment_copy_into(segment, &static_cast<OutputState*>(data)->segment);
    }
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
    auto* bin =
        GST_ELEMENT(gst_object_ref_sink(g_object_new(orvex_video_output_get_type(), nullptr)));
    OutputState* st = StateOf(bin);
    if (display) {
        // The picture fills the area it is given as far as its shape lets
        // it, with black bars beside or above it: a player seen squat or
        // stretched in full screen is not the player.
        g_object_set(shown.back(), "force-aspect-ratio", TRUE, nullptr);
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
    gst_pad_add_probe(ghost, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnEvent, st, nullptr);
    const bool timed = g_timing.on.load();
    if (timed) {
        // The sink that paces the frames: the display's, or the recording's
        // without one.
        st->sink = shown.empty() ? recorded.back() : shown.back();
        gst_pad_add_probe(ghost, GST_PAD_PROBE_TYPE_BUFFER, OnFrameArrives, st, nullptr);
        // Without a display a frame is shown when the sink takes it, at its
        // time.
        if (kind == Kind::Discard) {
            g_object_set(st->sink, "signal-handoffs", TRUE, nullptr);
            g_signal_connect(st->sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*) {
                                 if (g_timing.on.load(std::memory_order_relaxed))
                                     NoteShown();
                             }),
                             nullptr);
        }
    }
    gst_element_add_pad(bin, ghost);

    std::unique_ptr<VideoOutput> out(new VideoOutput(bin));
    if (display) {
        g_object_get(shown.back(), "widget", &out->m_widget, nullptr);
        if (timed && out->m_widget)
            WatchPaints(out->m_widget, shown.back());
    }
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

void KeepRendererTiming(bool on)
{
    if (on)
        g_timing.Reset();
    g_timing.on.store(on);
}

RendererTiming GetRendererTiming()
{
    RendererTiming t;
    t.arrived = g_timing.arrived.load();
    t.shown = g_timing.shown.load();
    t.sinkDropped = g_timing.sinkDropped.load();
    t.sequenceGaps = g_timing.gaps.load();
    t.delayMedian = g_timing.delay.Quantile(0.5);
    t.delayP99 = g_timing.delay.Quantile(0.99);
    t.delayMax = g_timing.delay.Max();
    t.latency = g_timing.latency.load();
    t.painted = g_timing.painted.load();
    t.paintMedian = g_timing.paint.Quantile(0.5);
    t.paintP99 = g_timing.paint.Quantile(0.99);
    t.firstShownAt = g_timing.firstShownAt.load();
    return t;
}
