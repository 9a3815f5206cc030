// The recording of a run (see recording.h).
//
// The file is written by a pipeline of its own (appsrc, matroskamux,
// filesink), so that finishing it needs nothing of the graph: the end of
// stream is given to appsrc, whose pipeline ends the file on its own thread
// whatever state the graph's elements are in. The file is streamable
// Matroska, written without a buffer of our own: each frame is in the file
// (in the system's cache) as soon as the muxer has passed it on, and nothing
// is ever written back at its start, so a file cut at any point, by a killed
// process or a full disk, decodes up to its last written frame.
#include "dshow/renderer/recording.h"

#include <gst/app/gstappsrc.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <utility>

namespace recording {
namespace {

// How long finishing waits for the file to be written out.
constexpr GstClockTime kFinishTimeout = GST_SECOND;
// A frame's duration when neither the frame nor its caps say.
constexpr GstClockTime kDefaultFrameTime = GST_SECOND / 30;

enum class Phase {
    Unnamed,   // no file named: outputs discard
    Named,     // the file is created when the first output starts
    Open,      // frames are written
    Ended,     // the data ended (upstream ended or writing failed)
    Finished,  // the file is complete; nothing more is written to it
};

struct Recording {
    std::mutex lock;
    std::string path;
    Phase phase = Phase::Unnamed;
    GstElement* pipeline = nullptr;
    GstElement* appsrc = nullptr;  // in pipeline
    GstElement* feeder = nullptr;  // the output whose frames are taken now (a reference)
    bool failed = false;           // writing failed

    // The frames' size, and their stamps: each output's frames follow the
    // frames written before it, with no gap and never backwards.
    int width = 0, height = 0;
    GstClockTime frameTime = kDefaultFrameTime;
    bool newRun = true;      // the next frame is an output's first since it started
    std::int64_t shift = 0;  // added to the current output's stamps
    GstClockTime next = 0;   // the stamp after the last written frame

    // The frames in the file: those followed by more data, and the last one
    // once the file holds all of its bytes.
    std::string filePath;
    long frames = 0;
    std::uint64_t bytes = 0;       // given to the file sink so far
    std::uint64_t waitingEnd = 0;  // the waiting frame's last byte + 1; 0: none
};
Recording g;

// A failure to write (a full disk, say) is posted on the output that feeds
// the recording, so that its graph hears of it.
GstBusSyncReply ForwardError(GstBus*, GstMessage* message, gpointer)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR)
        return GST_BUS_PASS;
    GstElement* feeder;
    std::string path;
    {
        std::lock_guard lock(g.lock);
        g.failed = true;
        if (g.phase == Phase::Open)
            g.phase = Phase::Ended;
        feeder = g.feeder ? GST_ELEMENT(gst_object_ref(g.feeder)) : nullptr;
        path = g.filePath;
    }
    if (feeder == nullptr)
        return GST_BUS_PASS;
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    // The file sink's text says neither which file nor why; its details end
    // with the system's reason ("File too large"), unless they end with the
    // element's name, when its own text is the reason ("No space left on the
    // resource.").
    std::string reason = debug ? debug : "";
    if (const auto line = reason.rfind('\n'); line != std::string::npos)
        reason = reason.substr(line + 1);
    if (const auto cut = reason.rfind(": "); cut != std::string::npos)
        reason = reason.substr(cut + 2);
    if (reason.empty() || reason.find("/Gst") != std::string::npos)
        reason = error->message;
    gchar* text =
        g_strdup_printf("The recording to \"%s\" failed: %s", path.c_str(), reason.c_str());
    GError* clear = g_error_new_literal(error->domain, error->code, text);
    gst_element_post_message(feeder, gst_message_new_error(GST_OBJECT(feeder), clear, debug));
    g_free(text);
    g_error_free(clear);
    g_error_free(error);
    g_free(debug);
    gst_object_unref(feeder);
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
        std::lock_guard lock(g.lock);
        if (g.waitingEnd != 0)
            ++g.frames;
        g.bytes += gst_buffer_get_size(buffer);
        g.waitingEnd = GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_MARKER) ? g.bytes : 0;
    }
    return GST_PAD_PROBE_OK;
}

// The file's pipeline, playing, or null (with an error posted on output).
GstElement* OpenFile(GstElement* output, const std::string& path, GstElement** appsrc)
{
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    GstElement* mux = gst_element_factory_make("matroskamux", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    if (src == nullptr || mux == nullptr || sink == nullptr) {
        for (GstElement* e : {src, mux, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        GST_ELEMENT_ERROR(output, CORE, MISSING_PLUGIN, ("Cannot record: an encoder is missing."),
                          (nullptr));
        return nullptr;
    }
    g_object_set(src, "format", GST_FORMAT_TIME, nullptr);
    g_object_set(mux, "streamable", TRUE, nullptr);
    // 2: unbuffered, each write straight to the file.
    g_object_set(sink, "location", path.c_str(), "buffer-mode", 2, nullptr);
    GstPad* fileInput = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(fileInput, GST_PAD_PROBE_TYPE_BUFFER, OnFileData, nullptr, nullptr);
    gst_object_unref(fileInput);
    GstElement* pipeline = gst_pipeline_new(nullptr);
    gst_bin_add_many(GST_BIN(pipeline), src, mux, sink, nullptr);
    // The muxer's video input: its audio one would take anything.
    gst_element_link_pads(src, "src", mux, "video_%u");
    gst_element_link(mux, sink);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, ForwardError, nullptr, nullptr);
    gst_object_unref(bus);
    {
        std::lock_guard lock(g.lock);
        g.filePath = path;
        g.frames = 0;
        g.bytes = 0;
        g.waitingEnd = 0;
        g.failed = false;
    }
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        GST_ELEMENT_ERROR(output, RESOURCE, OPEN_WRITE,
                          ("Cannot record the video to \"%s\".", path.c_str()), (nullptr));
        return nullptr;
    }
    *appsrc = src;
    return pipeline;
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

// Holding g.lock: the first frame fixes the file's caps and size.
void TakeFormat(GstCaps* caps)
{
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    gst_structure_get_int(s, "width", &g.width);
    gst_structure_get_int(s, "height", &g.height);
    int num = 0, den = 0;
    if (gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0 && den > 0)
        g.frameTime = gst_util_uint64_scale_int(GST_SECOND, den, num);
    gst_app_src_set_caps(GST_APP_SRC(g.appsrc), caps);
}

// Holding g.lock: the stamp of a frame stamped `pts` by its output.
GstClockTime Restamp(GstClockTime pts)
{
    if (!GST_CLOCK_TIME_IS_VALID(pts))
        return g.next;
    if (g.newRun) {
        g.shift = static_cast<std::int64_t>(g.next) - static_cast<std::int64_t>(pts);
        g.newRun = false;
    }
    const std::int64_t stamp = static_cast<std::int64_t>(pts) + g.shift;
    return stamp < static_cast<std::int64_t>(g.next) ? g.next : static_cast<GstClockTime>(stamp);
}

// Holding g.lock: output feeds the recording from now on (null: none). The
// one before is returned with its reference, to be let go with Release once
// the lock is: its last reference may take it down, and its way down comes
// back here.
GstElement* ReplaceFeeder(GstElement* output)
{
    GstElement* before = g.feeder;
    g.feeder = output ? GST_ELEMENT(gst_object_ref(output)) : nullptr;
    return before;
}

void Release(GstElement* feeder)
{
    if (feeder)
        gst_object_unref(feeder);
}

}  // namespace

void Name(const std::string& path)
{
    Finish();
    std::lock_guard lock(g.lock);
    g.path = path;
    g.phase = path.empty() ? Phase::Unnamed : Phase::Named;
}

std::string NamedPath()
{
    std::lock_guard lock(g.lock);
    return g.path;
}

bool Begin(GstElement* output, const std::string& path)
{
    bool open;
    {
        std::lock_guard lock(g.lock);
        // Made under another naming, or after this one's recording ended:
        // the output discards.
        if (path.empty() || path != g.path || g.phase == Phase::Ended || g.phase == Phase::Finished)
            return true;
        open = g.phase == Phase::Open;
    }
    // The file is created outside the lock: a failure to open is reported
    // through the file pipeline's bus, whose handler takes the lock.
    GstElement* appsrc = nullptr;
    GstElement* pipeline = nullptr;
    if (!open) {
        pipeline = OpenFile(output, path, &appsrc);
        if (pipeline == nullptr)
            return false;  // still named: the next start tries again
    }
    GstElement* before;
    {
        std::lock_guard lock(g.lock);
        if (pipeline != nullptr) {
            g.pipeline = pipeline;
            g.appsrc = appsrc;
            g.phase = Phase::Open;
            g.width = g.height = 0;
            g.frameTime = kDefaultFrameTime;
            g.next = 0;
        }
        g.newRun = true;
        before = ReplaceFeeder(output);
    }
    Release(before);
    return true;
}

void Pause(GstElement* output)
{
    std::string written;
    GstElement* before;
    {
        std::lock_guard lock(g.lock);
        if (g.feeder != output)
            return;
        before = ReplaceFeeder(nullptr);
        if (g.pipeline != nullptr)
            written = g.filePath;
    }
    Release(before);
    if (!written.empty())
        FlushToDisk(written);
}

bool Push(GstElement* output, GstSample* sample)
{
    std::lock_guard lock(g.lock);
    if (g.phase != Phase::Open || g.feeder != output)
        return true;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (caps == nullptr || buffer == nullptr || gst_caps_get_size(caps) == 0)
        return true;
    if (g.width == 0) {
        TakeFormat(caps);
    } else {
        int width = 0, height = 0;
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(s, "width", &width);
        gst_structure_get_int(s, "height", &height);
        if (width != g.width || height != g.height)
            return false;
    }
    // The picture is shared; only the stamps are the copy's own.
    GstBuffer* frame = gst_buffer_copy(buffer);
    const GstClockTime stamp = Restamp(GST_BUFFER_PTS(buffer));
    const GstClockTime duration =
        GST_BUFFER_DURATION_IS_VALID(buffer) && GST_BUFFER_DURATION(buffer) > 0
            ? GST_BUFFER_DURATION(buffer)
            : g.frameTime;
    GST_BUFFER_PTS(frame) = stamp;
    GST_BUFFER_DTS(frame) = stamp;
    GST_BUFFER_DURATION(frame) = duration;
    g.next = stamp + duration;
    gst_app_src_push_buffer(GST_APP_SRC(g.appsrc), frame);
    return true;
}

bool Size(int* width, int* height)
{
    std::lock_guard lock(g.lock);
    if (g.width == 0)
        return false;
    *width = g.width;
    *height = g.height;
    return true;
}

void EndOfStream(GstElement* output)
{
    std::lock_guard lock(g.lock);
    if (g.phase != Phase::Open || g.feeder != output)
        return;
    gst_app_src_end_of_stream(GST_APP_SRC(g.appsrc));
    g.phase = Phase::Ended;
}

void Finish()
{
    GstElement* pipeline;
    GstElement* appsrc;
    GstElement* feeder;
    bool open;
    {
        std::lock_guard lock(g.lock);
        pipeline = std::exchange(g.pipeline, nullptr);
        appsrc = std::exchange(g.appsrc, nullptr);
        open = g.phase == Phase::Open;
        if (g.phase != Phase::Unnamed)
            g.phase = Phase::Finished;
        feeder = ReplaceFeeder(nullptr);
    }
    Release(feeder);
    if (pipeline == nullptr)
        return;
    // No output hears of what follows.
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    if (open)
        gst_app_src_end_of_stream(GST_APP_SRC(appsrc));
    // The muxer writes the last frame it holds when the end arrives.
    GstMessage* done = gst_bus_timed_pop_filtered(
        bus, kFinishTimeout, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool endedWell = done != nullptr && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS;
    if (done)
        gst_message_unref(done);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    std::string path;
    {
        // The file's thread is gone: the last frame counts if it ended well.
        std::lock_guard lock(g.lock);
        if (endedWell && !g.failed && g.waitingEnd != 0)
            ++g.frames;
        g.waitingEnd = 0;
        path = g.filePath;
    }
    FlushToDisk(path);
}

long Frames()
{
    std::lock_guard lock(g.lock);
    struct stat st {};
    // A recording that was never finished may still hold its last frame
    // whole: the file says.
    if (g.waitingEnd != 0 && ::stat(g.filePath.c_str(), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_size) >= g.waitingEnd)
        return g.frames + 1;
    return g.frames;
}

}  // namespace recording
