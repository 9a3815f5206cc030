// How late a frame reaches the screen: the demo camera, paced at 30 frames a
// second as a camera is, through
//   capture: the whole capture path the game runs (frame converter, frame
//            tap with the game filter on the stack, display converter), and
//   direct:  the same camera linked straight to the same renderer,
// in turns, in one run. A frame's delay is the pipeline's running time when
// it reaches the renderer's input (before any wait for its presentation
// time) minus its capture time stamp. Reported per turn and size: the
// frames, the delay's median and 99th percentile, the renderer's drops, and
// the configured latency with what each element adds to it; then the
// difference of the two paths. The first 30 frames of a turn are not
// counted (the renderer's "shown" count includes them).
//
//   bench_latency [FRAMES [TURNS]]   (450 frames a turn, 2 turns by default)
#include <gst/gst.h>
#include <opencv2/core.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_registry.h"
#include "capture_graph.h"
#include "capture_internal.h"
#include "com/com.h"
#include "dshow/base/filter_base.h"
#include "dshow/devices/virtual/source_elements.h"
#include "dshow/dshow.h"
#include "play/game_filter.h"
#include "sources.h"

namespace {

const std::string kScript = ORVEX_ASSET_DIR "/demo/walk.script";

// {6B0E3F52-2A7C-4D19-8E35-C4A1F09B7D26}
constexpr CLSID CLSID_LatencyCamera{
    0x6B0E3F52, 0x2A7C, 0x4D19, {0x8E, 0x35, 0xC4, 0xA1, 0xF0, 0x9B, 0x7D, 0x26}};

// The demo camera as a live capture source of the direct path.
class CLatencyCamera final : public CGraphFilterBase {
public:
    CLatencyCamera(int width, int height) : CGraphFilterBase("Demo camera", CLSID_LatencyCamera)
    {
        m_pins.Add(this, "Capture", PINDIR_OUTPUT, "src", PIN_CATEGORY_CAPTURE);
        m_element =
            GST_ELEMENT(gst_object_ref_sink(MakeDemoCameraElement(kScript, width, height, true)));
    }
    ~CLatencyCamera() override
    {
        m_pins.DisconnectAll();
        gst_object_unref(m_element);
    }
    void* GetElement() override { return m_element; }

private:
    GstElement* m_element;
};

struct Turn {
    RendererTiming timing;
    std::string latencyParts;  // what each element adds, source first
};

double Ms(long long ns)
{
    return static_cast<double>(ns) / 1e6;
}

// The latency each element on the way to the renderer reports, added up
// from the source: "name +x.xxx" for each that adds any, then the total.
std::string LatencyParts(GstElement* renderer)
{
    if (renderer == nullptr)
        return "renderer not found";
    GstPad* pad = gst_element_get_static_pad(renderer, "sink");
    GstClockTime below = 0;
    std::vector<std::pair<std::string, GstClockTime>> chain;  // sink first
    while (pad != nullptr) {
        GstPad* peer = gst_pad_get_peer(pad);
        gst_object_unref(pad);
        pad = nullptr;
        if (peer == nullptr)
            break;
        GstQuery* query = gst_query_new_latency();
        GstClockTime min = 0;
        if (gst_pad_query(peer, query))
            gst_query_parse_latency(query, nullptr, &min, nullptr);
        gst_query_unref(query);
        GstElement* element = gst_pad_get_parent_element(peer);
        gst_object_unref(peer);
        if (element == nullptr)
            break;
        GstElementFactory* factory = gst_element_get_factory(element);
        chain.emplace_back(factory ? GST_OBJECT_NAME(factory) : GST_OBJECT_NAME(element), min);
        pad = gst_element_get_static_pad(element, "sink");
        gst_object_unref(element);
    }
    std::string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it->second != below) {
            char part[96];
            std::snprintf(part, sizeof part, "%s +%.3f ms; ", it->first.c_str(),
                          Ms(static_cast<long long>(it->second - below)));
            text += part;
        }
        below = it->second;
    }
    char total[64];
    std::snprintf(total, sizeof total, "%.3f ms at the renderer's input", Ms(below));
    return text + total;
}

GstElement* RendererElement(IBaseFilter* renderer)
{
    return static_cast<GstElement*>(renderer->GetElement());
}

// Frames of each turn not counted: the first frames after a start meet
// cold caches and a pipeline still settling.
constexpr long kWarmUp = 30;

// Counts from zero again; the running renderer stays timed.
bool Restart()
{
    KeepRendererTiming(true);
    return true;
}

// The video renderer's element in the pipeline of `source`.
GstElement* PipelineRenderer(IBaseFilter* source)
{
    auto* element = static_cast<GstElement*>(source->GetElement());
    GstObject* pipeline = element ? GST_OBJECT_PARENT(element) : nullptr;
    if (pipeline == nullptr || !GST_IS_BIN(pipeline))
        return nullptr;
    GstElement* found = nullptr;
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (found == nullptr && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* e = GST_ELEMENT(g_value_get_object(&item));
        if (std::string(G_OBJECT_TYPE_NAME(e)) == "OrvexVideoOutput")
            found = e;  // the pipeline holds it
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

// Waits for `frames` more frames at the renderer, running the UI thread's
// loop meanwhile; false when they do not come.
bool WaitForFrames(long frames)
{
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(frames * 1000 / 30 * 3 + 10000);
    while (GetRendererTiming().arrived < frames) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The program's own path: the capture library with the game filter pushed.
bool CapturePathTurn(int width, int height, long frames, Turn* turn)
{
    static char window = 0;
    auto game = std::make_unique<CGameFilter>();
    game->PlayAsDemo();
    KeepRendererTiming(true);
    orvexEnumerateSources();  // the last turn's finalising freed the list
    orvexSetResolution(width, height);
    bool ok = orvexInitialize(reinterpret_cast<HWND>(&window)) == S_OK &&
              orvexSetSource(0) == S_OK && orvexPushFilter(game.get()) == 1 &&
              orvexStartCapture() == S_OK && WaitForFrames(kWarmUp) && Restart() &&
              WaitForFrames(frames);
    if (ok)
        turn->latencyParts = LatencyParts(PipelineRenderer(g_pSourceFilter));
    orvexFinalize();
    while (orvexGetFilterCount() > 0) orvexPopFilter();
    g_hWnd = nullptr;
    turn->timing = GetRendererTiming();
    KeepRendererTiming(false);
    return ok;
}

// The same camera straight into the same renderer.
bool DirectTurn(int width, int height, long frames, Turn* turn)
{
    IGraphBuilder* graph = nullptr;
    ICaptureGraphBuilder2* builder = nullptr;
    IBaseFilter* renderer = nullptr;
    KeepRendererTiming(true);
    auto* camera = new CLatencyCamera(width, height);
    camera->NonDelegatingAddRef();
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                     IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(&builder));
    CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&renderer));
    builder->SetFiltergraph(graph);
    graph->AddFilter(camera, "Video Capture");
    graph->AddFilter(renderer, "Video Renderer");
    bool ok = SUCCEEDED(
        builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera, nullptr, renderer));
    IMediaControl* control = nullptr;
    if (ok) {
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        ok = SUCCEEDED(control->Run()) && WaitForFrames(kWarmUp) && Restart() &&
             WaitForFrames(frames);
        if (ok)
            turn->latencyParts = LatencyParts(RendererElement(renderer));
        control->Stop();
        control->Release();
    }
    turn->timing = GetRendererTiming();
    KeepRendererTiming(false);
    SafeRelease(renderer);
    SafeRelease(builder);
    SafeRelease(graph);
    camera->NonDelegatingRelease();
    return ok;
}

void PrintTurn(const char* path, int width, int height, int index, const Turn& t)
{
    std::printf(
        "%-8s %3dx%-3d turn %d: %5ld frames  delay median %7.3f ms  p99 %7.3f ms  "
        "max %7.3f ms  shown %ld, dropped %ld + %ld missing\n",
        path, width, height, index, t.timing.arrived, Ms(t.timing.delayMedian),
        Ms(t.timing.delayP99), Ms(t.timing.delayMax), t.timing.shown, t.timing.sinkDropped,
        t.timing.sequenceGaps);
    std::printf("         configured latency %.3f ms; upstream: %s\n", Ms(t.timing.latency),
                t.latencyParts.c_str());
}

// A scratch working folder with the game's pictures and sounds, and the
// demo camera as the one device.
void SetUpScratch()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvex-latency-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(pattern.data());
    for (const char* folder : {"images", "sounds"})
        std::filesystem::create_directory_symlink(std::filesystem::path(ORVEX_ASSET_DIR) / folder,
                                                  dir / folder);
    std::ofstream(dir / "devices") << "name=Demo Camera; kind=demo; script=" << kScript << "\n";
    setenv("ORVEX_VIRTUAL_DEVICES", (dir / "devices").c_str(), 1);
    std::filesystem::current_path(dir);
}

}  // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 450;
    const int turns = argc > 2 ? std::atoi(argv[2]) : 2;
    if (frames < 30 || turns < 1) {
        std::fprintf(stderr, "usage: bench_latency [FRAMES (>= 30) [TURNS (>= 1)]]\n");
        return 2;
    }
    gst_init(&argc, &argv);
    cv::setNumThreads(1);
    setenv("ORVEX_REAL_DEVICES", "0", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    RegisterFrameTapModule(PROXY_MODULE);
    SetUpScratch();
    SetHeadless(true);
    CoInitialize(nullptr);
    orvexEnumerateSources();

    int failures = 0;
    for (auto [width, height] : {std::pair{352, 288}, std::pair{640, 480}}) {
        double sum[2][2] = {};  // [capture, direct][median, p99], in ms
        for (int turn = 1; turn <= turns; ++turn) {
            Turn capture, direct;
            if (!CapturePathTurn(width, height, frames, &capture)) {
                std::printf("capture %dx%d turn %d: failed\n", width, height, turn);
                ++failures;
            }
            PrintTurn("capture", width, height, turn, capture);
            if (!DirectTurn(width, height, frames, &direct)) {
                std::printf("direct %dx%d turn %d: failed\n", width, height, turn);
                ++failures;
            }
            PrintTurn("direct", width, height, turn, direct);
            sum[0][0] += Ms(capture.timing.delayMedian);
            sum[0][1] += Ms(capture.timing.delayP99);
            sum[1][0] += Ms(direct.timing.delayMedian);
            sum[1][1] += Ms(direct.timing.delayP99);
        }
        std::printf(
            "%dx%d, means over %d turns: capture median %.3f p99 %.3f ms; direct median "
            "%.3f p99 %.3f ms; the capture path adds %.3f ms (median), %.3f ms (p99)\n\n",
            width, height, turns, sum[0][0] / turns, sum[0][1] / turns, sum[1][0] / turns,
            sum[1][1] / turns, (sum[0][0] - sum[1][0]) / turns, (sum[0][1] - sum[1][1]) / turns);
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
