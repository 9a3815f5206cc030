// The deinterlace filter per frame, in each mode, at 352 x 288 and 640 x 480
// (BGR rows padded to 4 bytes), against a copy of the same frame in the same
// run, and against GStreamer's deinterlace element on the same frames for
// scale. The element runs with one output frame per input (top fields), on
// frames marked interlaced; BM_GstIdentity is the cost of pushing a frame
// through any element of that pipeline. BM_DeinterlacePortable is the filter
// on a processor without AVX2, BM_DeinterlaceReference the tiled
// byte-by-byte loop the filter is tested against.
#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <cstring>
#include <random>
#include <vector>

#include "deinterlace_filter.h"

namespace {

int RowBytes(int width)
{
    return (3 * width + 3) & ~3;
}

std::vector<unsigned char> NoiseFrame(int width, int height)
{
    std::vector<unsigned char> frame(static_cast<std::size_t>(RowBytes(width)) * height);
    std::mt19937 random(7);
    for (auto& byte : frame) byte = static_cast<unsigned char>(random());
    return frame;
}

void SetCounters(benchmark::State& state, std::size_t frameBytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frameBytes));
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameCopy(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<unsigned char> frame = NoiseFrame(width, height), copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, frame.size());
}

template <void (*Work)(unsigned char*, int, int, int)>
void Deinterlace(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    std::vector<unsigned char> frame = NoiseFrame(width, height);
    for (auto _ : state) {
        Work(frame.data(), RowBytes(width), height, mode);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, frame.size());
}

void BM_Deinterlace(benchmark::State& state)
{
    Deinterlace<deinterlace::Apply>(state);
}
void BM_DeinterlacePortable(benchmark::State& state)
{
    Deinterlace<deinterlace::ApplyPortable>(state);
}
void BM_DeinterlaceReference(benchmark::State& state)
{
    Deinterlace<deinterlace::ApplyReference>(state);
}

// Our pad -> element -> fakesink; each frame is pushed from the benchmark
// thread and handled there, so the whole of its trip is timed. Buffers wrap
// the one test frame, read-only: nothing is copied on the way in.
class GstRig {
public:
    GstRig(GstElement* element, int width, int height) : frame_(NoiseFrame(width, height))
    {
        pipeline_ = gst_pipeline_new(nullptr);
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(sink, "sync", FALSE, "enable-last-sample", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(pipeline_), element, sink, nullptr);
        gst_element_link(element, sink);
        src_ = gst_pad_new("src", GST_PAD_SRC);
        GstPad* sinkPad = gst_element_get_static_pad(element, "sink");
        gst_pad_set_active(src_, TRUE);
        gst_pad_link(src_, sinkPad);
        gst_object_unref(sinkPad);
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
        GstCaps* caps = gst_caps_new_simple(
            "video/x-raw", "format", G_TYPE_STRING, "BGR", "width", G_TYPE_INT, width, "height",
            G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, 30, 1, "interlace-mode",
            G_TYPE_STRING, "interleaved", "field-order", G_TYPE_STRING, "top-field-first", nullptr);
        gst_pad_push_event(src_, gst_event_new_stream_start("bench"));
        gst_pad_push_event(src_, gst_event_new_caps(caps));
        gst_caps_unref(caps);
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_pad_push_event(src_, gst_event_new_segment(&segment));
    }
    ~GstRig()
    {
        gst_pad_push_event(src_, gst_event_new_eos());
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(src_);
        gst_object_unref(pipeline_);
    }
    bool PushOne()
    {
        GstBuffer* buffer =
            gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, frame_.data(), frame_.size(), 0,
                                        frame_.size(), nullptr, nullptr);
        GST_BUFFER_PTS(buffer) = count_++ * (GST_SECOND / 30);
        GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
        return gst_pad_push(src_, buffer) == GST_FLOW_OK;
    }

private:
    std::vector<unsigned char> frame_;
    GstElement* pipeline_;
    GstPad* src_;
    GstClockTime count_ = 0;
};

void RunGst(benchmark::State& state, GstElement* element)
{
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    GstRig rig(element, width, height);
    for (int i = 0; i < 10; ++i)  // negotiation, the element's field history
        rig.PushOne();
    for (auto _ : state)
        if (!rig.PushOne()) {
            state.SkipWithError("push failed");
            break;
        }
    SetCounters(state, static_cast<std::size_t>(RowBytes(width)) * height);
}

void BM_GstIdentity(benchmark::State& state)
{
    RunGst(state, gst_element_factory_make("identity", nullptr));
}

// range(0): the element's method, by its nick.
const char* const kGstMethods[] = {"scalerbob", "linear", "vfir", "greedyl", "yadif"};

void BM_GstDeinterlace(benchmark::State& state)
{
    const char* method = kGstMethods[state.range(0)];
    state.SetLabel(method);
    GstElement* element = gst_element_factory_make("deinterlace", nullptr);
    if (element == nullptr) {
        state.SkipWithError("no deinterlace element");
        return;
    }
    gst_util_set_object_arg(G_OBJECT(element), "method", method);
    gst_util_set_object_arg(G_OBJECT(element), "fields", "top");
    gst_util_set_object_arg(G_OBJECT(element), "mode", "interlaced");
    RunGst(state, element);
}

void Sizes(benchmark::internal::Benchmark* b, int first, int last)
{
    for (auto [w, h] : {std::pair{352, 288}, std::pair{640, 480}})
        for (int i = first; i <= last; ++i) b->Args({i, w, h});
}

BENCHMARK(BM_FrameCopy)->Args({352, 288})->Args({640, 480});
BENCHMARK(BM_Deinterlace)->ArgNames({"mode", "w", "h"})->Apply([](auto* b) { Sizes(b, 0, 3); });
BENCHMARK(BM_DeinterlacePortable)->ArgNames({"mode", "w", "h"})->Apply([](auto* b) {
    Sizes(b, 0, 3);
});
BENCHMARK(BM_DeinterlaceReference)->ArgNames({"mode", "w", "h"})->Apply([](auto* b) {
    Sizes(b, 0, 3);
});
BENCHMARK(BM_GstIdentity)->ArgNames({"", "w", "h"})->Apply([](auto* b) { Sizes(b, 0, 0); });
BENCHMARK(BM_GstDeinterlace)->ArgNames({"method", "w", "h"})->Apply([](auto* b) {
    Sizes(b, 0, 4);
});

}  // namespace

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
