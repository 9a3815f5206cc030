// The capture graph's events: a device that vanishes or falls silent, and
// the same device plugged in or chosen again.
#include "capture_graph_fixture.h"

namespace {

TEST_F(CaptureGraphTest, VanishingDeviceGivesOneBoxAndRestartsWhenChosenAgain)
{
    Devices("name=Loose; kind=pattern; fail-after=5\n");
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    RecordingFilter& filter = NewFilter();
    orvexPushFilter(&filter);
    ASSERT_EQ(orvexStartCapture(), S_OK);
    ASSERT_TRUE(RunUntil([&] { return !boxes_.empty(); }));
    RunUntil([] { return false; }, std::chrono::milliseconds(300));  // nothing more comes
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("has been removed"), std::string::npos) << boxes_[0];
    EXPECT_EQ(orvexIsRunning(), 0);
    EXPECT_EQ(filter.calls, (std::vector<std::string>{"start", "stop"}));

    // The device is plugged in again: capture comes back by itself (until
    // this device fails again).
    orvexOnDeviceArrival();
    EXPECT_EQ(orvexIsRunning(), 1);
    ASSERT_TRUE(RunUntil([&] { return boxes_.size() == 2; }));

    const auto t0 = Clock::now();
    EXPECT_EQ(orvexStopCapture(), S_OK);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    orvexOnDeviceArrival();  // stopped by the host: stays stopped
    ASSERT_EQ(orvexSetSource(0), S_OK);
    EXPECT_EQ(orvexIsRunning(), 0);

    ASSERT_EQ(orvexStartCapture(), S_OK);
    ASSERT_TRUE(RunUntil([&] { return boxes_.size() == 3; }));
    // After a fault, choosing the device again from the menu starts it again.
    ASSERT_EQ(orvexSetSource(0), S_OK);
    EXPECT_EQ(orvexIsRunning(), 1);
}

// A device that goes silent is opened anew once, by itself and without a
// box; silent again within the minute, it gets the box and capture stops.
TEST_F(CaptureGraphTest, SilentDeviceIsRestartedOnceThenReported)
{
    setenv("ORVEX_STALL_TIMEOUT_MS", "300", 1);
    Devices("name=Sleepy; kind=pattern; stall-after=3\n");
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    RecordingFilter& filter = NewFilter();
    orvexPushFilter(&filter);
    testing::internal::CaptureStderr();
    ASSERT_EQ(orvexStartCapture(), S_OK);
    ASSERT_TRUE(RunUntil([&] { return !boxes_.empty(); }));
    RunUntil([] { return false; }, std::chrono::milliseconds(600));
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("stopped delivering frames"), std::string::npos) << boxes_[0];
    EXPECT_EQ(orvexIsRunning(), 0);
    // Each opening of the device delivered its three frames.
    EXPECT_EQ(filter.frames, 6);
    // The restart said, then after the box what the player can do.
    EXPECT_EQ(said,
              "orvex: the capture device stopped delivering frames; capture was started on it "
              "again\n"
              "orvex: capture has stopped: choose a camera in the Devices menu\n");
    orvexPopFilter();
}

}  // namespace
