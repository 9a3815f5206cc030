// Holding the bound camera's automatic modes and giving them back: which
// modes a hold takes and what the user's changes make of them, then over
// real pipelines on a virtual webcam at its defaults, every way out of a
// hold, a write the camera refuses, a hold asked for on the streaming side,
// and the modes a killed run left held.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "bound_camera.h"
#include "camera_hold.h"
#include "capture_graph_fixture.h"
#include "dshow/devices/replay/replay_backend.h"
#include "dshow/devices/virtual/virtual_hardware.h"
#include "mains_region.h"

namespace {

OrvexControlInfo Menu(long id, const char* name, long value, std::vector<long> items)
{
    OrvexControlInfo c;
    c.id = id;
    c.name = name;
    c.type = OrvexControl_Menu;
    c.value = value;
    for (long item : items) c.menu.push_back({item, std::to_string(item)});
    c.minimum = items.front();
    c.maximum = items.back();
    return c;
}

OrvexControlInfo Value(long id, const char* name, long value, long maximum, bool inactive = false,
                       OrvexControlType type = OrvexControl_Integer)
{
    OrvexControlInfo c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.value = value;
    c.maximum = maximum;
    c.inactive = inactive;
    return c;
}

OrvexControlInfo Switch(long id, const char* name, long value)
{
    return Value(id, name, value, 1, false, OrvexControl_Boolean);
}

// A webcam's controls with its modes at their defaults, but gain, which the
// user set to manual.
std::vector<OrvexControlInfo> Webcam()
{
    return {Menu(kControlExposureAuto, "Auto Exposure", kExposureAperturePriority,
                 {kExposureManual, kExposureAperturePriority}),
            Value(kControlExposureAbsolute, "Exposure Time, Absolute", 312, 2047, true),
            Switch(kControlWhiteBalanceAuto, "White Balance, Automatic", 1),
            Value(kControlWhiteBalanceTemperature, "White Balance Temperature", 3900, 6500, true),
            Switch(kControlGainAuto, "Gain, Automatic", 0),
            Value(kControlGain, "Gain", 40, 255),
            Switch(kControlFocusAuto, "Focus, Automatic Continuous", 1),
            Value(kControlFocusAbsolute, "Focus (absolute)", 30, 250, true),
            Switch(kControlHueAuto, "Hue, Automatic", 1)};
}

void Set(std::vector<OrvexControlInfo>& controls, long id, long value)
{
    for (OrvexControlInfo& c : controls)
        if (c.id == id) {
            c.value = value;
            c.inactive = false;
        }
}

long Get(const std::vector<OrvexControlInfo>& controls, long id)
{
    for (const OrvexControlInfo& c : controls)
        if (c.id == id)
            return c.value;
    return -1;
}

std::vector<std::pair<long, long>> Pairs(const std::vector<ControlWrite>& writes)
{
    std::vector<std::pair<long, long>> pairs;
    for (const ControlWrite& w : writes) pairs.emplace_back(w.id, w.value);
    return pairs;
}

// The automatic modes running are held at the values they reached; the
// user's manual gain and a mode the hold does not know stay as they are.
TEST(CameraHoldPlan, HoldsTheRunningModesAtTheirReachedValues)
{
    const std::vector<HeldMode> held = PlanCameraHold(Webcam());
    ASSERT_EQ(held.size(), 3u);
    EXPECT_STREQ(HeldModeName(held[0].mode.before.id), "exposure");
    EXPECT_STREQ(HeldModeName(held[1].mode.before.id), "white balance");
    EXPECT_STREQ(HeldModeName(held[2].mode.before.id), "focus");
    using P = std::pair<long, long>;
    EXPECT_EQ(Pairs(HoldWrites(held)), (std::vector<P>{{kControlExposureAuto, kExposureManual},
                                                       {kControlWhiteBalanceAuto, 0},
                                                       {kControlFocusAuto, 0},
                                                       {kControlExposureAbsolute, 312},
                                                       {kControlWhiteBalanceTemperature, 3900},
                                                       {kControlFocusAbsolute, 30}}));

    // Nothing to hold on a camera whose modes are all manual.
    std::vector<OrvexControlInfo> manual = Webcam();
    Set(manual, kControlExposureAuto, kExposureManual);
    Set(manual, kControlWhiteBalanceAuto, 0);
    Set(manual, kControlFocusAuto, 0);
    EXPECT_TRUE(PlanCameraHold(manual).empty());
}

// What giving back writes and what a save keeps, after the user changed
// some of what was held on the camera's page: a mode whose value or mode
// the user changed is the user's and stays; the others go back, and a
// settings file gets them as they were before the hold.
TEST(CameraHoldPlan, TheUsersChangesWinOverTheGiveBack)
{
    const std::vector<HeldMode> held = PlanCameraHold(Webcam());
    std::vector<OrvexControlInfo> heldNow = Webcam();
    for (const ControlWrite& w : HoldWrites(held)) Set(heldNow, w.id, w.value);

    struct Case {
        const char* what;
        long id, value;  // what the user changed; 0: nothing
        std::vector<std::pair<long, long>> givenBack;
    };
    const Case cases[] = {
        {"nothing changed",
         0,
         0,
         {{kControlExposureAuto, kExposureAperturePriority},
          {kControlWhiteBalanceAuto, 1},
          {kControlFocusAuto, 1}}},
        {"the exposure time",
         kControlExposureAbsolute,
         500,
         {{kControlWhiteBalanceAuto, 1}, {kControlFocusAuto, 1}}},
        {"white balance back to automatic",
         kControlWhiteBalanceAuto,
         1,
         {{kControlExposureAuto, kExposureAperturePriority}, {kControlFocusAuto, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<OrvexControlInfo> now = heldNow;
        if (c.id)
            Set(now, c.id, c.value);
        EXPECT_EQ(Pairs(GiveBackWrites(held, now)), c.givenBack);

        const std::vector<OrvexControlInfo> kept = ControlsBeforeHold(held, now);
        for (const auto& [id, value] : c.givenBack) EXPECT_EQ(Get(kept, id), value) << id;
        if (c.id) {
            EXPECT_EQ(Get(kept, c.id), c.value);
        }
        EXPECT_EQ(Get(kept, kControlGain), 40);
        // The held time is not the user's: kept inactive, not saved.
        const bool timeHeld = c.id != kControlExposureAbsolute;
        for (const OrvexControlInfo& k : kept) {
            if (k.id == kControlExposureAbsolute) {
                EXPECT_EQ(k.inactive, timeHeld);
            }
        }
    }
}

class CameraHoldTest : public CaptureGraphTest {
protected:
    // Every mode a hold takes, no power-line control (its own test below).
    static constexpr const char* kWebcam =
        "name=Webcam; kind=demo; sizes=320x240; usb=046d:0825; serial=HOLD1; "
        "controls=exposure-auto,exposure,white-balance-auto,white-balance-temperature\n";

    void SetUp() override
    {
        CaptureGraphTest::SetUp();
        config_ = registry_->Folder() / "config";
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        VirtualHardware::ForgetAll();
    }
    void TearDown() override
    {
        CaptureGraphTest::TearDown();
        unsetenv("XDG_CONFIG_HOME");
    }

    std::filesystem::path HeldFile(const char* serial = "HOLD1")
    {
        return config_ / "orvex" / "held" / (std::string("usb-046d-0825-") + serial);
    }

    static std::vector<OrvexControlInfo> Hardware(const char* name = "Webcam")
    {
        VirtualDevice d;
        d.name = name;
        return VirtualHardware::For(d)->Controls();
    }

    // Runs the webcam (the first device) until its modes have settled.
    RecordingFilter& RunWebcam(const std::string& devices = kWebcam)
    {
        Devices(devices);
        EXPECT_EQ(orvexInitialize(Window()), S_OK);
        RecordingFilter& filter = NewFilter();
        orvexPushFilter(&filter);
        EXPECT_EQ(orvexStartCapture(), S_OK);
        EXPECT_TRUE(RunUntil([&] { return filter.frames > 15; }));
        return filter;
    }

    std::filesystem::path config_;
};

// Held, the camera's modes are manual at what they had reached and the
// modes from before are kept in a file; each way out gives them back and
// removes the file.
TEST_F(CameraHoldTest, EveryWayOutGivesTheModesBack)
{
    struct Case {
        const char* what;
        void (*wayOut)();
    };
    const Case cases[] = {
        {"capture stopped", [] { orvexStopCapture(); }},
        {"another device", [] { orvexSetSource(1); }},
        {"the library finalized", [] { orvexFinalize(); }},
        {"given back by the host", [] { orvexHoldCamera(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualHardware::ForgetAll();
        g_nCurrentSource = 0;
        RunWebcam(std::string(kWebcam) + kPattern);
        EXPECT_EQ(orvexCameraAdjusts(), 1);
        const std::vector<OrvexControlInfo> before = Hardware();
        orvexHoldCamera(1);
        EXPECT_EQ(orvexIsCameraHeld(), 1);
        EXPECT_EQ(orvexCameraAdjusts(), 0);
        EXPECT_EQ(orvexHeldModesNow(), "exposure, white balance");
        const std::vector<OrvexControlInfo> held = Hardware();
        EXPECT_EQ(Get(held, kControlExposureAuto), kExposureManual);
        EXPECT_EQ(Get(held, kControlWhiteBalanceAuto), 0);
        // At what they had reached (the automatic ones move little by now).
        EXPECT_NEAR(Get(held, kControlExposureAbsolute), Get(before, kControlExposureAbsolute), 3);
        EXPECT_NEAR(Get(held, kControlWhiteBalanceTemperature),
                    Get(before, kControlWhiteBalanceTemperature), 30);
        EXPECT_TRUE(std::filesystem::exists(HeldFile()));

        c.wayOut();
        const std::vector<OrvexControlInfo> after = Hardware();
        EXPECT_EQ(Get(after, kControlExposureAuto), kExposureAperturePriority);
        EXPECT_EQ(Get(after, kControlWhiteBalanceAuto), 1);
        EXPECT_EQ(orvexIsCameraHeld(), 0);
        EXPECT_EQ(orvexHeldModesNow(), "");
        EXPECT_FALSE(std::filesystem::exists(HeldFile()));
        orvexFinalize();
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        g_hWnd = nullptr;
    }
}

// A manual exposure the user set stays the user's through the hold and
// after it; a mode the camera refuses to switch is said in one line and the
// others are held all the same.
TEST_F(CameraHoldTest, TheUsersManualModeStaysAndARefusedWriteIsSaid)
{
    RunWebcam(
        "name=Webcam; kind=demo; sizes=320x240; usb=046d:0825; serial=HOLD1; "
        "controls=exposure-auto,exposure,white-balance-auto; busy-controls=white-balance-auto\n");
    IOrvexDeviceControls* controls = nullptr;
    ASSERT_EQ(g_pSourceFilter->QueryInterface(IID_IOrvexDeviceControls,
                                              reinterpret_cast<void**>(&controls)),
              S_OK);
    ASSERT_EQ(controls->SetControl(kControlExposureAuto, kExposureManual), S_OK);
    ASSERT_EQ(controls->SetControl(kControlExposureAbsolute, 400), S_OK);
    controls->Release();

    testing::internal::CaptureStderr();
    orvexHoldCamera(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvex: holding the camera: White Balance, Automatic was not set to 0 (busy)\n");
    std::vector<OrvexControlInfo> now = Hardware();
    EXPECT_EQ(Get(now, kControlExposureAuto), kExposureManual);
    EXPECT_EQ(Get(now, kControlExposureAbsolute), 400);
    EXPECT_EQ(Get(now, kControlWhiteBalanceAuto), 1) << "refused";

    orvexFinalize();
    now = Hardware();
    EXPECT_EQ(Get(now, kControlExposureAuto), kExposureManual);
    EXPECT_EQ(Get(now, kControlExposureAbsolute), 400);
    EXPECT_EQ(Get(now, kControlWhiteBalanceAuto), 1);
}

// Asked for on another thread, the hold is done by the UI thread's loop,
// and only on the camera bound when it was asked for.
TEST_F(CameraHoldTest, AHoldFromAnotherThreadWaitsForTheLoopAndItsCamera)
{
    RunWebcam(std::string(kWebcam) +
              "name=Other; kind=demo; sizes=320x240; controls=exposure-auto; usb=046d:0825; "
              "serial=HOLD2\n");
    std::thread([] { orvexHoldCamera(1); }).join();
    EXPECT_EQ(orvexIsCameraHeld(), 0);
    EXPECT_TRUE(RunUntil([] { return orvexIsCameraHeld() == 1; }));
    EXPECT_EQ(Get(Hardware(), kControlExposureAuto), kExposureManual);

    // Asked for on the first camera, arriving after the second is bound.
    orvexHoldCamera(0);
    std::thread([] { orvexHoldCamera(1); }).join();
    ASSERT_EQ(orvexSetSource(1), S_OK);
    RunUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(orvexIsCameraHeld(), 0);
    EXPECT_EQ(Get(Hardware("Other"), kControlExposureAuto), kExposureAperturePriority);
    EXPECT_EQ(Get(Hardware(), kControlExposureAuto), kExposureAperturePriority);
}

// A run killed while it held the camera left the camera in manual modes
// and the file of the modes from before: the next bind of that camera gives
// them back before its settings apply, and says so.
TEST_F(CameraHoldTest, ModesLeftHeldByAKilledRunAreGivenBackAtTheNextBind)
{
    Devices(kWebcam);
    VirtualDevice webcam;
    webcam.name = "Webcam";
    webcam.controls = {"exposure-auto", "exposure", "white-balance-auto",
                       "white-balance-temperature"};
    auto hardware = VirtualHardware::For(webcam);
    ASSERT_EQ(hardware->SetControl(kControlExposureAuto, kExposureManual), S_OK);
    ASSERT_EQ(hardware->SetControl(kControlWhiteBalanceAuto, 0), S_OK);
    std::filesystem::create_directories(HeldFile().parent_path());
    std::ofstream(HeldFile()) << "0x009a0901 3 Auto Exposure\n"
                                 "0x0098090c 1 White Balance, Automatic\n";

    testing::internal::CaptureStderr();
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvex: " + HeldFile().string() +
                  ": the camera's automatic modes, held by a run that was ended without giving "
                  "them back, were given back\n");
    EXPECT_EQ(Get(Hardware(), kControlExposureAuto), kExposureAperturePriority);
    EXPECT_EQ(Get(Hardware(), kControlWhiteBalanceAuto), 1);
    EXPECT_FALSE(std::filesystem::exists(HeldFile()));
    EXPECT_EQ(orvexCameraAdjusts(), 1);
}

// Over the V4L2 path: real webcams' answers replayed at their node, the
// kernel's newer control names and its older ones. What runs automatic is
// held at the value it had reached; what the camera's owner had set to
// manual is left alone; stopping gives the modes back.
TEST_F(CameraHoldTest, AReplayedWebcamsNodeIsHeldAndGivenBack)
{
    using Values = std::vector<std::pair<std::uint32_t, std::int64_t>>;
    struct Case {
        const char* file;
        const char* held;
        Values whileHeld, after;
    };
    const Case cases[] = {
        {"01-logitech-c920-k6.5.txt",
         "exposure, focus",
         {{kControlExposureAuto, kExposureManual},
          {kControlExposureAbsolute, 333},
          {kControlFocusAuto, 0},
          {kControlFocusAbsolute, 0},
          {kControlWhiteBalanceAuto, 0},
          {kControlWhiteBalanceTemperature, 3222}},
         {{kControlExposureAuto, kExposureAperturePriority},
          {kControlFocusAuto, 1},
          {kControlWhiteBalanceAuto, 0}}},
        {"09-logitech-c270-k5.4.txt",
         "exposure, white balance",
         {{kControlExposureAuto, kExposureManual},
          {kControlExposureAbsolute, 5},
          {kControlWhiteBalanceAuto, 0},
          {kControlWhiteBalanceTemperature, 1070}},
         {{kControlExposureAuto, kExposureAperturePriority}, {kControlWhiteBalanceAuto, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        replay::ForgetReplayedCameras();
        g_nCurrentSource = 0;
        testing::internal::CaptureStderr();  // the power line chosen for the region
        RunWebcam(std::string("name=Webcam; kind=replay; file=") + ORVEX_CAMERAS_DIR + "/" +
                  c.file + "\n");
        testing::internal::GetCapturedStderr();
        const std::shared_ptr<replay::ReplayDriver> camera = replay::ReplayedCamera("Webcam");
        ASSERT_NE(camera, nullptr);
        const auto expect = [&](const Values& values, const char* when) {
            for (const auto& [id, value] : values) {
                std::int64_t now = -1;
                EXPECT_TRUE(camera->Value(id, &now));
                EXPECT_EQ(now, value) << when << std::hex << ": control 0x" << id;
            }
        };
        EXPECT_EQ(orvexCameraAdjusts(), 1);
        orvexHoldCamera(1);
        EXPECT_EQ(orvexIsCameraHeld(), 1);
        EXPECT_EQ(orvexHeldModesNow(), c.held);
        expect(c.whileHeld, "held");
        orvexStopCapture();
        EXPECT_EQ(orvexIsCameraHeld(), 0);
        expect(c.after, "given back");
        orvexFinalize();
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        g_hWnd = nullptr;
    }
    replay::ForgetReplayedCameras();
}

// The mains of the region: the locale's country, else the time zone's (as
// the time zone table lists it), else 50 Hz.
TEST(MainsRegion, TheLocaleElseTheTimeZoneElseFifty)
{
    const std::string table =
        "# comment\n"
        "US\t+404251-0740023\tAmerica/New_York\tEastern (most areas)\n"
        "DE\t+5230+01322\tEurope/Berlin\tmost of Germany\n"
        "BR\t-2332-04637\tAmerica/Sao_Paulo\n"
        "JP\t+353916+1394441\tAsia/Tokyo\n";
    struct Case {
        const char* locale;
        const char* zone;
        int hz;
        const char* from;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "Europe/Berlin", 60, "the locale en_US.UTF-8"},
        {"de_DE.UTF-8", "America/New_York", 50, "the locale de_DE.UTF-8"},
        {"pt_BR", "", 60, "the locale pt_BR"},
        {"sr_RS@latin", "", 50, "the locale sr_RS@latin"},
        {"C.UTF-8", "America/New_York", 60, "the time zone America/New_York"},
        {"POSIX", "Europe/Berlin", 50, "the time zone Europe/Berlin"},
        {"", "America/Sao_Paulo", 60, "the time zone America/Sao_Paulo"},
        {"", "Asia/Tokyo", 50, "the time zone Asia/Tokyo"},
        {"C", "Etc/UTC", 50, ""},
        {"en", "", 50, ""},
        {"en_us.UTF-8", "Nowhere/Town", 50, ""},  // not a territory
        {"en_USA", "", 50, ""},
    };
    for (const Case& c : cases) {
        const MainsChoice choice = ChooseMains(c.locale, c.zone, table);
        EXPECT_EQ(choice.hz, c.hz) << c.locale << " " << c.zone;
        EXPECT_EQ(choice.from, c.from) << c.locale << " " << c.zone;
    }
}

// A webcam with a power-line control that nothing set gets the region's
// frequency when it is bound, said in one line; a stop keeps it, a release
// gives it back; it is never saved as the user's. One whose settings file
// sets the control keeps the file's.
TEST_F(CameraHoldTest, ThePowerLineFrequencyIsTheRegionsUnlessSet)
{
    setenv("LC_ALL", "en_US.UTF-8", 1);
    Devices(
        "name=Webcam; kind=demo; sizes=320x240; usb=046d:0825; serial=HOLD1; "
        "controls=power-line-frequency, brightness\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvex: the camera's power line frequency is set to 60 Hz, the mains of the "
              "locale en_US.UTF-8\n");
    EXPECT_STREQ(orvexMainsChosen(), "60 Hz, from the locale en_US.UTF-8");
    EXPECT_EQ(Get(Hardware(), kControlPowerLineFrequency), 2);
    EXPECT_TRUE(std::filesystem::exists(HeldFile()));
    orvexSaveCameraSettings(g_pSourceFilter);
    std::ifstream saved(config_ / "orvex" / "cameras" / "usb-046d-0825-HOLD1");
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(text.find("Brightness"), std::string::npos) << text;
    EXPECT_EQ(text.find("Power Line"), std::string::npos) << text;
    ASSERT_EQ(orvexStartCapture(), S_OK);
    orvexStopCapture();
    EXPECT_EQ(Get(Hardware(), kControlPowerLineFrequency), 2);
    orvexFinalize();
    EXPECT_EQ(Get(Hardware(), kControlPowerLineFrequency), 1);
    EXPECT_FALSE(std::filesystem::exists(HeldFile()));
    g_hWnd = nullptr;

    // The user's: kept as the file has it, nothing said.
    std::ofstream(config_ / "orvex" / "cameras" / "usb-046d-0825-HOLD1")
        << "0x00980918 0 Power Line Frequency\n";
    orvexEnumerateSources();
    testing::internal::CaptureStderr();
    ASSERT_EQ(orvexInitialize(Window()), S_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Get(Hardware(), kControlPowerLineFrequency), 0);
    unsetenv("LC_ALL");
}

}  // namespace
