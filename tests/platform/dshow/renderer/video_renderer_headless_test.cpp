// The video renderer without a display: its window exists in name only, and
// the video is discarded at a display's pace or recorded to a Matroska file that
// a decoder reads back whole.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <string>
#include <utility>

#include "com/com.h"
#include "dshow/base/pins.h"
#include "recorded_video.h"
#include "renderer_pipeline.h"
#include "win/win.h"

namespace {

class HeadlessRenderer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }
    void SetUp() override { SetHeadless(true); }
    void TearDown() override
    {
        SetVideoRecordFile(nullptr);
        if (!recordPath_.empty())
            if (!getenv("KEEP"))
                std::remove(recordPath_.c_str());
    }

    std::string RecordTo(const char* name)
    {
        recordPath_ = std::string(::testing::TempDir()) + name + std::to_string(getpid()) + ".mkv";
        SetVideoRecordFile(recordPath_.c_str());
        return recordPath_;
    }

    static RecordedVideo Decode(const std::string& path)
    {
        RecordedVideo d = RecordedVideo::Read(path);
        EXPECT_EQ(d.error, "") << path;
        return d;
    }

    std::string recordPath_;
};

TEST_F(HeadlessRenderer, IsMadeByItsClassIdAndHasOneInputPin)
{
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    IEnumPins* pins = nullptr;
    ASSERT_EQ(filter->EnumPins(&pins), S_OK);
    IPin* pin[2] = {};
    ULONG n = 0;
    EXPECT_EQ(pins->Next(2, pin, &n), S_FALSE);
    ASSERT_EQ(n, 1u);
    PIN_INFO info{};
    pin[0]->QueryPinInfo(&info);
    EXPECT_STREQ(info.achName, "Input");
    EXPECT_EQ(info.dir, PINDIR_INPUT);
    EXPECT_STREQ(CGraphPin::FromPin(pin[0])->PadName(), "sink");
    info.pFilter->Release();
    pin[0]->Release();
    pins->Release();
    filter->Release();
}

// Every call keeps its value and answers it back; nothing needs a display.
TEST_F(HeadlessRenderer, WindowKeepsWhatItIsTold)
{
    RendererPipeline r(64, 48);
    auto* fakeOwner = reinterpret_cast<HWND>(0x1234);
    long mode = 1, visible = 1, l, t, w, h;
    HWND owner = nullptr;
    EXPECT_EQ(r.window->get_FullScreenMode(&mode), S_OK);
    EXPECT_EQ(mode, OAFALSE);
    EXPECT_EQ(r.window->get_Visible(&visible), S_OK);
    EXPECT_EQ(visible, OAFALSE);

    EXPECT_EQ(r.window->put_Owner(fakeOwner), S_OK);
    EXPECT_EQ(r.window->put_MessageDrain(fakeOwner), S_OK);
    EXPECT_EQ(r.window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS), S_OK);
    EXPECT_EQ(r.window->SetWindowPosition(3, 4, 352, 289), S_OK);
    EXPECT_EQ(r.window->put_FullScreenMode(OATRUE), S_OK);
    r.window->get_Owner(&owner);
    r.window->GetWindowPosition(&l, &t, &w, &h);
    r.window->get_FullScreenMode(&mode);
    EXPECT_EQ(owner, fakeOwner);
    EXPECT_EQ((std::vector<long>{l, t, w, h}), (std::vector<long>{3, 4, 352, 289}));
    EXPECT_EQ(mode, OATRUE);
    r.window->put_FullScreenMode(OAFALSE);
    r.window->get_FullScreenMode(&mode);
    EXPECT_EQ(mode, OAFALSE);
    EXPECT_EQ(r.window->SetWindowPosition(0, 0, -1, 10), E_INVALIDARG);
}

// The renderer shows itself when it starts, unless told not to.
TEST_F(HeadlessRenderer, AutoShowMakesTheWindowVisibleOnStart)
{
    for (bool autoShow : {true, false}) {
        SCOPED_TRACE(autoShow);
        RendererPipeline r(64, 48);
        r.window->put_AutoShow(autoShow ? OATRUE : OAFALSE);
        ASSERT_TRUE(r.Play());
        ASSERT_TRUE(r.WaitFrames(2));
        long visible = 0;
        RendererPipeline::Pump(
            [&] { return r.window->get_Visible(&visible) == S_OK && visible != OAFALSE; }, 300);
        EXPECT_EQ(visible, autoShow ? OATRUE : OAFALSE);
    }
}

TEST_F(HeadlessRenderer, VideoSizeComesFromTheCapsAndIsKeptAfterStop)
{
    // A source that offers many sizes: nothing known before frames flow.
    RendererPipeline r(200, 150);
    long w = 0, h = 0;
    GstElement* caps = gst_bin_get_by_name(GST_BIN(r.pipeline), "size");
    ASSERT_NE(caps, nullptr);
    g_object_set(caps, "caps", nullptr, nullptr);
    gst_object_unref(caps);
    EXPECT_EQ(r.basic->GetVideoSize(&w, &h), VFW_E_WRONG_STATE);

    RendererPipeline fixed(200, 150);
    ASSERT_EQ(fixed.basic->GetVideoSize(&w, &h), S_OK) << "one size offered upstream";
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    ASSERT_TRUE(r.Play());
    ASSERT_TRUE(r.WaitFrames(1));
    ASSERT_EQ(r.basic->GetVideoSize(&w, &h), S_OK);
    r.Stop();
    w = h = 0;
    ASSERT_EQ(r.basic->GetVideoSize(&w, &h), S_OK);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
}

// Discarded frames still go at the frame rate, as they would to a display.
TEST_F(HeadlessRenderer, DiscardsAtTheFrameRate)
{
    RendererPipeline r(64, 48, 15, /*live=*/false);
    const gint64 start = g_get_monotonic_time();
    ASSERT_TRUE(r.Play());
    ASSERT_TRUE(r.WaitEos());
    EXPECT_EQ(r.frames.load(), 15);
    EXPECT_GE(g_get_monotonic_time() - start, 400'000) << "15 frames at 30 per second";
}

TEST_F(HeadlessRenderer, RecordsEveryFrameUpToTheEndOfStream)
{
    const std::string path = RecordTo("upto-eos");
    RendererPipeline r(320, 240, 12, /*live=*/false);
    ASSERT_TRUE(r.Play());
    ASSERT_TRUE(r.WaitEos());
    r.Stop();
    const RecordedVideo d = Decode(path);
    EXPECT_TRUE(d.complete);
    EXPECT_EQ(d.frames, 12);
    EXPECT_EQ(d.width, 320);
    EXPECT_EQ(d.height, 240);
}

// A stop leaves a file that plays to its last frame; a restart goes on in
// the same file, its frames stamped after the first run's; finishing ends
// it. What the renderer was given is in the file.
TEST_F(HeadlessRenderer, ARestartGoesOnInTheSameFileUntilItIsFinished)
{
    const std::string path = RecordTo("restart");
    RendererPipeline r(176, 144);
    int given = 0;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const int before = r.frames.load();
        ASSERT_TRUE(r.Play());
        ASSERT_TRUE(r.WaitFrames(before + 8));
        r.Stop();
        given = r.frames.load();
        const RecordedVideo d = Decode(path);
        EXPECT_TRUE(d.complete);
        EXPECT_TRUE(d.increasing);
        // A frame still waiting for its display time when the stop came is
        // neither shown nor recorded; the muxer holds back the last one
        // until the file is finished.
        EXPECT_GE(d.frames, given - 2 - run);
        EXPECT_LE(d.frames, given);
    }
    FinishVideoRecording();
    const long counted = RecordedVideoFrames();
    const RecordedVideo d = Decode(path);
    EXPECT_TRUE(d.complete);
    EXPECT_TRUE(d.increasing);
    EXPECT_EQ(d.frames, counted);
    EXPECT_GE(d.frames, given - 2);
    EXPECT_LE(d.frames, given);
    EXPECT_EQ(d.width, 176);
    EXPECT_EQ(d.height, 144);
    // No gap for the time between the runs: the stamps span the frames.
    EXPECT_LE(d.span, GstClockTime(d.frames) * GST_SECOND / 30 + GST_SECOND / 10);

    // Finished: a renderer that starts again does not write over it.
    ASSERT_TRUE(r.Play());
    ASSERT_TRUE(r.WaitFrames(r.frames.load() + 5));
    r.Stop();
    EXPECT_EQ(Decode(path).frames, d.frames);
}

// A renderer of another size (another device) goes on in the file at the
// first one's size.
TEST_F(HeadlessRenderer, AnotherSizeGoesOnAtTheRecordingsSize)
{
    const std::string path = RecordTo("sizes");
    int given = 0;
    for (const auto& [width, height] : {std::pair{176, 144}, std::pair{320, 240}}) {
        RendererPipeline r(width, height);
        ASSERT_TRUE(r.Play());
        ASSERT_TRUE(r.WaitFrames(10));
        r.Stop();
        given += r.frames.load();
    }
    FinishVideoRecording();
    const RecordedVideo d = Decode(path);
    EXPECT_TRUE(d.complete);
    EXPECT_TRUE(d.increasing);
    EXPECT_EQ(d.width, 176);
    EXPECT_EQ(d.height, 144);
    // The first frame of the new size is left out while the branch learns
    // to scale.
    EXPECT_GE(d.frames, given - 2);
    EXPECT_EQ(d.frames, RecordedVideoFrames());
}

// Renderers made before the file was named, or after it was cleared,
// discard; a file that cannot be written fails the start with an error.
TEST_F(HeadlessRenderer, RecordsOnlyWhenNamedAndReportsAFileItCannotWrite)
{
    RendererPipeline before(64, 48, 5, false);
    const std::string path = RecordTo("named");
    SetVideoRecordFile(nullptr);
    RendererPipeline after(64, 48, 5, false);
    for (RendererPipeline* r : {&before, &after}) {
        ASSERT_TRUE(r->Play());
        ASSERT_TRUE(r->WaitEos());
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "nothing recorded";

    SetVideoRecordFile("/nonexistent-folder/video.mkv");
    RendererPipeline bad(64, 48, 5, false);
    EXPECT_FALSE(bad.Play());
    std::string error;
    EXPECT_FALSE(bad.WaitEos(2000, &error));
    EXPECT_NE(error.find("/nonexistent-folder/video.mkv"), std::string::npos) << error;
}

}  // namespace
