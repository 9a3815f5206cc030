// Camera settings kept per camera: the file's name, its lines read one by
// one, the order they are set in, and a save and re-apply on a virtual
// camera whose controls act like a webcam's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "camera_settings.h"
#include "com/com.h"
#include "dshow/devices/control_rules.h"
#include "file_rights.h"
#include "first_device.h"

namespace {

OrvexControlInfo Integer(long id, const char* name, long min, long max, long value)
{
    return {id, name, OrvexControl_Integer, min, max, 1, value, value, {}, false};
}

TEST(CameraSettingsKey, NamesTheCameraByWhatStaysTheSame)
{
    struct Case {
        CameraIdentity camera;
        const char* key;
    };
    const Case cases[] = {
        {{"046d", "0825", "A1B2C3", "usb-0000:00:14.0-1", "Webcam C270"}, "usb-046d-0825-A1B2C3"},
        {{"046d", "0825", "", "usb-0000:00:14.0-1", "Webcam C270"}, "bus-usb-0000_00_14.0-1"},
        {{"", "", "", "", "Integrated Camera: Integrated C"},
         "name-Integrated_Camera__Integrated_C"},
        {{"", "", "", "", "../../etc/passwd"}, "name-.._.._etc_passwd"},
        // Letters of other scripts are kept as they are.
        {{"", "", "", "", "Камера"}, "name-Камера"},
        {{"", "", "", "", "Вебкам"}, "name-Вебкам"},
    };
    for (const Case& c : cases) EXPECT_EQ(CameraSettingsKey(c.camera), c.key);
}

// Cameras that differ get files that differ, however their names read:
// where something had to be replaced in a name that is not plain ASCII, or
// the name is long, a short hash of the whole identity tells them apart.
TEST(CameraSettingsKey, DistinctCamerasGetDistinctKeys)
{
    const std::string longName(400, 'c');
    const std::vector<CameraIdentity> cameras = {
        {"", "", "", "", "Камера 1"},
        {"", "", "", "", "Камера/1"},
        {"", "", "", "", "Камера_1"},
        {"", "", "", "", "\xff\xfe"},
        {"", "", "", "", "\xfe\xff"},
        {"", "", "", "", "\xff\xff"},
        {"", "", "", "", "Cam\xc3"},  // cut short in a character
        {"", "", "", "", "Cam\xc4"},
        {"", "", "", "", longName + "a"},
        {"", "", "", "", longName + "b"},
        {"", "", "", "usb-1 \xd0\x9a", "Webcam"},
        {"", "", "", "usb-1 \xd0\x9b", "Webcam"},
    };
    std::set<std::string> keys;
    for (const CameraIdentity& c : cameras) {
        const std::string key = CameraSettingsKey(c);
        SCOPED_TRACE(key);
        EXPECT_TRUE(keys.insert(key).second) << "shared by two cameras";
        EXPECT_LE(key.size(), 255u);
        EXPECT_EQ(key.find('/'), std::string::npos);
    }
}

TEST(CameraSettingsFile, ReadsEachLineOnItsOwn)
{
    const std::string text =
        "# kept by Orvex\n"
        "\n"
        "0x00980900 12 Brightness\n"
        "  0x009A0901 1 Auto Exposure\r\n"
        "0x00980901 -3\n"                    // no name: fine
        "brightness 12\n"                    // 6: no id
        "0x00980902 twelve Saturation\n"     // 7: no value
        "0x0098zz02 1 Saturation\n"          // 8: bad id
        "0x00980900 40 Brightness\n"         // 9: given twice
        "0x00980903 99999999999999999999\n"  // 10: value too large
        "0x00980904 5x Gamma\n"              // 11: value with trailing junk
        "0x00000000 1 Nothing\n";            // 12: id 0
    std::vector<std::string> problems;
    const std::vector<SavedControl> saved = ParseCameraSettings(text, &problems);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].id, kControlBrightness);
    EXPECT_EQ(saved[0].value, 12);
    EXPECT_EQ(saved[0].name, "Brightness");
    EXPECT_EQ(saved[1].id, kControlExposureAuto);
    EXPECT_EQ(saved[1].name, "Auto Exposure");
    EXPECT_EQ(saved[2].value, -3);
    ASSERT_EQ(problems.size(), 7u);
    const char* lines[] = {
        "line 6:", "line 7:", "line 8:", "line 9:", "line 10:", "line 11:", "line 12:"};
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].rfind(lines[i], 0), 0u) << problems[i];
        EXPECT_NE(problems[i].find("; skipped"), std::string::npos) << problems[i];
    }
    EXPECT_NE(problems[3].find("given twice"), std::string::npos);
}

TEST(CameraSettingsFile, KeepsWhatCanBeSetAndReadsItBack)
{
    std::vector<OrvexControlInfo> controls = {
        Integer(kControlBrightness, "Brightness", -64, 64, 20),
        {kControlExposureAuto,
         "Auto Exposure",
         OrvexControl_Menu,
         1,
         3,
         1,
         3,
         1,
         {{1, "Manual"}, {3, "Auto"}},
         false},
        Integer(kControlExposureAbsolute, "Exposure Time, Absolute", 3, 2047, 250),
        Integer(kControlContrast, "Contrast", 0, 64, 30),
        {kControlPanReset, "Pan, Reset", OrvexControl_Button, 0, 0, 0, 0, 0, {}, false},
        Integer(kControlGain, "Gain", 0, 255, 40),
    };
    controls[3].inactive = true;  // follows another control: not kept
    controls[5].readOnly = true;  // what the camera decides: not kept
    std::vector<std::string> problems;
    const std::vector<SavedControl> saved =
        ParseCameraSettings(FormatCameraSettings(controls), &problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(saved.size(), 3u);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].id, controls[i].id);
        EXPECT_EQ(saved[i].value, controls[i].value);
        EXPECT_EQ(saved[i].name, controls[i].name);
    }
}

TEST(CameraSettingsFile, SetsModesFirstAndLeavesOutWhatTheCameraCannotTake)
{
    std::vector<OrvexControlInfo> controls = {
        Integer(kControlBrightness, "Brightness", -64, 64, 0),
        Integer(kControlExposureAbsolute, "Exposure Time, Absolute", 3, 2047, 250),
        {kControlExposureAuto,
         "Auto Exposure",
         OrvexControl_Menu,
         1,
         3,
         1,
         3,
         3,
         {{1, "Manual"}, {3, "Auto"}},
         false},
        {kControlWhiteBalanceAuto,
         "White Balance, Automatic",
         OrvexControl_Boolean,
         0,
         1,
         1,
         1,
         1,
         {},
         false},
        {kControlPanReset, "Pan, Reset", OrvexControl_Button, 0, 0, 0, 0, 0, {}, false},
        Integer(kControlGain, "Gain", 0, 255, 40),
    };
    controls.back().readOnly = true;
    const std::vector<SavedControl> saved = {
        {kControlExposureAbsolute, 500, "Exposure Time, Absolute"},
        {kControlBrightness, 65, "Brightness"},      // above its range
        {kControlSharpness, 10, "Sharpness"},        // the camera has none
        {kControlExposureAuto, 2, "Auto Exposure"},  // not in its menu
        {kControlWhiteBalanceAuto, 0, "White Balance, Automatic"},
        {kControlBrightness, -64, "Brightness"},
        {kControlPanReset, 0, "Pan, Reset"},  // an action, not a setting
        {kControlGain, 10, "Gain"},           // read only here
    };
    std::vector<std::string> problems;
    const std::vector<SavedControl> steps = ControlsToApply(saved, controls, &problems);
    std::vector<long> ids;
    for (const SavedControl& s : steps) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<long>{kControlWhiteBalanceAuto, kControlExposureAbsolute,
                                      kControlBrightness}));
    ASSERT_EQ(problems.size(), 5u);
    EXPECT_NE(problems[0].find("65 is outside -64..64"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("no such control"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("2 is not one of its choices"), std::string::npos) << problems[2];
    for (int i : {3, 4})
        EXPECT_NE(problems[i].find("holds no setting"), std::string::npos) << problems[i];
}

// A virtual camera with a webcam's controls: what was set and saved comes
// back when the camera is opened again, mode first, and a damaged line
// costs only itself.
class CameraSettingsOnADevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("camera-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        // A camera of each test's own: a virtual camera keeps its values
        // for the process's life, as a real one does while plugged in.
        camera_.name =
            std::string("Kept ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string devices = (folder_ / "devices.txt").string();
        std::ofstream(devices) << "name=" << camera_.name
                               << "; kind=pattern; controls=brightness, contrast, exposure-auto, "
                                  "exposure\n";
        setenv("ORVEX_VIRTUAL_DEVICES", devices.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ORVEX_VIRTUAL_DEVICES");
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(folder_);
    }

    // The device's controls, as a new open of it gives them.
    IOrvexDeviceControls* Open()
    {
        IBaseFilter* source = OpenFirstVideoDevice();
        IOrvexDeviceControls* controls = nullptr;
        if (source) {
            source->QueryInterface(IID_IOrvexDeviceControls, reinterpret_cast<void**>(&controls));
            source->Release();
        }
        return controls;
    }

    static long Value(IOrvexDeviceControls* device, long id)
    {
        std::vector<OrvexControlInfo> list;
        device->GetControls(&list);
        for (const OrvexControlInfo& c : list)
            if (c.id == id)
                return c.value;
        ADD_FAILURE() << "no control " << id;
        return 0;
    }

    CameraIdentity camera_;
    std::filesystem::path folder_;
};

TEST_F(CameraSettingsOnADevice, SavedSettingsComeBackOnTheNextOpen)
{
    IOrvexDeviceControls* device = Open();
    ASSERT_NE(device, nullptr);
    // Manual exposure first: the exposure time is inactive while automatic.
    ASSERT_EQ(device->SetControl(kControlExposureAuto, kExposureManual), S_OK);
    ASSERT_EQ(device->SetControl(kControlExposureAbsolute, 700), S_OK);
    ASSERT_EQ(device->SetControl(kControlBrightness, -20), S_OK);
    ASSERT_TRUE(SaveCameraSettings(device, camera_));
    // The defaults again, as a camera has them when plugged in.
    device->SetControl(kControlBrightness, 0);
    device->SetControl(kControlExposureAuto, kExposureAperturePriority);
    device->Release();

    // A line for a control the camera lost, and a damaged one.
    const std::string path = CameraSettingsPath(camera_);
    EXPECT_EQ(
        path,
        (folder_ / "config/orvex/cameras/name-Kept_SavedSettingsComeBackOnTheNextOpen").string());
    std::ofstream(path, std::ios::app) << "0x00980913 10 Gain\nbroken line\n";

    device = Open();
    ASSERT_NE(device, nullptr);
    ::testing::internal::CaptureStderr();
    ApplyCameraSettings(device, camera_);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Value(device, kControlExposureAuto), kExposureManual);
    EXPECT_EQ(Value(device, kControlExposureAbsolute), 700);
    EXPECT_EQ(Value(device, kControlBrightness), -20);
    std::istringstream lines(said);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 2u) << said;
    EXPECT_NE(got[0].find(path + ": line "), std::string::npos) << got[0];
    EXPECT_NE(got[1].find("control 0x00980913 (Gain): the camera has no such control; skipped"),
              std::string::npos)
        << got[1];
    device->Release();
}

// A file that is missing, or that cannot be read as a settings file, sets
// nothing and never blocks (a FIFO without a writer would); all but the
// missing one are said in one line naming the file.
TEST_F(CameraSettingsOnADevice, FilesThatCannotBeReadSetNothing)
{
    const std::string path = CameraSettingsPath(camera_);
    const auto write = [path](const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* said;  // a part of the one line; null: nothing said
        bool withoutRoot = false;
    } cases[] = {
        {"missing", [] {}, nullptr},
        {"folder", [path] { std::filesystem::create_directories(path); }, "a folder"},
        {"fifo",
         [path] {
             std::filesystem::create_directories(std::filesystem::path(path).parent_path());
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         "not a regular file"},
        {"too large", [write] { write(std::string(70000, '#')); }, "not applied"},
        {"unreadable",
         [write, path] {
             write("0x00980900 30 Brightness\n");
             std::filesystem::permissions(path, std::filesystem::perms::none);
         },
         "Permission denied", true},
        // Junk without a line end: one line, skipped; nothing set.
        {"binary junk",
         [write] {
             write(
                 std::string("\x7f"
                             "ELF\x02\x01\0\0\xff\xfe",
                             10));
         },
         "line 1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        IOrvexDeviceControls* device = Open();
        ASSERT_NE(device, nullptr);
        ::testing::internal::CaptureStderr();
        {
            std::optional<WithoutFileOverride> asUser;
            if (c.withoutRoot)
                asUser.emplace();
            ApplyCameraSettings(device, camera_);
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (c.said == nullptr) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_EQ(said.rfind("orvex: " + path + ": ", 0), 0u) << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
        EXPECT_EQ(Value(device, kControlBrightness), 0);
        EXPECT_EQ(Value(device, kControlExposureAuto), kExposureAperturePriority);
        device->Release();
        std::filesystem::remove_all(path);
    }
}

}  // namespace
