// The one set of rules for writing a device's controls: what may be
// written and in which order, and writes on a virtual webcam whose exposure
// time follows its automatic-exposure mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/devices/control_rules.h"
#include "dshow/devices/replay/replay_backend.h"
#include "dshow/devices/virtual/virtual_hardware.h"
#include "first_device.h"

namespace {

OrvexControlInfo Integer(long id, long min, long max, long value)
{
    return {id, "Integer", OrvexControl_Integer, min, max, 1, value, value, {}, false};
}

OrvexControlInfo ExposureMode(long value)
{
    return {kControlExposureAuto,
            "Auto Exposure",
            OrvexControl_Menu,
            kExposureManual,
            kExposureAperturePriority,
            1,
            kExposureAperturePriority,
            value,
            {{kExposureManual, "Manual"}, {kExposureAperturePriority, "Auto"}},
            false};
}

TEST(ControlRules, ModesAreWrittenFirstAndWhatCannotBeWrittenIsSaidWhy)
{
    OrvexControlInfo button{
        kControlPanReset, "Pan, Reset", OrvexControl_Button, 0, 0, 0, 0, 0, {}, false};
    OrvexControlInfo measured = Integer(kControlGain, 0, 255, 40);
    measured.readOnly = true;
    const std::vector<OrvexControlInfo> controls = {
        Integer(kControlBrightness, -64, 64, 0),
        Integer(kControlExposureAbsolute, 3, 2047, 250),
        ExposureMode(kExposureAperturePriority),
        {kControlWhiteBalanceAuto, "White Balance", OrvexControl_Boolean, 0, 1, 1, 1, 1, {}, false},
        button,
        measured,
    };
    const std::vector<ControlWrite> wanted = {
        {kControlExposureAbsolute, 500},
        {kControlBrightness, 65},
        {kControlSaturation, 10},
        {kControlExposureAuto, 2},
        {kControlWhiteBalanceAuto, 0},
        {kControlBrightness, -64},
        {button.id, 0},
        {measured.id, 10},
        {kControlExposureAuto, 1},
    };
    std::vector<ControlSkip> skipped;
    const std::vector<ControlWrite> planned = PlanControlWrites(wanted, controls, &skipped);

    std::vector<long> order;
    for (const ControlWrite& w : planned) order.push_back(w.id);
    EXPECT_EQ(order, (std::vector<long>{kControlWhiteBalanceAuto, kControlExposureAuto,
                                        kControlExposureAbsolute, kControlBrightness}));
    struct Expected {
        long id;
        ControlSkip::Reason reason;
    };
    const Expected expected[] = {
        {kControlBrightness, ControlSkip::OutOfRange},
        {kControlSaturation, ControlSkip::NoSuchControl},
        {kControlExposureAuto, ControlSkip::NotAChoice},
        {button.id, ControlSkip::HoldsNoSetting},
        {measured.id, ControlSkip::HoldsNoSetting},
    };
    ASSERT_EQ(skipped.size(), std::size(expected));
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        EXPECT_EQ(skipped[i].write.id, expected[i].id) << i;
        EXPECT_EQ(skipped[i].reason, expected[i].reason) << i;
    }
    EXPECT_EQ(skipped[0].control.maximum, 64);  // what the range was
    EXPECT_TRUE(IsModeControl(kControlFocusAuto));
    EXPECT_FALSE(IsModeControl(kControlExposureAbsolute));
}

// A virtual webcam: its exposure time is inactive while its exposure is
// automatic, as a real webcam's is.
class ControlWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        VirtualHardware::ForgetAll();
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("control-rules-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::string devices = (folder_ / "devices.txt").string();
        std::ofstream(devices)
            << "name=Webcam; kind=pattern; controls=brightness, exposure-auto, exposure\n";
        setenv("ORVEX_VIRTUAL_DEVICES", devices.c_str(), 1);
        IBaseFilter* source = OpenFirstVideoDevice();
        ASSERT_NE(source, nullptr);
        source->QueryInterface(IID_IOrvexDeviceControls, reinterpret_cast<void**>(&device_));
        source->Release();
        ASSERT_NE(device_, nullptr);
    }
    void TearDown() override
    {
        SafeRelease(device_);
        unsetenv("ORVEX_VIRTUAL_DEVICES");
        std::filesystem::remove_all(folder_);
        CoUninitialize();
    }

    long Value(long id)
    {
        std::vector<OrvexControlInfo> list;
        device_->GetControls(&list);
        for (const OrvexControlInfo& c : list)
            if (c.id == id)
                return c.value;
        ADD_FAILURE() << "no control " << id;
        return 0;
    }

    std::filesystem::path folder_;
    IOrvexDeviceControls* device_ = nullptr;
};

TEST_F(ControlWrites, ValuesAreJudgedAfterTheModesOfTheSameWrite)
{
    // Automatic at first: the exposure time is taken once the mode that
    // frees it is written, whatever the order asked.
    ASSERT_EQ(Value(kControlExposureAuto), kExposureAperturePriority);
    std::vector<ControlSkip> skipped;
    EXPECT_EQ(WriteControls(device_,
                            {{kControlExposureAbsolute, 700},
                             {kControlBrightness, -20},
                             {kControlExposureAuto, kExposureManual}},
                            &skipped),
              S_OK);
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(Value(kControlExposureAuto), kExposureManual);
    EXPECT_EQ(Value(kControlExposureAbsolute), 700);
    EXPECT_EQ(Value(kControlBrightness), -20);

    // Back to automatic: the exposure time is taken while still manual, so
    // that it holds when exposure is manual again.
    EXPECT_EQ(WriteControls(device_,
                            {{kControlExposureAuto, kExposureAperturePriority},
                             {kControlExposureAbsolute, 300}},
                            &skipped),
              S_OK);
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(Value(kControlExposureAuto), kExposureAperturePriority);
    EXPECT_EQ(Value(kControlExposureAbsolute), 300);

    // Automatic, and no mode in the write: the exposure time is not the
    // device's to take, and the write says so.
    EXPECT_EQ(WriteControls(device_, {{kControlExposureAbsolute, 500}, {kControlBrightness, 5}},
                            &skipped),
              S_OK);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].write.id, kControlExposureAbsolute);
    EXPECT_EQ(skipped[0].reason, ControlSkip::Inactive);
    EXPECT_EQ(Value(kControlExposureAbsolute), 300);
    EXPECT_EQ(Value(kControlBrightness), 5);

    EXPECT_EQ(WriteControls(nullptr, {}, nullptr), E_POINTER);
}

// A capture card's driver greys its chroma gain while its automatic chroma
// gain is on, a dependency no mode of ours names: the gain is judged again
// once the other writes are done, and taken.
TEST(ControlWritesOnAReplayedCard, AControlGreyedByAnotherIsTakenAfterIt)
{
    const std::string path = ::testing::TempDir() + "card-" + std::to_string(::getpid()) + ".txt";
    std::ofstream(path) << "User Controls\n\n"
                           "    chroma_agc 0x0098091d (bool) : default=1 value=1 flags=update\n"
                           "    chroma_gain 0x00980924 (int) : min=0 max=127 step=1 default=40 "
                           "value=15 flags=inactive, slider, volatile\n";
    const std::string devices = path + ".devices";
    std::ofstream(devices) << "name=Card; kind=replay; file=" << path << "\n";
    setenv("ORVEX_VIRTUAL_DEVICES", devices.c_str(), 1);
    CoInitialize(nullptr);
    testing::internal::CaptureStderr();  // what the description lacks
    IBaseFilter* source = OpenFirstVideoDevice();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(source, nullptr);
    IOrvexDeviceControls* device = nullptr;
    source->QueryInterface(IID_IOrvexDeviceControls, reinterpret_cast<void**>(&device));
    source->Release();
    ASSERT_NE(device, nullptr);
    std::vector<ControlSkip> skipped;
    EXPECT_EQ(WriteControls(device, {{0x00980924, 60}, {0x0098091d, 0}}, &skipped), S_OK);
    EXPECT_TRUE(skipped.empty());
    std::int64_t gain = 0, agc = 1;
    ASSERT_TRUE(replay::ReplayedCamera("Card")->Value(0x00980924, &gain));
    ASSERT_TRUE(replay::ReplayedCamera("Card")->Value(0x0098091d, &agc));
    EXPECT_EQ(agc, 0);
    EXPECT_EQ(gain, 60);
    device->Release();
    replay::ForgetReplayedCameras();
    unsetenv("ORVEX_VIRTUAL_DEVICES");
    std::remove(path.c_str());
    std::remove(devices.c_str());
    CoUninitialize();
}

}  // namespace
