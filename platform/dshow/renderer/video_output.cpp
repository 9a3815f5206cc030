// The video renderer's element (see video_output.h).
//
// Recording goes through a pipeline of the element's own (appsrc,
// matroskamux, filesink), fed from an appsink at the end of the element's
// chain. Finishing a file then needs nothing of the graph's pipeline: the end
// of stream is given to appsrc, whose pipeline ends the file on its own
// thread, whatever state the graph's elements are in (a sink blocked in
// preroll could not pass an end of stream on).
//
// The file is streamable Matroska, written without a buffer of our own: each
// frame is in the file (in the system's cache) as soon as the muxer has
// passed it on, and nothing is ever written back at its start, so a file cut
// at any point, by a killed process or a full disk, decodes up to its last
// written frame. The end of a recording flushes the file to the disk.
#include "dshow/renderer/video_output.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/base/gstbasesink.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dshow/dshow.h"
#include "win/time_histogram.h"

struct OutputNotice {
    bool alive = true;  // read and written on the UI thread only
    std::function<void()> started;
};

namespace {

// How long the way down waits for a recording to be written out.
constexpr GstClockTime kFinishTimeout = GST_SECOND;

// The frames in the file of the current (or last) recording: those
// followed by more data, and the last one once the file holds all of it.
struct FileCount {
    std::mutex lock;
    std::string path;
    long frames = 0;
    std::uint64_t bytes = 0;       // given to the file sink so far
    std::uint64_t waitingEnd = 0;  // the waiting frame's last byte + 1; 0: none
};
FileCount g_file;

// What the renderers saw of their frames (see GetRendererTiming). The
// delays are added on the streaming thread of the one renderer running at a
// time, the paints on the UI thread.
struct Timing {
    std::atomic<bool> on{false};
    std::atomic<long> arrived{0}, shown{0}, sinkDropped{0}, gaps{0}, painted{0};
    std::atomic<long long> latency{-1};
    CTimeHistogram delay, paint;

    void Reset()
    {
        for (auto* n : {&arrived, &shown, &sinkDropped, &gaps, &painted}) n->store(0);
        latency.store(-1);
        delay.Reset();
        paint.Reset();
    }
};
Timing g_timing;

// What the element keeps, for as long as it lives.
struct OutputState {
    // width << 32 | height of the last caps on the sink pad; 0 before any.
    std::atomic<std::uint64_t> size{0};
    std::string path;  // the recording's file; empty: no recording

    // The recording, between the streaming thread and state changes.
    std::mutex lock;
    GstElement* recorder = nullptr;  // its pipeline
    GstElement* appsrc = nullptr;    // in recorder
    bool ended = false;              // appsrc was given the end of stream
    bool failed = false;             // the recorder reported an error

    std::mutex noticeLock;
    std::shared_ptr<OutputNotice> notice;

    // Timing (only when it was on as the element was made); streaming
    // thread, or a state change while no frame flows.
    GstElement* sink = nullptr;  // the chain's last element, held by the bin
    GstSegment segment{};        // the sink pad's current one
    guint64 lastOffset = GST_BUFFER_OFFSET_NONE;
    guint64 rendered = 0, dropped = 0;  // the sink's counts, as last added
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

// A recording that fails (a full disk, say) fails the element, so that the
// graph hears of it.
GstBusSyncReply ForwardError(GstBus*, GstMessage* message, gpointer bin)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        OutputState* st = reinterpret_cast<OutputBin*>(bin)->state;
        {
            std::lock_guard lock(st->lock);
            st->failed = true;
        }
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        // The file sink's text says neither which file nor why; its details
        // end with the system's reason ("File too large"), unless they end
        // with the element's name, when its own text is the reason ("No
        // space left on the resource.").
        std::string reason = debug ? debug : "";
        if (const auto line = reason.rfind('\n'); line != std::string::npos)
            reason = reason.substr(line + 1);
        if (const auto cut = reason.rfind(": "); cut != std::string::npos)
            reason = reason.substr(cut + 2);
        if (reason.empty() || reason.find("/Gst") != std::string::npos)
            reason = error->message;
        gchar* text =
            g_strdup_printf("The recording to \"%s\" failed: %s", st->path.c_str(), reason.c_str());
        GError* clear = g_error_new_literal(error->domain, error->code, text);
        gst_element_post_message(GST_ELEMENT(bin),
                                 gst_message_new_error(GST_OBJECT(bin), clear, debug));
        g_free(text);
        g_error_free(clear);
        g_error_free(error);
        g_free(debug);
    }
    return GST_BUS_PASS;
}

// Counts the frames that reach the file: the muxer marks the buffer that
// carries a frame's picture, and a frame counts once the buffer after it
// reaches the file sink (so it was written), the file ends well or the file
// is found to hold it.
GstPadProbeReturn OnFileData(GstPad*, GstPadProbeInfo* info, gpointer)
{
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        std::lock_guard lock(g_file.lock);
        if (g_file.waitingEnd != 0)
            ++g_file.frames;
        g_file.bytes += gst_buffer_get_size(buffer);
        g_file.waitingEnd =
            GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_MARKER) ? g_file.bytes : 0;
    }
    return GST_PAD_PROBE_OK;
}

bool StartRecording(GstElement* bin, OutputState* st)
{
    if (st->path.empty())
        return true;
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    GstElement* mux = gst_element_factory_make("matroskamux", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    if (src == nullptr || mux == nullptr || sink == nullptr) {
        for (GstElement* e : {src, mux, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        GST_ELEMENT_ERROR(bin, CORE, MISSING_PLUGIN, ("Cannot record: an encoder is missing."),
                          (nullptr));
        return false;
    }
    g_object_set(src, "format", GST_FORMAT_TIME, nullptr);
    g_object_set(mux, "streamable", TRUE, nullptr);
    // 2: unbuffered, each write straight to the file.
    g_object_set(sink, "location", st->path.c_str(), "buffer-mode", 2, nullptr);
    GstPad* fileInput = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(fileInput, GST_PAD_PROBE_TYPE_BUFFER, OnFileData, nullptr, nullptr);
    gst_object_unref(fileInput);
    GstElement* pipeline = gst_pipeline_new(nullptr);
    gst_bin_add_many(GST_BIN(pipeline), src, mux, sink, nullptr);
    // The muxer's video input: its audio one would take anything.
    gst_element_link_pads(src, "src", mux, "video_%u");
    gst_element_link(mux, sink);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, ForwardError, bin, nullptr);
    gst_object_unref(bus);
    {
        std::lock_guard lock(g_file.lock);
        g_file.path = st->path;
        g_file.frames = 0;
        g_file.bytes = 0;
        g_file.waitingEnd = 0;
    }
    {
        std::lock_guard lock(st->lock);
        st->failed = false;
    }
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        GST_ELEMENT_ERROR(bin, RESOURCE, OPEN_WRITE,
                          ("Cannot record the video to \"%s\".", st->path.c_str()), (nullptr));
        return false;
    }
    std::lock_guard lock(st->lock);
    st->recorder = pipeline;
    st->appsrc = src;
    st->ended = false;
    return true;
}

// Asks the system to put what was written of the file on the disk.
void FlushToDisk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void FinishRecording(OutputState* st)
{
    GstElement* pipeline;
    GstElement* src;
    bool ended;
    {
        std::lock_guard lock(st->lock);
        pipeline = std::exchange(st->recorder, nullptr);
        src = std::exchange(st->appsrc, nullptr);
        ended = std::exchange(st->ended, true);
    }
    if (pipeline == nullptr)
        return;
    // The element may be on its way out: keep what follows to ourselves.
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    if (!ended)
        gst_app_src_end_of_stream(GST_APP_SRC(src));
    // The muxer writes the last frame it holds when the end arrives.
    GstMessage* done = gst_bus_timed_pop_filtered(
        bus, kFinishTimeout, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool endedWell = done != nullptr && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS;
    if (done)
        gst_message_unref(done);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    // The streaming thread is gone: the last frame counts if the file ended well.
    bool failed;
    {
        std::lock_guard lock(st->lock);
        failed = st->failed;
    }
    {
        std::lock_guard lock(g_file.lock);
        if (endedWell && !failed && g_file.waitingEnd != 0)
            ++g_file.frames;
        g_file.waitingEnd = 0;
    }
    FlushToDisk(st->path);
}

GstFlowReturn OnSample(GstAppSink* appsink, gpointer data)
{
    auto* st = static_cast<OutputState*>(data);
    GstSample* sample = gst_app_sink_pull_sample(appsink);
    if (sample == nullptr)
        return GST_FLOW_OK;
    {
        std::lock_guard lock(st->lock);
        if (st->appsrc != nullptr && !st->ended)
            gst_app_src_push_sample(GST_APP_SRC(st->appsrc), sample);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void OnEos(GstAppSink*, gpointer data)
{
    auto* st = static_cast<OutputState*>(data);
    std::lock_guard lock(st->lock);
    if (st->appsrc != nullptr && !st->ended) {
        gst_app_src_end_of_stream(GST_APP_SRC(st->appsrc));
        st->ended = true;
    }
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
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED && !StartRecording(element, st))
        return GST_STATE_CHANGE_FAILURE;
    // Before the sink stops, which clears its counts.
    if (transition == GST_STATE_CHANGE_PLAYING_TO_PAUSED && g_timing.on.load())
        CollectSinkTiming(st);
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
        gst_segment_init(&st->segment, GST_FORMAT_UNDEFINED);
        st->lastOffset = GST_BUFFER_OFFSET_NONE;
        st->rendered = st->dropped = 0;
    }
    const GstStateChangeReturn ret =
        GST_ELEMENT_CLASS(g_parentClass)->change_state(element, transition);
    switch (transition) {
        case GST_STATE_CHANGE_READY_TO_PAUSED:
            if (ret == GST_STATE_CHANGE_FAILURE)
                FinishRecording(st);
            else
                AnnounceStart(st);
            break;
        case GST_STATE_CHANGE_PAUSED_TO_READY:
            FinishRecording(st);
            break;
        default:
            break;
    }
    return ret;
}

void InstanceInit(GTypeInstance* instance, gpointer)
{
    reinterpret_cast<OutputBin*>(instance)->state = new OutputState;
}

void Finalize(GObject* object)
{
    OutputState* st = StateOf(GST_ELEMENT(object));
    FinishRecording(st);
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

GstElement* Make(const char* factory)
{
    return gst_element_factory_make(factory, nullptr);
}

}  // namespace

std::unique_ptr<VideoOutput> VideoOutput::Make(Kind kind, const std::string& path)
{
    std::vector<GstElement*> chain;
    switch (kind) {
        case Kind::Display:
            chain = {::Make("videoconvert"), ::Make("gtksink")};
            break;
        case Kind::Discard:
            chain = {::Make("fakesink")};
            break;
        case Kind::Record:
            chain = {::Make("videoconvert"), ::Make("jpegenc"), ::Make("appsink")};
            break;
    }
    bool all = true;
    for (GstElement* e : chain) all = all && e != nullptr;
    if (!all) {
        for (GstElement* e : chain)
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return nullptr;
    }
    auto* bin = GST_ELEMENT(gst_object_ref_sink(g_object_new(OutputBinType(), nullptr)));
    OutputState* st = StateOf(bin);
    GstElement* last = chain.back();
    if (kind == Kind::Display) {
        // Like a window's video, the picture fills the area it is given.
        g_object_set(last, "force-aspect-ratio", FALSE, nullptr);
    } else if (kind == Kind::Discard) {
        // Frames go at the pace a display would take them.
        g_object_set(last, "sync", TRUE, nullptr);
    } else {
        st->path = path;
        g_object_set(last, "sync", TRUE, nullptr);
        GstAppSinkCallbacks callbacks{};
        callbacks.eos = OnEos;
        callbacks.new_sample = OnSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(last), &callbacks, st, nullptr);
    }
    GstElement* previous = nullptr;
    for (GstElement* e : chain) {
        gst_bin_add(GST_BIN(bin), e);
        if (previous)
            gst_element_link(previous, e);
        previous = e;
    }
    GstPad* target = gst_element_get_static_pad(chain.front(), "sink");
    GstPad* ghost = gst_ghost_pad_new("sink", target);
    gst_object_unref(target);
    gst_pad_add_probe(ghost, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnEvent, st, nullptr);
    const bool timed = g_timing.on.load();
    if (timed) {
        st->sink = last;
        gst_pad_add_probe(ghost, GST_PAD_PROBE_TYPE_BUFFER, OnFrameArrives, st, nullptr);
    }
    gst_element_add_pad(bin, ghost);

    std::unique_ptr<VideoOutput> out(new VideoOutput(bin));
    if (kind == Kind::Display) {
        g_object_get(last, "widget", &out->m_widget, nullptr);
        if (timed && out->m_widget)
            WatchPaints(out->m_widget, last);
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

// A recording that was never finished (its graph stuck) may still hold its
// last frame whole: the file says.
long VideoOutput::RecordedFrames()
{
    std::lock_guard lock(g_file.lock);
    struct stat st {};
    if (g_file.waitingEnd != 0 && ::stat(g_file.path.c_str(), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_size) >= g_file.waitingEnd)
        return g_file.frames + 1;
    return g_file.frames;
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
    return t;
}
