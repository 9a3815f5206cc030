// The demo camera: its script, its pictures, and its GStreamer source.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "demo/demo_camera.h"
#include "dshow/devices/virtual/source_elements.h"
#include "frame_puller.h"

namespace {

TEST(DemoScript, Parsing)
{
    struct Case {
        const char* text;
        std::size_t keys;
        std::size_t errors;
        bool loop;
    };
    const Case cases[] = {
        {"", 0, 0, false},
        {"# only a comment\n\n   \n", 0, 0, false},
        {"0 10 270 216 0 0 0 0\n1.5 20 270 216 10 170 -5 5\n", 2, 0, false},
        {"0 10 270 216 0 0 0 0", 1, 0, false},  // no final line feed
        {"loop\r\n0 1 2 3 4 5 6 7\r\n", 1, 0, true},
        {"colour 10 20 30\n", 0, 0, false},
        {"colour 10 20\n", 0, 1, false},
        {"colour 10 20 256\n", 0, 1, false},
        {"loop now\n", 0, 1, false},
        {"0 10 270 216 0 0 0\n", 0, 1, false},      // 7 numbers
        {"0 10 270 216 0 0 0 0 0\n", 0, 1, false},  // 9 numbers
        {"0 10 270 216 0 0 0 x\n", 0, 1, false},
        {"0 10 270 216 0 0 0 5deg\n", 0, 1, false},
        {"0 nan 270 216 0 0 0 0\n", 0, 1, false},
        {"0 inf 270 216 0 0 0 0\n", 0, 1, false},
        {"-1 10 270 216 0 0 0 0\n", 0, 1, false},
        {"0 10 270 -5 0 0 0 0\n", 0, 1, false},
        {"0 10 270 216 361 0 0 0\n", 0, 1, false},
        {"0 1e300 270 216 0 0 0 0\n", 0, 1, false},
        {"1 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n0.5 0 0 0 0 0 0 0\n2 0 0 0 0 0 0 0\n", 2, 2, false},
        {"walk\n0 0 0 0 0 0 0 0\n", 1, 1, false},
        {"0,5 10 270 216 0 0 0 0\n", 0, 1, false},  // the point is a point in every locale
        {"+1 10 270 216 0 0 0 0\n", 0, 1, false},
        {"light 2 0.5\nlight 4 1.5\n", 0, 0, false},
        {"light 2\n", 0, 1, false},
        {"light 2 0.01\n", 0, 1, false},  // below 0.05
        {"light 2 5\n", 0, 1, false},
        {"light 2 0.5\nlight 2 1\n", 0, 1, false},  // times must grow
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        const DemoScript s = ParseDemoScript(c.text, &errors);
        EXPECT_EQ(s.keys.size(), c.keys) << c.text;
        EXPECT_EQ(errors.size(), c.errors) << c.text;
        EXPECT_EQ(s.loop, c.loop) << c.text;
    }
    std::vector<std::string> errors;
    ParseDemoScript("0 0 0 0 0 0 0 0\n\nbad\n", &errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("line 3: ", 0), 0u) << errors[0];
}

// A file with a script for each frame size: the camera takes the one for its
// size, else the first of the file; lines before the first size line are a
// script for 352 x 288 when they hold anything.
TEST(DemoScript, EachSizeHasItsOwnScript)
{
    const char* both =
        "# two sizes\n"
        "size 640 480\nloop\n0 300 450 360 0 0 0 0\n"
        "size 352 288\n0 150 270 216 0 0 0 0\n1 160 270 216 0 0 0 0\n";
    const char* lead = "0 100 270 216 0 0 0 0\nsize 640 480\n5 300 450 360 0 0 0 0\n";
    struct Case {
        const char* text;
        int width, height;  // asked for
        int scriptWidth, scriptHeight;
        std::size_t keys;
        double firstX;
        bool loop;
    };
    const Case cases[] = {
        {both, 352, 288, 352, 288, 2, 150, false},
        {both, 640, 480, 640, 480, 1, 300, true},
        {both, 320, 240, 640, 480, 1, 300, true},  // none for it: the first
        {lead, 640, 480, 640, 480, 1, 300, false},
        {lead, 352, 288, 352, 288, 1, 100, false},
        {lead, 800, 600, 352, 288, 1, 100, false},
        {"0 100 270 216 0 0 0 0\n", 640, 480, 352, 288, 1, 100, false},
        {"size 640 480\n", 352, 288, 640, 480, 0, 0, false},  // the empty room
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.width << " x " << c.height);
        std::vector<std::string> errors;
        const DemoScript s = ParseDemoScript(c.text, &errors, c.width, c.height);
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(s.width, c.scriptWidth);
        EXPECT_EQ(s.height, c.scriptHeight);
        ASSERT_EQ(s.keys.size(), c.keys);
        if (c.keys > 0) {
            EXPECT_EQ(s.keys[0].x, c.firstX);
        }
        EXPECT_EQ(s.loop, c.loop);
    }
    // Times grow within a script, not across the file; bad size lines are
    // reported and what follows them stays in the script before.
    std::vector<std::string> errors;
    const DemoScript s = ParseDemoScript(
        "size 352 288\n5 0 0 0 0 0 0 0\nsize 640 480\n1 0 0 0 0 0 0 0\nsize 0 480\n"
        "size 640\nsize 640.5 480\nsize 4097 480\nsize x y\n2 0 0 0 0 0 0 0\n",
        &errors, 640, 480);
    EXPECT_EQ(errors.size(), 5u);
    EXPECT_EQ(s.keys.size(), 2u);
}

// A script drawn at its own size is drawn in frame pixels; at another size
// it is scaled.
TEST(DemoCamera, ScriptIsScaledFromItsOwnSize)
{
    const DemoScript s =
        ParseDemoScript("size 640 480\n0 400 450 360 0 0 0 0\n", nullptr, 640, 480);
    Figure f;
    ASSERT_TRUE(DemoCamera(640, 480, s).FigureAt(0, &f));
    EXPECT_EQ(f.x, 400);
    EXPECT_EQ(f.footRow, 450);
    EXPECT_EQ(f.height, 360);
    ASSERT_TRUE(DemoCamera(320, 240, s).FigureAt(0, &f));
    EXPECT_EQ(f.x, 200);
    EXPECT_EQ(f.footRow, 225);
    EXPECT_EQ(f.height, 180);
}

// A script is read only from a regular file, never blocking; anything else
// is refused with one line naming the file and the reason.
TEST(DemoScript, LoadingReadsOnlyRegularFiles)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("demo-script-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "good.script") << "0 10 270 216 0 0 0 0\n";
    std::ofstream(dir / "huge.script") << std::string((1 << 20) + 1, '#');
    std::filesystem::create_directory(dir / "folder.script");
    ASSERT_EQ(mkfifo((dir / "fifo.script").c_str(), 0600), 0);
    const struct {
        const char* name;
        bool loads;
        const char* printed;
    } cases[] = {
        {"good.script", true, ""},
        {"missing.script", false, "no such file"},
        {"folder.script", false, "a folder"},
        {"fifo.script", false, "not a regular file"},
        {"huge.script", false, "larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DemoScript script;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadDemoScript((dir / c.name).string(), &script), c.loads);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        EXPECT_EQ(script.keys.size(), c.loads ? 1u : 0u);
    }
    std::filesystem::remove_all(dir);
}

TEST(DemoScript, PosesAreInterpolatedAndHeld)
{
    const DemoScript s =
        ParseDemoScript("1 100 270 200 0 10 0 0\n3 200 270 200 0 170 20 -20\n", nullptr);
    struct Case {
        double t, x, rightArm, leftLeg;
    };
    const Case cases[] = {{0, 100, 10, 0},     {1, 100, 10, 0},   {2, 150, 90, 10},
                          {2.5, 175, 130, 15}, {3, 200, 170, 20}, {99, 200, 170, 20}};
    for (const Case& c : cases) {
        DemoKeyframe k;
        ASSERT_TRUE(s.PoseAt(c.t, &k));
        EXPECT_DOUBLE_EQ(k.x, c.x) << c.t;
        EXPECT_DOUBLE_EQ(k.rightArm, c.rightArm) << c.t;
        EXPECT_DOUBLE_EQ(k.leftLeg, c.leftLeg) << c.t;
    }
    DemoScript looped = s;
    looped.loop = true;
    DemoKeyframe k;
    ASSERT_TRUE(looped.PoseAt(3.0 + 2.0, &k));  // 5 s is 2 s into the loop
    EXPECT_DOUBLE_EQ(k.x, 150);
    EXPECT_FALSE(ParseDemoScript("0 10 270 0 0 0 0 0\n", nullptr).PoseAt(0, &k));
    EXPECT_FALSE(DemoScript{}.PoseAt(0, &k));
}

double Luma(const cv::Vec3b& p)
{
    return 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
}

TEST(DemoCamera, FigureDiffersFromTheRoomInLuminance)
{
    for (auto [w, h] : {std::pair{352, 288}, std::pair{350, 289}, std::pair{640, 480}}) {
        DemoCamera empty(w, h, ParseDemoScript("", nullptr));
        DemoCamera person(w, h, DefaultDemoScript());
        const int stride = (3 * w + 3) & ~3;
        std::vector<std::uint8_t> a(static_cast<std::size_t>(stride) * h, 0xEE);
        std::vector<std::uint8_t> b = a;
        empty.RenderTopDown(0, a.data(), stride);
        person.RenderTopDown(0, b.data(), stride);
        cv::Mat room(h, w, CV_8UC3, a.data(), stride), shown(h, w, CV_8UC3, b.data(), stride);
        // Padding stays untouched.
        if (stride > 3 * w) {
            EXPECT_EQ(a[3 * w], 0xEE);
        }
        Figure f;
        ASSERT_TRUE(person.FigureAt(0, &f));
        // The torso's middle: far darker than the wall behind it.
        const cv::Point torso(f.x, f.footRow - f.height * 6 / 10);
        EXPECT_GT(Luma(room.at<cv::Vec3b>(torso)) - Luma(shown.at<cv::Vec3b>(torso)), 60.0)
            << w << " x " << h;
        // Away from the figure the two agree up to the noise.
        cv::Mat diff;
        cv::absdiff(room.row(0), shown.row(0), diff);
        double most;
        cv::minMaxLoc(diff.reshape(1), nullptr, &most);
        EXPECT_LE(most, 4.0);
    }
}

TEST(DemoCamera, NoiseIsSmallAndChangesFromFrameToFrame)
{
    DemoCamera cam(64, 48, ParseDemoScript("", nullptr));
    const int stride = 192;
    std::vector<std::uint8_t> a(stride * 48), b(stride * 48);
    cam.RenderTopDown(0, a.data(), stride);
    cam.RenderTopDown(1, b.data(), stride);
    int differ = 0, most = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        differ += a[i] != b[i];
        most = std::max(most, std::abs(a[i] - b[i]));
    }
    EXPECT_GT(differ, static_cast<int>(a.size()) / 2);
    EXPECT_LE(most, 4);
}

// A light line changes the whole picture at its time, from then on, the
// loop of the walk notwithstanding.
TEST(DemoCamera, ALightLineChangesTheWholePictureAtItsTime)
{
    DemoScript script = ParseDemoScript(
        "loop\n0 40 40 30 0 0 0 0\n1 20 40 30 0 0 0 0\n"
        "light 2 0.5\nlight 3 2\n",
        nullptr);
    EXPECT_EQ(script.LightAt(0), 1);
    EXPECT_EQ(script.LightAt(2.5), 0.5);
    EXPECT_EQ(script.LightAt(100), 2);
    DemoCamera cam(64, 48, script);
    const int stride = 192;
    const auto mean = [&](std::int64_t frame) {
        std::vector<std::uint8_t> f(stride * 48);
        cam.RenderTopDown(frame, f.data(), stride);
        double sum = 0;
        for (std::uint8_t v : f) sum += v;
        return sum / f.size();
    };
    const double lit = mean(59), dim = mean(60), bright = mean(90);
    EXPECT_NEAR(dim, lit / 2, 2.0);
    EXPECT_GT(bright, lit + 50);  // clipped where the room was bright already
}

class DemoSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

TEST_F(DemoSourceTest, FramesAreTopDownBgrAt30FramesASecond)
{
    const int w = 350, h = 289;  // rows of 1050 bytes, padded to 1052
    GstElement* demo = MakeDemoCameraElement("", w, h, false);
    ASSERT_NE(demo, nullptr);
    FramePuller puller(demo);
    DemoCamera reference(w, h, DefaultDemoScript());
    const int stride = (3 * w + 3) & ~3;
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(stride) * h);
    const cv::Mat room = SyntheticScene(w, h).Room();
    for (int n = 0; n < 5; ++n) {
        PulledFrame f;
        ASSERT_TRUE(puller.Pull(&f));
        EXPECT_EQ(f.width, w);
        EXPECT_EQ(f.height, h);
        EXPECT_EQ(f.fpsNum, 30 * f.fpsDen);
        EXPECT_EQ(f.format, "BGR");
        EXPECT_EQ(f.pts, gst_util_uint64_scale(n, GST_SECOND, 30));
        EXPECT_EQ(f.pts + f.duration, gst_util_uint64_scale(n + 1, GST_SECOND, 30));
        ASSERT_EQ(f.bytes.size(), expected.size());
        // The same frame as the camera draws top-down: the wall (the room's
        // row 0) comes first in memory, the floor last.
        reference.RenderTopDown(n, expected.data(), stride);
        int wrong = 0;
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < 3 * w; ++i)
                wrong += f.bytes[r * stride + i] != expected[r * stride + i];
        EXPECT_EQ(wrong, 0) << "frame " << n;
        EXPECT_NEAR(f.bytes[0], room.at<cv::Vec3b>(0, 0)[0], 2);
        EXPECT_NEAR(f.bytes[static_cast<std::size_t>(stride) * (h - 1)],
                    room.at<cv::Vec3b>(h - 1, 0)[0], 2);
    }
    EXPECT_GT(std::abs(room.at<cv::Vec3b>(0, 0)[0] - room.at<cv::Vec3b>(h - 1, 0)[0]), 20);
}

TEST_F(DemoSourceTest, LiveSourceKeepsTheFrameRate)
{
    GstElement* demo = MakeDemoCameraElement("", 80, 60, true);
    ASSERT_NE(demo, nullptr);
    FramePuller puller(demo);
    const gint64 start = g_get_monotonic_time();
    PulledFrame f;
    for (int n = 0; n < 10; ++n) ASSERT_TRUE(puller.Pull(&f));
    // Ten frames take at least nine frame times.
    EXPECT_GE(g_get_monotonic_time() - start, 9 * 1000000 / 30 - 5000);
}

// Faster than a camera: the same frames, stamped closer together.
TEST_F(DemoSourceTest, SpeedStampsTheSameFramesCloserTogether)
{
    const int w = 64, h = 48;
    FramePuller fast(MakeDemoCameraElement("", w, h, true, 1000));
    FramePuller normal(MakeDemoCameraElement("", w, h, false));
    const gint64 start = g_get_monotonic_time();
    GstClockTime first = 0;
    for (int n = 0; n < 60; ++n) {
        PulledFrame a, b;
        ASSERT_TRUE(fast.Pull(&a));
        ASSERT_TRUE(normal.Pull(&b));
        EXPECT_EQ(a.fpsNum, 30000 * a.fpsDen);
        // A live source's stamps start where the pipeline's clock stood.
        if (n == 0)
            first = a.pts;
        EXPECT_EQ(a.pts - first, gst_util_uint64_scale(n, GST_SECOND, 30000));
        EXPECT_TRUE(a.bytes == b.bytes) << "frame " << n;
    }
    // Sixty frames of a live camera would take two seconds.
    EXPECT_LT(g_get_monotonic_time() - start, 1500000);
}

TEST_F(DemoSourceTest, BadSizesAndSpeedsMakeNoElement)
{
    EXPECT_EQ(MakeDemoCameraElement("", 0, 10), nullptr);
    EXPECT_EQ(MakeDemoCameraElement("", 10, -1), nullptr);
    EXPECT_EQ(MakeDemoCameraElement("", 5000, 10), nullptr);
    EXPECT_EQ(MakeDemoCameraElement("", 10, 10, true, 0), nullptr);
    EXPECT_EQ(MakeDemoCameraElement("", 10, 10, true, kMaxDemoSpeed + 1), nullptr);
}

// A pattern device's picture, top-down: SMPTE bars begin with a white
// bar in the top row and a dark blue block at the bottom left.
TEST_F(DemoSourceTest, PatternDeviceTopRowIsKnown)
{
    VirtualDevice d;
    d.kind = VirtualKind::Pattern;
    GstElement* src = MakeVirtualSourceElement(d, 352, 288);
    ASSERT_NE(src, nullptr);
    FramePuller puller(src, true);
    PulledFrame f;
    ASSERT_TRUE(puller.Pull(&f));
    ASSERT_EQ(f.bytes.size(), 352u * 3 * 288);
    const std::uint8_t* top = f.bytes.data();
    const std::uint8_t* bottom = top + 352 * 3 * 287;
    for (int c = 0; c < 3; ++c) EXPECT_GE(top[c], 235) << c;
    EXPECT_GT(bottom[0], bottom[2] + 30);  // blue over red
}

}  // namespace
