// Running the capture graph: initialising, choosing a device, starting and
// stopping, and what the pushed filters see of it.
#include "capture_graph_fixture.h"
#include "status_line.h"

namespace {

TEST_F(CaptureGraphTest, NoDeviceThenStartThenSecondInitialise)
{
    Devices("");
    EXPECT_EQ(orvexInitialize(Window()), E_FAIL);
    testing::internal::CaptureStderr();
    EXPECT_EQ(orvexStartCapture(), E_FAIL);
    // After the second box, what to do: on standard error and in the
    // window, once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("orvex: ") + kNoCameraHint + "\n");
    EXPECT_EQ(orvexStatusLineText(), "");  // no window here: only the line
    EXPECT_EQ(orvexInitialize(Window()), E_FAIL);
    EXPECT_EQ(boxes_,
              (std::vector<std::string>{"No Capture Devices Found!", "Incorrect Capture Device!",
                                        "Orvex has already been initiated!"}));
    EXPECT_EQ(orvexIsRunning(), 0);
}

TEST_F(CaptureGraphTest, SourceChosenBeforeInitialiseIsTheOneOpened)
{
    // The second device has a name that cannot be read: its slot stays
    // empty, and the third keeps index 2.
    Devices(std::string(kPattern) +
            "name=Hidden; kind=pattern; name-unreadable=yes\n"
            "name=Small; kind=pattern; sizes=160x120\n");
    EXPECT_EQ(orvexGetSourceCount(), 2);
    EXPECT_EQ(orvexGetSourceName(1), nullptr);
    EXPECT_EQ(orvexSetSource(2), S_OK);
    EXPECT_EQ(g_pGraphBuilder, nullptr);  // only kept
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    EXPECT_EQ(g_nCaptureState, kCaptureReady);
    EXPECT_EQ(orvexGetCurrentSource(), 2);
    EXPECT_EQ(g_nFrameWidth, 160);
    EXPECT_EQ(g_nFrameHeight, 120);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(CaptureGraphTest, DemoCameraReachesThePushedFilter)
{
    Devices("name=Demo; kind=demo\n");
    orvexSetResolution(352, 288);
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    RecordingFilter& filter = NewFilter();
    orvexPushFilter(&filter);
    ASSERT_EQ(orvexStartCapture(), S_OK);
    ASSERT_TRUE(RunUntil([&] { return filter.frames >= 10; }));
    orvexStopCapture();
    EXPECT_EQ(filter.width, 352);
    EXPECT_EQ(filter.height, 288);
}

TEST_F(CaptureGraphTest, StartAndStopReachEveryPushedFilterOnce)
{
    Devices(std::string(kPattern) + "name=Second; kind=pattern; pattern=ball\n");
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    RecordingFilter& a = NewFilter();
    RecordingFilter& b = NewFilter();
    orvexPushFilter(&a);
    orvexPushFilter(&b);
    b.SetEnable(0);  // enabled or not
    ASSERT_EQ(orvexStartCapture(), S_OK);
    EXPECT_EQ(orvexStartCapture(), S_OK);  // a second start changes nothing
    EXPECT_EQ(a.calls, std::vector<std::string>{"start"});

    // While running the stack does not change; the push refusal comes before
    // the capacity test.
    EXPECT_EQ(orvexPushFilter(nullptr), IDOK);
    orvexPopFilter();
    EXPECT_EQ(orvexGetFilterCount(), 2);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Cannot Push Filter. Capture is Running!",
                                                "Cannot Pop Filter. Capture is Running!"}));

    ASSERT_EQ(orvexSetSource(1), S_OK);
    EXPECT_EQ(orvexIsRunning(), 1);
    for (RecordingFilter* f : {&a, &b})
        EXPECT_EQ(f->calls, (std::vector<std::string>{"start", "stop", "start"}));
    const int before = a.frames;
    EXPECT_TRUE(RunUntil([&] { return a.frames > before + 2; }));
    EXPECT_EQ(b.frames, 0);
}

TEST_F(CaptureGraphTest, HundredStartStopCycles)
{
    Devices(kPattern);
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    RecordingFilter& filter = NewFilter();
    orvexPushFilter(&filter);
    const auto t0 = Clock::now();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(orvexStartCapture(), S_OK);
        ASSERT_EQ(orvexStopCapture(), S_OK);
    }
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(60));
    EXPECT_EQ(filter.calls.size(), 200u);
    EXPECT_TRUE(boxes_.empty());
}

// While a stop waits for the filter stack, frames that arrive are dropped:
// neither the renderer nor its recording gets a picture the filters did not
// see. Once the stack opens again they go on as before.
TEST_F(CaptureGraphTest, FramesWhileTheStackIsClosedGoNowhere)
{
    const std::string video = (registry_->Folder() / "video.mkv").string();
    orvexRecordVideo(video.c_str());
    Devices(kPattern);
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    RecordingFilter& filter = NewFilter();
    orvexPushFilter(&filter);
    ASSERT_EQ(orvexStartCapture(), S_OK);
    ASSERT_TRUE(RunUntil([&] { return orvexRecordedFrames() >= 5; }));

    ASSERT_TRUE(orvexCloseFilterStack(1000));
    RunUntil([] { return false; }, std::chrono::milliseconds(100));  // frames already past
    const long recorded = orvexRecordedFrames();
    const int filtered = filter.frames;
    RunUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(orvexRecordedFrames(), recorded);
    EXPECT_EQ(filter.frames, filtered);

    ASSERT_TRUE(orvexOpenFilterStack());
    EXPECT_TRUE(RunUntil([&] { return orvexRecordedFrames() > recorded + 3; }));
    orvexStopCapture();
    orvexRecordVideo(nullptr);
    EXPECT_TRUE(boxes_.empty());
}

// A filter that keeps its frame past the stop's wait: the format dialog finds
// the graph given up and says so, as for a device without a format control.
TEST_F(CaptureGraphTest, FormatDialogAfterAStopThatGaveUp)
{
    class HoldingFilter : public COrvexFilter {
    public:
        std::atomic<bool> holding{false}, release{false};

    protected:
        void Transform(unsigned char*) override
        {
            holding = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } filter;
    Devices(kPattern);
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    orvexPushFilter(&filter);
    ASSERT_EQ(orvexStartCapture(), S_OK);
    ASSERT_TRUE(RunUntil([&] { return filter.holding.load(); }));
    EXPECT_EQ(orvexShowResolutionDlg(), E_FAIL);
    // The given-up graph goes on; its frame leaves the stack, which stays
    // closed to the frames after it.
    filter.release = true;
    ASSERT_TRUE(RunUntil([] { return !orvexFrameInFilterStack(); }));
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].rfind("Capture did not stop", 0), 0u) << boxes_[0];
    EXPECT_EQ(boxes_[1], "Incorrect Source Device!");
    EXPECT_EQ(g_pGraphBuilder, nullptr);
    EXPECT_EQ(orvexIsRunning(), 0);
    orvexPopFilter();
}

}  // namespace
