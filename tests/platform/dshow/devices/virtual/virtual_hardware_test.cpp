// The controls, inputs and formats of virtual devices: what the controls
// accept, and what they and the inputs do to the frames the device makes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/devices/control_rules.h"
#include "dshow/devices/virtual/virtual_hardware.h"
#include "dshow/dshow.h"
#include "first_device.h"
#include "frame_puller.h"

namespace {

class VirtualHardwareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gst_init(nullptr, nullptr);
        CoInitialize(nullptr);
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-hw-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        setenv("ORVEX_REAL_DEVICES", "0", 1);
        VirtualHardware::ForgetAll();
    }
    void TearDown() override
    {
        SafeRelease(controls_);
        SafeRelease(crossbar_);
        SafeRelease(config_);
        SafeRelease(source_);
        unsetenv("ORVEX_VIRTUAL_DEVICES");
        std::filesystem::remove_all(folder_);
        CoUninitialize();
    }

    // Declares the device and opens a source filter on it, with its
    // interfaces.
    void Open(const std::string& line)
    {
        const std::string path = (folder_ / "devices.txt").string();
        std::ofstream(path) << line << "\n";
        setenv("ORVEX_VIRTUAL_DEVICES", path.c_str(), 1);
        SafeRelease(controls_);
        SafeRelease(crossbar_);
        SafeRelease(config_);
        SafeRelease(source_);
        source_ = OpenFirstVideoDevice();
        ASSERT_NE(source_, nullptr);
        source_->QueryInterface(IID_IOrvexDeviceControls, reinterpret_cast<void**>(&controls_));
        source_->QueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&crossbar_));
        source_->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config_));
    }

    OrvexControlInfo Control(long id)
    {
        std::vector<OrvexControlInfo> list;
        EXPECT_EQ(controls_->GetControls(&list), S_OK);
        for (const OrvexControlInfo& c : list)
            if (c.id == id)
                return c;
        ADD_FAILURE() << "no control " << id;
        return {};
    }

    // The mean of every colour byte of a frame, a few frames after now (so
    // that a change made before has reached it).
    static double MeanSoon(FramePuller& puller, int frames = 8)
    {
        PulledFrame f;
        for (int i = 0; i < frames; ++i) EXPECT_TRUE(puller.Pull(&f));
        const int stride = (f.width * 3 + 3) & ~3;
        double sum = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < 3 * f.width; ++x) sum += f.bytes[std::size_t(y) * stride + x];
        return sum / (3.0 * f.width * f.height);
    }

    GstElement* Element() { return static_cast<GstElement*>(source_->GetElement()); }

    std::filesystem::path folder_;
    IBaseFilter* source_ = nullptr;
    IOrvexDeviceControls* controls_ = nullptr;
    IAMCrossbar* crossbar_ = nullptr;
    IAMStreamConfig* config_ = nullptr;
};

const char* kCamera =
    "name=Webcam; kind=pattern; pattern=smpte; sizes=160x120; controls=all; "
    "crossbar=Camera:camera,Dark,Mid";

TEST_F(VirtualHardwareTest, ControlsTakeWhatTheirRangeAndStateAllow)
{
    Open(kCamera);
    ASSERT_NE(controls_, nullptr);
    std::vector<OrvexControlInfo> list;
    ASSERT_EQ(controls_->GetControls(&list), S_OK);
    ASSERT_EQ(list.size(), 9u);
    // The file's order; each type once at least.
    EXPECT_EQ(list[0].name, "Brightness");
    EXPECT_EQ(list[3].type, OrvexControl_Menu);
    EXPECT_EQ(list[5].type, OrvexControl_Boolean);
    EXPECT_TRUE(Control(kControlExposureAbsolute).inactive);  // automatic at first

    struct Case {
        long id, value;
        HRESULT expected;
        long after;  // the control's value afterwards
    };
    const Case cases[] = {
        {kControlBrightness, 64, S_OK, 64},
        {kControlBrightness, 65, E_INVALIDARG, 64},
        {kControlBrightness, -64, S_OK, -64},
        {kControlContrast, -1, E_INVALIDARG, 32},
        {kControlExposureAbsolute, 500, E_ACCESSDENIED, 250},  // inactive while automatic
        {kControlExposureAuto, 2, E_INVALIDARG, kExposureAperturePriority},  // not in the menu
        {kControlExposureAuto, kExposureManual, S_OK, kExposureManual},
        {kControlExposureAbsolute, 500, S_OK, 500},
        {kControlWhiteBalanceTemperature, 5000, E_ACCESSDENIED, 4600},
        {kControlWhiteBalanceAuto, 0, S_OK, 0},
        {kControlWhiteBalanceTemperature, 5000, S_OK, 5000},
        {kControlWhiteBalanceTemperature, 2799, E_INVALIDARG, 5000},
        {kControlBacklightCompensation, 1, S_OK, 1},
        {kControlBacklightCompensation, 2, E_INVALIDARG, 1},
        {kControlPowerLineFrequency, 2, S_OK, 2},
        {0x12345, 0, E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controls_->SetControl(c.id, c.value), c.expected) << c.id << " = " << c.value;
        if (c.id != 0x12345) {
            EXPECT_EQ(Control(c.id).value, c.after) << c.id;
        }
    }
    EXPECT_FALSE(Control(kControlExposureAbsolute).inactive);

    // The values are the device's: a new source filter on it finds them.
    Open(kCamera);
    EXPECT_EQ(Control(kControlBrightness).value, -64);
    EXPECT_EQ(Control(kControlExposureAbsolute).value, 500);

    // A device without controls has an empty list and takes nothing.
    Open("name=Plain; kind=pattern");
    ASSERT_EQ(controls_->GetControls(&list), S_OK);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(controls_->SetControl(kControlBrightness, 1), E_INVALIDARG);
}

TEST_F(VirtualHardwareTest, BrightnessAndContrastChangeTheRunningPicture)
{
    Open(kCamera);
    ASSERT_EQ(controls_->SetControl(kControlExposureAuto, kExposureManual), S_OK);
    FramePuller puller(Element());
    const double plain = MeanSoon(puller);
    ASSERT_EQ(controls_->SetControl(kControlBrightness, 40), S_OK);
    const double brighter = MeanSoon(puller);
    EXPECT_GT(brighter, plain + 40);
    ASSERT_EQ(controls_->SetControl(kControlBrightness, -40), S_OK);
    const double darker = MeanSoon(puller);
    EXPECT_LT(darker, plain - 40);
    // No contrast at all: every byte is mid-grey moved by the brightness.
    ASSERT_EQ(controls_->SetControl(kControlBrightness, 0), S_OK);
    ASSERT_EQ(controls_->SetControl(kControlContrast, 0), S_OK);
    EXPECT_NEAR(MeanSoon(puller), 128.0, 0.5);
}

TEST_F(VirtualHardwareTest, InputSwitchChangesThePicture)
{
    Open(
        "name=Board; kind=pattern; pattern=smpte; sizes=160x120; "
        "crossbar=Composite,S-Video:s-video,"
        "Tuner:tuner");
    ASSERT_NE(crossbar_, nullptr);
    const char* type = nullptr;
    ASSERT_EQ(crossbar_->get_PinType(TRUE, 1, &type), S_OK);
    EXPECT_STREQ(type, "S-Video");
    const char* name = nullptr;
    ASSERT_EQ(crossbar_->get_PinName(TRUE, 2, &name), S_OK);
    EXPECT_STREQ(name, "Tuner");

    FramePuller puller(Element());
    const double bars = MeanSoon(puller);
    for (long input : {1L, 2L}) {
        ASSERT_EQ(crossbar_->Route(0, input), S_OK);
        EXPECT_NEAR(MeanSoon(puller), VirtualInputGrey(input), 0.5) << input;
    }
    ASSERT_EQ(crossbar_->Route(0, 0), S_OK);
    EXPECT_NEAR(MeanSoon(puller), bars, 2.0);
}

// The scene is an input's even grey field: automatic exposure brings a dark
// and a brighter scene to the same picture brightness and shows the
// exposure time it reached; switched to manual it keeps that time, so the
// picture stays as it was. A manual exposure keeps the difference between
// scenes, and doubling it doubles the picture.
TEST_F(VirtualHardwareTest, AutomaticExposureFollowsTheSceneAndManualHolds)
{
    Open(kCamera);
    FramePuller puller(Element());
    std::vector<double> automatic;
    for (long input : {1L, 2L}) {
        ASSERT_EQ(crossbar_->Route(0, input), S_OK);
        automatic.push_back(MeanSoon(puller, 30));
    }
    EXPECT_NEAR(automatic[0], automatic[1], 4.0);
    EXPECT_GT(automatic[0], VirtualInputGrey(1) + 40);  // the dark scene brightened
    const OrvexControlInfo reached = Control(kControlExposureAbsolute);
    EXPECT_TRUE(reached.inactive);
    EXPECT_NEAR(reached.value, 250.0 * automatic[1] / VirtualInputGrey(2), 4.0);

    ASSERT_EQ(controls_->SetControl(kControlExposureAuto, kExposureManual), S_OK);
    EXPECT_EQ(Control(kControlExposureAbsolute).value, reached.value);
    EXPECT_NEAR(MeanSoon(puller), automatic[1], 1.0) << "the picture stays";
    ASSERT_EQ(crossbar_->Route(0, 1), S_OK);
    EXPECT_NEAR(MeanSoon(puller), VirtualInputGrey(1) * reached.value / 250.0, 1.0);
    ASSERT_EQ(controls_->SetControl(kControlExposureAbsolute, 250), S_OK);
    EXPECT_NEAR(MeanSoon(puller), VirtualInputGrey(1), 1.0);
    ASSERT_EQ(controls_->SetControl(kControlExposureAbsolute, 500), S_OK);
    EXPECT_NEAR(MeanSoon(puller), 2 * VirtualInputGrey(1), 1.0);
}

// Automatic white balance brings the room of the demo scene, whose light is
// warm, to equal red and blue and shows the temperature it reached;
// switched to manual it keeps it. The neutral temperature gives the scene's
// own colours back.
TEST_F(VirtualHardwareTest, AutomaticWhiteBalanceFollowsTheSceneAndManualHolds)
{
    Open(
        "name=Webcam; kind=demo; sizes=160x120; controls=white-balance-auto, "
        "white-balance-temperature");
    FramePuller puller(Element());
    // Red minus blue, over the whole picture, a few frames from now.
    const auto warmth = [&](int frames) {
        PulledFrame f;
        for (int i = 0; i < frames; ++i) EXPECT_TRUE(puller.Pull(&f));
        const int stride = (f.width * 3 + 3) & ~3;
        double sum = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                sum += f.bytes[std::size_t(y) * stride + 3 * x + 2] -
                       f.bytes[std::size_t(y) * stride + 3 * x];
        return sum / (f.width * f.height);
    };
    EXPECT_NEAR(warmth(40), 0.0, 3.0);
    const OrvexControlInfo reached = Control(kControlWhiteBalanceTemperature);
    EXPECT_TRUE(reached.inactive);
    EXPECT_LT(reached.value, 4600) << "the light is warmer than neutral";

    ASSERT_EQ(controls_->SetControl(kControlWhiteBalanceAuto, 0), S_OK);
    EXPECT_EQ(Control(kControlWhiteBalanceTemperature).value, reached.value);
    EXPECT_NEAR(warmth(8), 0.0, 3.0) << "the colours stay";
    ASSERT_EQ(controls_->SetControl(kControlWhiteBalanceTemperature, 4600), S_OK);
    EXPECT_GT(warmth(8), 8.0) << "the scene's own warm colours";
}

// Lights on 50 Hz mains seen by a camera set for 60 Hz: a band of brightness
// rolls through the picture, row by row and frame by frame; set for 50 Hz,
// every row is as the scene gives it.
TEST_F(VirtualHardwareTest, LightsFlickerUnlessThePowerLineSettingMatches)
{
    Open(
        "name=Lamp; kind=pattern; sizes=160x120; controls=power-line-frequency; mains=50; "
        "crossbar=Camera,Grey");
    ASSERT_EQ(crossbar_->Route(0, 1), S_OK);  // an even grey field
    FramePuller puller(Element());
    // The spread of the rows' means in one frame, and how the first row's
    // mean changes between two frames.
    const auto bands = [&](double* rolled) {
        PulledFrame a, b;
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(puller.Pull(&a));
        EXPECT_TRUE(puller.Pull(&b));
        const int stride = (a.width * 3 + 3) & ~3;
        double low = 255, high = 0;
        for (int y = 0; y < a.height; ++y) {
            double sum = 0;
            for (int x = 0; x < 3 * a.width; ++x) sum += a.bytes[std::size_t(y) * stride + x];
            low = std::min(low, sum / (3 * a.width));
            high = std::max(high, sum / (3 * a.width));
        }
        *rolled = std::abs(double(a.bytes[0]) - double(b.bytes[0]));
        return high - low;
    };
    double rolled = 0;
    EXPECT_LT(bands(&rolled), 0.5) << "set for 50 Hz at first";
    EXPECT_EQ(rolled, 0);
    ASSERT_EQ(controls_->SetControl(kControlPowerLineFrequency, 2), S_OK);
    EXPECT_GT(bands(&rolled), 0.25 * VirtualInputGrey(1));
    ASSERT_EQ(controls_->SetControl(kControlPowerLineFrequency, 0), S_OK);
    EXPECT_GT(bands(&rolled), 0.25 * VirtualInputGrey(1)) << "disabled";
}

TEST_F(VirtualHardwareTest, FormatsComeInTheirTypeAndSize)
{
    Open(
        "name=Formats; kind=pattern; formats=RGB24 160x120, YUY2 320x240@15, MJPG 320x240, "
        "HEVC 640x480");
    ASSERT_NE(config_, nullptr);
    int count = 0, size = -1;
    ASSERT_EQ(config_->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(size, 0);
    AM_MEDIA_TYPE* past = nullptr;
    EXPECT_EQ(config_->GetStreamCaps(4, &past, nullptr), S_FALSE);

    struct Case {
        int index;
        const char* media;  // of the element's source pad
        int width, height, fps;
    };
    const Case cases[] = {
        {0, "video/x-raw", 160, 120, 30},
        {1, "video/x-raw", 320, 240, 15},
        {2, "image/jpeg", 320, 240, 30},
        {3, "video/x-orvex-HEVC", 640, 480, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        AM_MEDIA_TYPE* mt = nullptr;
        ASSERT_EQ(config_->GetStreamCaps(c.index, &mt, nullptr), S_OK);
        ASSERT_EQ(config_->SetFormat(mt), S_OK);
        DeleteMediaType(mt);
        // Unconnected, the source makes its element anew in the new format.
        GstPad* pad = gst_element_get_static_pad(Element(), "src");
        GstCaps* caps = gst_pad_query_caps(pad, nullptr);
        ASSERT_FALSE(gst_caps_is_empty(caps));
        GstCaps* want =
            gst_caps_new_simple(c.media, "width", G_TYPE_INT, c.width, "height", G_TYPE_INT,
                                c.height, "framerate", GST_TYPE_FRACTION, c.fps, 1, nullptr);
        EXPECT_TRUE(gst_caps_can_intersect(caps, want)) << gst_caps_to_string(caps);
        // Nothing of another size (an encoder not yet negotiated offers any).
        gst_caps_set_simple(want, "width", G_TYPE_INT, c.width + 2, nullptr);
        if (std::string(c.media) != "image/jpeg") {
            EXPECT_FALSE(gst_caps_can_intersect(caps, want));
        }
        gst_caps_unref(want);
        gst_caps_unref(caps);
        gst_object_unref(pad);
    }

    // A type and size that are offered apart, not together, are refused.
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(config_->GetStreamCaps(0, &mt, nullptr), S_OK);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    vih->bmiHeader.biWidth = 320;
    vih->bmiHeader.biHeight = 240;
    EXPECT_EQ(config_->SetFormat(mt), VFW_E_INVALIDMEDIATYPE);
    DeleteMediaType(mt);
}

TEST_F(VirtualHardwareTest, MissingObjectsAreMissing)
{
    Open("name=Bare; kind=pattern; stream-config=no; no-pages=device");
    EXPECT_EQ(config_, nullptr);
    ISpecifyPropertyPages* pages = nullptr;
    EXPECT_EQ(source_->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)),
              E_NOINTERFACE);

    Open("name=Card; kind=pattern; crossbar=A,B; no-pages=format,crossbar");
    ASSERT_NE(config_, nullptr);
    ASSERT_NE(crossbar_, nullptr);
    EXPECT_EQ(config_->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)),
              E_NOINTERFACE);
    EXPECT_EQ(
        crossbar_->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)),
        E_NOINTERFACE);
    // The device's own page is there, and lists the controls page.
    ASSERT_EQ(source_->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)),
              S_OK);
    CAUUID ids{};
    ASSERT_EQ(pages->GetPages(&ids), S_OK);
    ASSERT_EQ(ids.cElems, 1u);
    EXPECT_EQ(ids.pElems[0], CLSID_OrvexDeviceControlsPage);
    CoTaskMemFree(ids.pElems);
    pages->Release();
}

}  // namespace
