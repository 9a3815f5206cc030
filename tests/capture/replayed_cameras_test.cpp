// Every real camera of the tests' set, replayed at its node and bound by the
// capture library as a camera is: the frame size the chooser takes for the
// game's request, its crossbar where it has two inputs or more, one control
// of each as the page reads it, and settings set on the page, saved under
// the camera's identity and applied again, modes first, at the next open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bound_camera.h"
#include "capture_graph_fixture.h"
#include "dshow/devices/control_rules.h"
#include "dshow/devices/replay/replay_backend.h"

namespace {

// One control as the device controls page reads it.
struct PageControl {
    long id = 0;
    const char* name = "";
    OrvexControlType type = OrvexControl_Integer;
    long minimum = 0, maximum = 0, step = 0, value = 0;
    std::size_t menuItems = 0;
    bool inactive = false;
};

struct Camera {
    const char* file;
    const char* name;   // as it is declared, and listed
    const char* key;    // its per-camera settings file, from its identity
    int width, height;  // the frames taken when the game asks for 352 x 288
    long inputs;        // its crossbar's; 0: it has none
    std::vector<PageControl> controls;
    std::vector<std::pair<long, long>> saved;  // set on the page in this order
};

constexpr long kChromaAgc = 0x0098091D, kChromaGain = 0x00980924, kLedMode = 0x0A046D05,
               kLedFrequency = 0x0A046D06, kHue = 0x00980903, kRotate = 0x00980922;
constexpr long kExposureBias = 0x009A0913, kIso = 0x009A0917, kCompressionQuality = 0x009D0903;
constexpr long kPan = 0x009A0908, kZoom = 0x009A090D;
constexpr auto kInt = OrvexControl_Integer, kMenu = OrvexControl_Menu, kBool = OrvexControl_Boolean;

// clang-format off
const Camera kCameras[] = {
    {"01-logitech-c920-k6.5.txt", "HD Pro Webcam C920", "usb---B61DEDAF", 352, 288, 0,
     {{kControlExposureAuto, "Auto Exposure", kMenu, 0, 3, 1, 3, 2, false},
      {kPan, "Pan, Absolute", kInt, -36000, 36000, 3600, 0, 0, false},
      {kControlFocusAbsolute, "Focus, Absolute", kInt, 0, 250, 5, 0, 0, true}},
     {{kControlExposureAuto, kExposureManual}, {kControlExposureAbsolute, 500}}},
    {"02-buffalo-bswhd06m.txt", "BUFFALO BSWHD06M USB Camera", "bus-usb-0000_01_00.0-1.4", 352,
     288, 0,
     {{kControlBrightness, "Brightness", kInt, -255, 255, 1, -4, 0, false},
      {kHue, "Hue", kInt, -16000, 16000, 1, 0, 0, false},
      {kControlWhiteBalanceTemperature, "White Balance Temperature", kInt, 2500, 7000, 1, 5000, 0,
       true}},
     {{kControlWhiteBalanceAuto, 0}, {kControlWhiteBalanceTemperature, 4000}}},
    {"03-rpi-camera-bcm2835-mmal.txt", "mmal service 16.1", "bus-platform_bcm2835-v4l2-0", 640,
     480, 0,
     {{kExposureBias, "Auto Exposure, Bias", kMenu, 0, 24, 1, 12, 25, false},
      {kIso, "ISO Sensitivity", kMenu, 0, 4, 1, 0, 5, false},
      {kRotate, "Rotate", kInt, 0, 360, 90, 0, 0, false}},
     {{kControlExposureAuto, kExposureManual}, {kControlExposureAbsolute, 2000}}},
    {"05-logitech-c922-k6.3.txt", "C922 Pro Stream Webcam", "usb---6E8DF1BF", 640, 480, 0,
     {{kLedMode, "Led1 Mode", kMenu, 4, 4, 1, 0, 1, false},
      {kZoom, "Zoom, Absolute", kInt, 100, 500, 1, 100, 0, false}},
     {{kControlGain, 80}}},
    {"07-easycap-em2860-em28xx.txt", "EM2860/SAA711X Reference Design", "bus-usb-bcm2708_usb-1.2",
     640, 480, 0,
     {{kChromaGain, "Chroma Gain", kInt, 0, 127, 1, 15, 0, true},
      {kChromaAgc, "Chroma AGC", kBool, 0, 1, 1, 1, 0, false}},
     {{kChromaAgc, 0}, {kChromaGain, 60}}},
    {"08-compro-videomate-c100-saa7134.txt", "Compro VideoMate C100",
     "name-Compro_VideoMate_C100", 640, 480, 3, {}, {}},
    {"09-logitech-c270-k5.4.txt", "UVC Camera (046d:0825)", "usb-046d-0825-0124EF00", 640, 480, 0,
     {{kControlWhiteBalanceTemperature, "White Balance Temperature", kInt, 0, 10000, 10, 1070, 0,
       true},
      {kControlExposureAuto, "Exposure, Auto", kMenu, 0, 3, 1, 3, 2, false},
      {kLedFrequency, "Led1 Frequency", kInt, 0, 131, 1, 0, 0, false}},
     {{kControlExposureAuto, kExposureManual}, {kControlExposureAbsolute, 300}}},
    {"12-zstar-zc0301-laptop-module-gspca.txt", "ZC0301 Webcam", "name-ZC0301_Webcam", 320, 240, 0,
     {{kCompressionQuality, "Compression Quality", kInt, 50, 87, 1, 75, 0, false},
      {kControlGainAuto, "Gain, Automatic", kBool, 0, 1, 1, 1, 0, false}},
     {{kControlBrightness, 90}}},
    // Decoded, then cut and scaled to the game's size.
    {"made/h264-only-webcam.txt", "H.264 USB Camera", "bus-usb-0000_00_14.0-4", 352, 288, 0, {},
     {}},
};
// clang-format on

class ReplayedCameras : public CaptureGraphTest {
protected:
    void SetUp() override
    {
        CaptureGraphTest::SetUp();
        config_ = registry_->Folder() / "config";
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    void TearDown() override
    {
        CaptureGraphTest::TearDown();
        replay::ForgetReplayedCameras();
        unsetenv("XDG_CONFIG_HOME");
    }

    // Binds the camera as the only device and runs it a few frames.
    void Open(const Camera& camera)
    {
        testing::internal::CaptureStderr();  // its notes and the power line chosen
        Devices(std::string("name=") + camera.name + "; kind=replay; file=" + ORVEX_CAMERAS_DIR +
                "/" + camera.file + "\n");
        orvexSetResolution(352, 288);
        ASSERT_EQ(orvexInitialize(Window()), S_OK);
        RecordingFilter& filter = NewFilter();
        orvexPushFilter(&filter);
        ASSERT_EQ(orvexStartCapture(), S_OK);
        EXPECT_TRUE(RunUntil([&] { return filter.frames > 3; }));
        testing::internal::GetCapturedStderr();
    }
    void Close()
    {
        orvexFinalize();
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        g_hWnd = nullptr;
    }

    static IOrvexDeviceControls* Controls()
    {
        IOrvexDeviceControls* controls = nullptr;
        EXPECT_EQ(g_pSourceFilter->QueryInterface(IID_IOrvexDeviceControls,
                                                  reinterpret_cast<void**>(&controls)),
                  S_OK);
        return controls;
    }

    std::filesystem::path config_;
};

TEST_F(ReplayedCameras, EachIsBoundAsACameraAndKeepsItsSettings)
{
    for (const Camera& camera : kCameras) {
        SCOPED_TRACE(camera.file);
        replay::ForgetReplayedCameras();
        Open(camera);
        EXPECT_STREQ(orvexGetSourceName(0), camera.name);
        EXPECT_EQ(g_nFrameWidth, camera.width);
        EXPECT_EQ(g_nFrameHeight, camera.height);
        long outputs = 0, inputs = 0;
        if (g_pCrossBar)
            g_pCrossBar->get_PinCounts(&outputs, &inputs);
        EXPECT_EQ(inputs, camera.inputs);

        IOrvexDeviceControls* device = Controls();
        ASSERT_NE(device, nullptr);
        std::vector<OrvexControlInfo> controls;
        ASSERT_EQ(device->GetControls(&controls), S_OK);
        for (const PageControl& want : camera.controls) {
            SCOPED_TRACE(want.name);
            const auto it =
                std::find_if(controls.begin(), controls.end(),
                             [&](const OrvexControlInfo& c) { return c.id == want.id; });
            ASSERT_NE(it, controls.end());
            EXPECT_EQ(it->name, want.name);
            EXPECT_EQ(it->type, want.type);
            EXPECT_EQ(it->minimum, want.minimum);
            EXPECT_EQ(it->maximum, want.maximum);
            EXPECT_EQ(it->step, want.step);
            EXPECT_EQ(it->value, want.value);
            EXPECT_EQ(it->menu.size(), want.menuItems);
            EXPECT_EQ(it->inactive, want.inactive);
            EXPECT_FALSE(it->readOnly);
        }
        for (const auto& [id, value] : camera.saved)
            EXPECT_EQ(device->SetControl(id, value), S_OK) << std::hex << id;
        device->Release();
        orvexSaveCameraSettings(g_pSourceFilter);
        Close();

        // The file under the camera's identity holds what was set; opened
        // from its description's values again, the camera gets them back.
        // A camera without controls has nothing to keep.
        const std::filesystem::path file = config_ / "orvex" / "cameras" / camera.key;
        EXPECT_EQ(std::filesystem::exists(file), !camera.saved.empty());
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        replay::ForgetReplayedCameras();
        Open(camera);
        const std::shared_ptr<replay::ReplayDriver> driver = replay::ReplayedCamera(camera.name);
        ASSERT_NE(driver, nullptr);
        for (const auto& [id, value] : camera.saved) {
            char line[32];
            std::snprintf(line, sizeof line, "0x%08lx %ld ", static_cast<unsigned long>(id), value);
            EXPECT_NE(text.str().find(line), std::string::npos) << line << "in\n" << text.str();
            std::int64_t now = -1;
            EXPECT_TRUE(driver->Value(static_cast<std::uint32_t>(id), &now));
            EXPECT_EQ(now, value) << std::hex << "control 0x" << id;
        }
        Close();
    }
}

}  // namespace
