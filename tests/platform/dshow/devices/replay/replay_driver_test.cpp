// Replayed cameras answering at the node seam: the node layer the pages,
// the per-camera settings and the hold use, over real cameras' answers; the
// driver's rules for writes, called as the kernel is called; the inputs of
// a capture card while its element streams.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "dshow/devices/control_rules.h"
#include "dshow/devices/replay/replay_backend.h"
#include "dshow/devices/replay/replay_driver.h"
#include "dshow/devices/v4l2/v4l2_node.h"
#include "frame_puller.h"

namespace {

using replay::ReplayDriver;

constexpr const char* kPath = "replay:test";

std::string ReadCamera(const std::string& file)
{
    std::ifstream in(std::string(ORVEX_CAMERAS_DIR) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ReplayedNode : public testing::Test {
protected:
    void TearDown() override { v4l2::AttachDriver(kPath, nullptr); }

    // The description (a camera's file, or text) attached at kPath.
    ReplayDriver& Attach(const std::string& text)
    {
        replay::CameraDescription description;
        std::vector<std::string> notes;
        std::string error;
        EXPECT_TRUE(replay::ParseCameraDescription(text, "camera", &description, &notes, &error))
            << error;
        driver_ = std::make_shared<ReplayDriver>(std::move(description), "Replayed");
        v4l2::AttachDriver(kPath, driver_);
        return *driver_;
    }
    ReplayDriver& AttachFile(const std::string& file) { return Attach(ReadCamera(file)); }

    std::vector<OrvexControlInfo> Controls()
    {
        std::vector<OrvexControlInfo> controls;
        EXPECT_EQ(node_.Controls(&controls), S_OK);
        return controls;
    }
    static const OrvexControlInfo* Find(const std::vector<OrvexControlInfo>& controls, long id)
    {
        for (const OrvexControlInfo& c : controls)
            if (c.id == id)
                return &c;
        return nullptr;
    }
    std::int64_t Value(std::uint32_t id)
    {
        std::int64_t v = -12345;
        EXPECT_TRUE(driver_->Value(id, &v));
        return v;
    }
    // A write as the kernel takes it: 0 or the errno.
    int Write(std::uint32_t id, std::int64_t value)
    {
        v4l2_ext_control one{};
        one.id = id;
        one.value = static_cast<__s32>(value);
        v4l2_ext_controls all{};
        all.which = V4L2_CTRL_WHICH_CUR_VAL;
        all.count = 1;
        all.controls = &one;
        return driver_->Call(0, VIDIOC_S_EXT_CTRLS, &all);
    }

    std::shared_ptr<ReplayDriver> driver_;
    const v4l2::Node node_{kPath};
};

// The page's reading of a webcam of kernel 6.5 and of one of kernel 5.4
// (the older control names): classes left out, menus with their gaps, the
// controls an automatic mode decides greyed.
TEST_F(ReplayedNode, RealWebcamsControlsAsThePageReadsThem)
{
    struct Case {
        const char* file;
        std::size_t controls;
        const char* exposureModeName;  // the kernel's, newer and older
        long exposureMode;
        std::vector<long> exposureMenu;
        bool exposureInactive;
        long whiteBalanceAuto;
        bool temperatureInactive;
    };
    const Case cases[] = {
        {"01-logitech-c920-k6.5.txt", 17, "Auto Exposure", 3, {1, 3}, true, 0, false},
        {"09-logitech-c270-k5.4.txt", 14, "Exposure, Auto", 3, {1, 3}, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AttachFile(c.file);
        const std::vector<OrvexControlInfo> controls = Controls();
        EXPECT_EQ(controls.size(), c.controls);
        for (const OrvexControlInfo& control : controls) EXPECT_NE(control.name, "User Controls");
        const OrvexControlInfo* mode = Find(controls, kControlExposureAuto);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->name, c.exposureModeName);
        EXPECT_EQ(mode->value, c.exposureMode);
        std::vector<long> menu;
        for (const OrvexControlMenuItem& item : mode->menu) menu.push_back(item.value);
        EXPECT_EQ(menu, c.exposureMenu);
        const OrvexControlInfo* exposure = Find(controls, kControlExposureAbsolute);
        ASSERT_NE(exposure, nullptr);
        EXPECT_EQ(exposure->inactive, c.exposureInactive);
        const OrvexControlInfo* wb = Find(controls, kControlWhiteBalanceAuto);
        ASSERT_NE(wb, nullptr);
        EXPECT_EQ(wb->value, c.whiteBalanceAuto);
        const OrvexControlInfo* temperature = Find(controls, kControlWhiteBalanceTemperature);
        ASSERT_NE(temperature, nullptr);
        EXPECT_EQ(temperature->inactive, c.temperatureInactive);
    }
}

// Writes keep the driver's rules, as the kernel is called and as the node
// layer passes them on.
TEST_F(ReplayedNode, WritesKeepTheDriversRules)
{
    AttachFile("01-logitech-c920-k6.5.txt");
    constexpr std::uint32_t kPan = V4L2_CID_PAN_ABSOLUTE, kFocus = V4L2_CID_FOCUS_ABSOLUTE;
    struct Case {
        const char* what;
        std::uint32_t id;
        std::int64_t value;
        int error;
        std::int64_t stored;  // after the write
    };
    const Case cases[] = {
        {"rounded to the step", kPan, 5000, 0, 3600},
        {"rounded down to the step", kPan, 5300, 0, 3600},
        {"clamped to the range", kPan, 99999, 0, 36000},
        {"a menu's gap", kControlExposureAuto, 0, EINVAL, 3},
        {"outside the menu", kControlExposureAuto, 7, ERANGE, 3},
        {"decided by the automatic exposure", kControlExposureAbsolute, 100, EACCES, 333},
        {"decided by the automatic focus", kFocus, 100, EACCES, 0},
        {"the exposure to manual", kControlExposureAuto, 1, 0, 1},
        {"then the exposure is the user's", kControlExposureAbsolute, 100, 0, 100},
        {"no such control", 0x00980999, 1, EINVAL, -12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Write(c.id, c.value), c.error);
        if (c.stored != -12345) {
            EXPECT_EQ(Value(c.id), c.stored);
        }
    }
    // The greyed state follows the mode; the node refuses a greyed control
    // itself, and passes the driver's refusal of a gap on.
    const std::vector<OrvexControlInfo> controls = Controls();
    EXPECT_FALSE(Find(controls, kControlExposureAbsolute)->inactive);
    EXPECT_TRUE(Find(controls, kFocus)->inactive);
    EXPECT_EQ(node_.SetControl(kFocus, 50), E_ACCESSDENIED);
    EXPECT_EQ(node_.SetControl(kControlExposureAuto, 2), E_INVALIDARG);
    EXPECT_EQ(node_.SetControl(kControlExposureAbsolute, 3000), E_INVALIDARG);
    EXPECT_EQ(node_.SetControl(kControlExposureAbsolute, 250), S_OK);
    EXPECT_EQ(Value(kControlExposureAbsolute), 250);
}

// What no published camera here shows, in v4l2-ctl's own form: a
// read-only, a grabbed control, a button and an integer menu.
TEST_F(ReplayedNode, ReadOnlyGrabbedButtonsAndIntegerMenus)
{
    Attach(
        "                       exposure 0x00980911 (int)    : min=0 max=100 step=1 default=50 "
        "value=40 flags=read-only\n"
        "                           gain 0x00980913 (int)    : min=0 max=100 step=1 default=0 "
        "value=0 flags=grabbed\n"
        "                      pan_reset 0x009a0906 (button) : flags=write-only, "
        "execute-on-write\n"
        "                 link_frequency 0x009f0901 (intmenu): min=0 max=2 default=0 value=0\n"
        "                                0: 12000000 (0xb71b00)\n"
        "                                2: 48000000 (0x2dc6c00)\n");
    EXPECT_EQ(Write(V4L2_CID_EXPOSURE, 60), EACCES);
    EXPECT_EQ(Write(V4L2_CID_GAIN, 60), EBUSY);
    EXPECT_EQ(Write(V4L2_CID_PAN_RESET, 1), 0);
    EXPECT_EQ(Write(V4L2_CID_LINK_FREQ, 1), EINVAL);
    EXPECT_EQ(Write(V4L2_CID_LINK_FREQ, 2), 0);
    v4l2_control button{V4L2_CID_PAN_RESET, 0};
    EXPECT_EQ(driver_->Call(0, VIDIOC_G_CTRL, &button), EACCES);

    const std::vector<OrvexControlInfo> controls = Controls();
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_TRUE(Find(controls, V4L2_CID_EXPOSURE)->readOnly);
    EXPECT_EQ(Find(controls, V4L2_CID_EXPOSURE)->value, 40);
    EXPECT_EQ(node_.SetControl(V4L2_CID_GAIN, 5), HRESULT_FROM_WIN32(ERROR_BUSY));
    EXPECT_EQ(Find(controls, V4L2_CID_PAN_RESET)->type, OrvexControl_Button);
    const OrvexControlInfo* link = Find(controls, V4L2_CID_LINK_FREQ);
    ASSERT_EQ(link->menu.size(), 2u);
    EXPECT_EQ(link->menu[1].name, "48000000");
    EXPECT_EQ(link->value, 2);
}

// Formats as the node lists them, each size at each rate: a webcam's
// exact list, a list of formats without sizes, sizes without rates, and a
// description without formats.
TEST_F(ReplayedNode, FormatsAsTheNodeListsThem)
{
    struct Case {
        const char* file;
        std::size_t formats;
        v4l2::Format first;
    };
    const Case cases[] = {
        {"01-logitech-c920-k6.5.txt", 0, {V4L2_PIX_FMT_YUYV, "YUY2", {640, 480}, {30, 1}}},
        {"12-zstar-zc0301-laptop-module-gspca.txt",
         2,
         {V4L2_PIX_FMT_JPEG, "MJPG", {320, 240}, {0, 1}}},
        {"08-compro-videomate-c100-saa7134.txt",
         1,
         {V4L2_PIX_FMT_YUYV, "YUY2", {640, 480}, {30, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AttachFile(c.file);
        std::vector<v4l2::Format> formats;
        ASSERT_EQ(node_.Formats(&formats), S_OK);
        ASSERT_FALSE(formats.empty());
        if (c.formats) {
            EXPECT_EQ(formats.size(), c.formats);
        }
        EXPECT_EQ(formats[0].pixelformat, c.first.pixelformat);
        EXPECT_EQ(formats[0].type, c.first.type);
        EXPECT_EQ(formats[0].size, c.first.size);
        EXPECT_EQ(formats[0].rate, c.first.rate);
    }
    // The webcam's whole list: every size of each format at every rate.
    AttachFile("01-logitech-c920-k6.5.txt");
    std::vector<v4l2::Format> formats;
    ASSERT_EQ(node_.Formats(&formats), S_OK);
    std::size_t sizes = 0, rates = 0;
    for (const replay::PixelFormat& f : driver_->Description().formats)
        for (const replay::FrameSizeEntry& s : f.sizes) {
            ++sizes;
            rates += s.intervals.size();
        }
    EXPECT_EQ(formats.size(), rates);
    EXPECT_GE(sizes, 40u);
    const v4l2::Format slow{V4L2_PIX_FMT_YUYV, "YUY2", {640, 480}, {15, 2}};
    EXPECT_NE(std::find_if(formats.begin(), formats.end(),
                           [&](const v4l2::Format& f) {
                               return f.pixelformat == slow.pixelformat && f.size == slow.size &&
                                      f.rate == slow.rate;
                           }),
              formats.end());
}

// A capture card's inputs switch while it is idle, not while its element
// streams; the driver knows it streams from the element's negotiated pad.
TEST_F(ReplayedNode, AnInputSwitchWhileStreamingIsBusy)
{
    ReplayDriver& card = AttachFile("08-compro-videomate-c100-saa7134.txt");
    std::vector<DeviceInput> inputs;
    ASSERT_EQ(node_.Inputs(&inputs), S_OK);
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].name, "Television");
    EXPECT_EQ(inputs[2].name, "S-Video");
    EXPECT_EQ(node_.SetInput(2), S_OK);
    EXPECT_EQ(card.Input(), 2);
    card.Streaming(true);
    EXPECT_EQ(node_.SetInput(1), HRESULT_FROM_WIN32(ERROR_BUSY));
    EXPECT_EQ(node_.SetInput(2), S_OK) << "the input it is on";
    card.Streaming(false);
    EXPECT_EQ(node_.SetInput(1), S_OK);
    EXPECT_EQ(node_.SetInput(3), E_INVALIDARG);

    card.Unplug(true);
    std::vector<OrvexControlInfo> controls;
    EXPECT_TRUE(DeviceGone(node_.Controls(&controls)));
    EXPECT_TRUE(DeviceGone(node_.SetInput(0)));
}

// Declared as a virtual device, the card plays the demo scene in the
// format asked for, and refuses an input switch while it plays.
TEST(ReplayBackend, PlaysTheDemoSceneAndIsBusyWhileItDoes)
{
    VirtualDevice declared;
    declared.name = "Card";
    declared.kind = VirtualKind::Replay;
    declared.path = std::string(ORVEX_CAMERAS_DIR) + "/08-compro-videomate-c100-saa7134.txt";
    testing::internal::CaptureStderr();
    std::shared_ptr<replay::ReplayBackend> backend = replay::ReplayBackend::Make(declared);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(backend, nullptr);
    EXPECT_NE(said.find("no formats listed; it offers YUYV 640 x 480 at 30 frames a second"),
              std::string::npos)
        << said;
    EXPECT_EQ(backend->Inputs().size(), 3u);
    const DeviceFormat usual = backend->UsualFormat({640, 480});
    EXPECT_EQ(usual.type, "YUY2");
    {
        FramePuller puller(backend->MakeElement(usual), true);
        PulledFrame frame;
        ASSERT_TRUE(puller.Pull(&frame));
        EXPECT_EQ(frame.width, 640);
        EXPECT_EQ(frame.height, 480);
        EXPECT_EQ(backend->SetInput(1), HRESULT_FROM_WIN32(ERROR_BUSY));
    }
    EXPECT_EQ(backend->SetInput(1), S_OK);
    replay::ForgetReplayedCameras();
}

}  // namespace
