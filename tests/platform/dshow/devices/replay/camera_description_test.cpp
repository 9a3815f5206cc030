// A real camera's description read back: eight cameras as their owners
// published what v4l2-ctl printed for them (whole, in part, quoted in a
// mail, doubled), chosen controls, formats and inputs of each, the forms a
// paste takes, and texts that are no description or hold faulty entries.
#include "dshow/devices/replay/camera_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using replay::CameraDescription;
using replay::Control;
using replay::ParseCameraDescription;

struct Parsed {
    bool ok = false;
    CameraDescription d;
    std::vector<std::string> notes;
    std::string error;
};

Parsed Parse(std::string_view text, const std::string& where = "camera.txt")
{
    Parsed p;
    p.ok = ParseCameraDescription(text, where, &p.d, &p.notes, &p.error);
    return p;
}

Parsed ParseCamera(const std::string& file)
{
    std::ifstream in(std::string(ORVEX_CAMERAS_DIR) + "/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << file;
    return Parse(text.str(), file);
}

const Control* FindControl(const CameraDescription& d, std::uint32_t id)
{
    for (const Control& c : d.controls)
        if (c.query.id == id)
            return &c;
    return nullptr;
}

std::string Text(const unsigned char* field)
{
    return reinterpret_cast<const char*>(field);
}

std::string FourCc(std::uint32_t code)
{
    char text[5] = {};
    std::memcpy(text, &code, 4);
    return text;
}

// ---- The eight cameras -------------------------------------------------------

struct CameraCase {
    const char* file;
    const char* driver;
    const char* card;
    const char* busInfo;
    const char* serial;
    std::size_t controls, formats, inputs;
    const char* sections;  // driver, controls, formats, inputs: "dcfi", '-' for one missing
};

TEST(CameraDescription, EachCameraAsPublished)
{
    const CameraCase cases[] = {
        {"01-logitech-c920-k6.5.txt", "uvcvideo", "HD Pro Webcam C920", "usb-0000:0a:00.3-3",
         "B61DEDAF", 17, 3, 1, "dcfi"},
        // The card's name holds a line break; the serial is empty.
        {"02-buffalo-bswhd06m.txt", "uvcvideo", "BUFFALO BSWHD06M USB Camera",
         "usb-0000:01:00.0-1.4", "", 10, 2, 1, "dcfi"},
        {"03-rpi-camera-bcm2835-mmal.txt", "bm2835 mmal", "mmal service 16.1",
         "platform:bcm2835-v4l2-0", "", 29, 14, 1, "dcfi"},
        {"05-logitech-c922-k6.3.txt", "uvcvideo", "C922 Pro Stream Webcam", "usb-0000:00:14.0-9",
         "6E8DF1BF", 19, 0, 1, "dc-i"},
        {"07-easycap-em2860-em28xx.txt", "em28xx", "EM2860/SAA711X Reference Design",
         "usb-bcm2708_usb-1.2", "", 11, 0, 1, "dc-i"},
        {"08-compro-videomate-c100-saa7134.txt", "", "", "", "", 0, 0, 3, "---i"},
        {"09-logitech-c270-k5.4.txt", "uvcvideo", "UVC Camera (046d:0825)", "usb-0000:00:1a.0-1.3",
         "0124EF00", 14, 0, 1, "dc-i"},
        {"12-zstar-zc0301-laptop-module-gspca.txt", "", "", "", "", 6, 1, 0, "-cf-"},
    };
    for (const CameraCase& c : cases) {
        SCOPED_TRACE(c.file);
        const Parsed p = ParseCamera(c.file);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.d.driver, c.driver);
        EXPECT_EQ(p.d.card, c.card);
        EXPECT_EQ(p.d.busInfo, c.busInfo);
        EXPECT_EQ(p.d.serial, c.serial);
        EXPECT_EQ(p.d.controls.size(), c.controls);
        EXPECT_EQ(p.d.formats.size(), c.formats);
        EXPECT_EQ(p.d.inputs.size(), c.inputs);
        std::string sections = "----";
        const bool has[] = {p.d.hasDriver, p.d.hasControls, p.d.hasFormats, p.d.hasInputs};
        for (std::size_t i = 0; i < 4; ++i) {
            if (has[i])
                sections[i] = "dcfi"[i];
        }
        EXPECT_EQ(sections, c.sections);
        EXPECT_EQ(p.d.currentInput, 0);
    }
}

// Few notes, each for what a reader of the camera's file should know.
TEST(CameraDescription, NotesOfEachCamera)
{
    const struct {
        const char* file;
        std::vector<std::string> notes;  // after "FILE:"
    } cases[] = {
        {"01-logitech-c920-k6.5.txt", {}},
        {"02-buffalo-bswhd06m.txt", {}},
        {"03-rpi-camera-bcm2835-mmal.txt", {}},
        // The mail quotes led1_mode under two kernels before the full output.
        {"05-logitech-c922-k6.3.txt",
         {"10: control quoted within the text, not in the camera's listing; skipped",
          "20: control quoted within the text, not in the camera's listing; skipped"}},
        {"07-easycap-em2860-em28xx.txt", {"54: control list printed again; its repeats skipped"}},
        {"08-compro-videomate-c100-saa7134.txt", {}},
        {"09-logitech-c270-k5.4.txt", {"144: control list printed again; its repeats skipped"}},
        // --list-ctrls prints no menu entries: the menu control goes.
        {"12-zstar-zc0301-laptop-module-gspca.txt",
         {"23: menu control 'Power Line Frequency' without entries; skipped"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> expected;
        for (const std::string& note : c.notes) expected.push_back(c.file + (":" + note));
        EXPECT_EQ(ParseCamera(c.file).notes, expected);
    }
}

// Whatever the camera, what the node will answer is sound: each control id
// once, with a name and a range the right way up, menu entries inside it.
TEST(CameraDescription, EveryCameraAnswersSoundly)
{
    for (const char* file :
         {"01-logitech-c920-k6.5.txt", "02-buffalo-bswhd06m.txt", "03-rpi-camera-bcm2835-mmal.txt",
          "05-logitech-c922-k6.3.txt", "07-easycap-em2860-em28xx.txt",
          "08-compro-videomate-c100-saa7134.txt", "09-logitech-c270-k5.4.txt",
          "12-zstar-zc0301-laptop-module-gspca.txt"}) {
        SCOPED_TRACE(file);
        const Parsed p = ParseCamera(file);
        std::vector<std::uint32_t> ids;
        for (const Control& c : p.d.controls) {
            ids.push_back(c.query.id);
            EXPECT_NE(c.query.name[0], '\0');
            EXPECT_LE(c.query.minimum, c.query.maximum);
            EXPECT_EQ(c.query.elems, 1u);
            const bool menu =
                c.query.type == V4L2_CTRL_TYPE_MENU || c.query.type == V4L2_CTRL_TYPE_INTEGER_MENU;
            EXPECT_EQ(menu, !c.menu.empty()) << c.query.name;
            for (const v4l2_querymenu& m : c.menu) {
                EXPECT_EQ(m.id, c.query.id);
                EXPECT_GE(m.index, c.query.minimum);
                EXPECT_LE(m.index, c.query.maximum);
            }
        }
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
        for (const replay::PixelFormat& f : p.d.formats) {
            EXPECT_EQ(f.description.type, V4L2_BUF_TYPE_VIDEO_CAPTURE);
            for (const replay::FrameSizeEntry& s : f.sizes) {
                EXPECT_EQ(s.size.index, 0u);
                EXPECT_EQ(s.size.pixel_format, 0u);
                for (const v4l2_frmivalenum& i : s.intervals) {
                    EXPECT_EQ(i.width, s.size.discrete.width);
                    EXPECT_EQ(i.height, s.size.discrete.height);
                    EXPECT_GT(i.discrete.numerator, 0u);
                    EXPECT_GT(i.discrete.denominator, 0u);
                }
            }
        }
    }
}

// ---- Controls ----------------------------------------------------------------

struct ControlCase {
    const char* file;
    std::uint32_t id;
    const char* name;
    std::uint32_t type;
    std::int64_t min, max;
    std::uint64_t step;
    std::int64_t def, value;
    std::uint32_t flags;
    const char* menu;  // "index=name|...", an integer menu's "index=value|..."
};

TEST(CameraDescription, ChosenControlsOfEachCamera)
{
    const char* c920 = "01-logitech-c920-k6.5.txt";
    const char* buffalo = "02-buffalo-bswhd06m.txt";
    const char* rpi = "03-rpi-camera-bcm2835-mmal.txt";
    const char* c922 = "05-logitech-c922-k6.3.txt";
    const char* easycap = "07-easycap-em2860-em28xx.txt";
    const char* c270 = "09-logitech-c270-k5.4.txt";
    const char* zstar = "12-zstar-zc0301-laptop-module-gspca.txt";
    const std::uint32_t menu = V4L2_CTRL_TYPE_MENU, integer = V4L2_CTRL_TYPE_INTEGER,
                        boolean = V4L2_CTRL_TYPE_BOOLEAN, intmenu = V4L2_CTRL_TYPE_INTEGER_MENU;
    const std::uint32_t inactive = V4L2_CTRL_FLAG_INACTIVE, slider = V4L2_CTRL_FLAG_SLIDER;
    const ControlCase cases[] = {
        // A menu with gaps; its value printed with the entry's name after it.
        {c920, V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", menu, 0, 3, 1, 3, 3, 0,
         "1=Manual Mode|3=Aperture Priority Mode"},
        {c920, V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", integer, 3, 2047, 1, 250, 333,
         inactive, ""},
        {c920, V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", boolean, 0, 1, 1, 1, 0, 0,
         ""},
        {c920, V4L2_CID_PAN_ABSOLUTE, "Pan, Absolute", integer, -36000, 36000, 3600, 0, 0, 0, ""},
        {c920, V4L2_CID_FOCUS_AUTO, "Focus, Automatic Continuous", boolean, 0, 1, 1, 1, 1, 0, ""},
        {buffalo, V4L2_CID_BRIGHTNESS, "Brightness", integer, -255, 255, 1, -4, -4, 0, ""},
        {buffalo, V4L2_CID_AUTO_WHITE_BALANCE, "White Balance Temperature, Auto", boolean, 0, 1, 1,
         1, 1, 0, ""},
        {rpi, V4L2_CID_SCENE_MODE, "Scene Mode", menu, 0, 13, 1, 0, 0, 0,
         "0=None|8=Night|11=Sports"},
        {rpi, V4L2_CID_MPEG_VIDEO_H264_PROFILE, "H264 Profile", menu, 0, 4, 1, 4, 4, 0,
         "0=Baseline|1=Constrained Baseline|2=Main|4=High"},
        {rpi, V4L2_CID_ISO_SENSITIVITY, "ISO Sensitivity", intmenu, 0, 4, 1, 0, 0, 0,
         "0=0|1=100000|2=200000|3=400000|4=800000"},
        {rpi, V4L2_CID_ROTATE, "Rotate", integer, 0, 360, 90, 0, 0, V4L2_CTRL_FLAG_MODIFY_LAYOUT,
         ""},
        {rpi, V4L2_CID_MPEG_VIDEO_BITRATE_MODE, "Video Bitrate Mode", menu, 0, 1, 1, 0, 0,
         V4L2_CTRL_FLAG_UPDATE, "0=Variable Bitrate|1=Constant Bitrate"},
        {rpi, V4L2_CID_MPEG_VIDEO_H264_I_PERIOD, "H264 I-Frame Period", integer, 0, 2147483647, 1,
         60, 60, 0, ""},
        {rpi, V4L2_CID_BRIGHTNESS, "Brightness", integer, 0, 100, 1, 50, 50, slider, ""},
        // The vendor menu a kernel broke: its one entry has no name and the
        // default stands outside the range. Answered as printed.
        {c922, 0x0a046d05, "Led1 Mode", menu, 4, 4, 1, 0, 0, 0, "4="},
        {c922, 0x0a046d06, "Led1 Frequency", integer, 0, 255, 1, 0, 255, 0, ""},
        // Printed without ids, the list twice.
        {easycap, V4L2_CID_CHROMA_GAIN, "Chroma Gain", integer, 0, 127, 1, 40, 15,
         inactive | slider | V4L2_CTRL_FLAG_VOLATILE, ""},
        {easycap, V4L2_CID_AUDIO_MUTE, "Mute", boolean, 0, 1, 1, 1, 1, 0, ""},
        {easycap, V4L2_CID_CHROMA_AGC, "Chroma AGC", boolean, 0, 1, 1, 1, 1, V4L2_CTRL_FLAG_UPDATE,
         ""},
        // The older kernel's names; the doubled menu keeps its entries once.
        {c270, V4L2_CID_EXPOSURE_AUTO, "Exposure, Auto", menu, 0, 3, 1, 3, 3, 0,
         "1=Manual Mode|3=Aperture Priority Mode"},
        {c270, V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure (Absolute)", integer, 1, 10000, 1, 166, 5,
         inactive, ""},
        {c270, V4L2_CID_EXPOSURE_AUTO_PRIORITY, "Exposure, Auto Priority", boolean, 0, 1, 1, 0, 1,
         0, ""},
        {c270, 0x0a046d05, "Led1 Mode", menu, 0, 3, 1, 3, 3, 0, "0=Off|1=On|2=Blink|3=Auto"},
        // A flag newer than the printing tool, printed as its number.
        {zstar, V4L2_CID_BRIGHTNESS, "Brightness", integer, 0, 255, 1, 128, 128, slider | 0x1000,
         ""},
        {zstar, V4L2_CID_JPEG_COMPRESSION_QUALITY, "Compression Quality", integer, 50, 87, 1, 75,
         75, 0x1000, ""},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.name);
        const Parsed p = ParseCamera(c.file);
        const Control* control = FindControl(p.d, c.id);
        ASSERT_NE(control, nullptr);
        const v4l2_query_ext_ctrl& q = control->query;
        EXPECT_STREQ(q.name, c.name);
        EXPECT_EQ(q.type, c.type);
        EXPECT_EQ(q.minimum, c.min);
        EXPECT_EQ(q.maximum, c.max);
        EXPECT_EQ(q.step, c.step);
        EXPECT_EQ(q.default_value, c.def);
        EXPECT_EQ(control->value, c.value);
        EXPECT_EQ(q.flags, c.flags);
        EXPECT_EQ(q.elem_size, 4u);
        std::string menu;
        for (const v4l2_querymenu& m : control->menu) {
            const std::int64_t value = m.value;
            menu += (menu.empty() ? "" : "|") + std::to_string(m.index) + "=" +
                    (c.type == intmenu ? std::to_string(value) : Text(m.name));
        }
        EXPECT_EQ(menu, c.menu);
    }
}

TEST(CameraDescription, IntegerMenuOfNegativeValues)
{
    const Parsed p = ParseCamera("03-rpi-camera-bcm2835-mmal.txt");
    const Control* bias = FindControl(p.d, V4L2_CID_AUTO_EXPOSURE_BIAS);
    ASSERT_NE(bias, nullptr);
    EXPECT_EQ(bias->query.type, V4L2_CTRL_TYPE_INTEGER_MENU);
    ASSERT_EQ(bias->menu.size(), 25u);
    for (std::uint32_t i = 0; i < 25; ++i) EXPECT_EQ(bias->menu[i].index, i);
    EXPECT_EQ(bias->menu[0].value, -4000);
    EXPECT_EQ(bias->menu[1].value, -3667);
    EXPECT_EQ(bias->menu[12].value, 0);
    EXPECT_EQ(bias->menu[24].value, 4000);
}

// The types the header's structures hold beside integers, menus and
// booleans: what the kernel answers for them though v4l2-ctl leaves it out.
TEST(CameraDescription, OtherControlTypes)
{
    const Parsed p = Parse(
        "User Controls\n"
        "\n"
        "     do_white_balance 0x0098090d (button) : flags=write-only, execute-on-write\n"
        "           big_number 0x00981001 (int64)  : min=-9223372036854775808 "
        "max=9223372036854775807 step=1 default=0 value=5\n"
        "                 mask 0x00981002 (bitmask): max=0x0000ffff default=0x00000001 "
        "value=0x00000003\n"
        "                label 0x00981003 (str)    : min=0 max=32 step=1 value='it's here' "
        "flags=read-only\n");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.notes.empty());
    ASSERT_EQ(p.d.controls.size(), 4u);
    const v4l2_query_ext_ctrl& button = p.d.controls[0].query;
    EXPECT_EQ(button.type, V4L2_CTRL_TYPE_BUTTON);
    EXPECT_STREQ(button.name, "Do White Balance");
    EXPECT_EQ(button.maximum, 0);
    EXPECT_EQ(button.flags, V4L2_CTRL_FLAG_WRITE_ONLY | V4L2_CTRL_FLAG_EXECUTE_ON_WRITE);
    const Control& big = p.d.controls[1];
    EXPECT_EQ(big.query.type, V4L2_CTRL_TYPE_INTEGER64);
    EXPECT_EQ(big.query.minimum, INT64_MIN);
    EXPECT_EQ(big.query.maximum, INT64_MAX);
    EXPECT_EQ(big.query.elem_size, 8u);
    EXPECT_EQ(big.value, 5);
    const Control& mask = p.d.controls[2];
    EXPECT_EQ(mask.query.type, V4L2_CTRL_TYPE_BITMASK);
    EXPECT_EQ(mask.query.maximum, 0xffff);
    EXPECT_EQ(mask.query.default_value, 1);
    EXPECT_EQ(mask.value, 3);
    const v4l2_query_ext_ctrl& label = p.d.controls[3].query;
    EXPECT_EQ(label.type, V4L2_CTRL_TYPE_STRING);
    EXPECT_STREQ(label.name, "Label");
    EXPECT_EQ(label.maximum, 32);
    EXPECT_EQ(label.elem_size, 33u);
    EXPECT_EQ(label.flags, V4L2_CTRL_FLAG_READ_ONLY);
}

TEST(CameraDescription, NamesOfControls)
{
    const struct {
        const char* printed;
        std::uint32_t id;
        const char* name;
    } cases[] = {
        {"brightness", V4L2_CID_BRIGHTNESS, "Brightness"},
        {"auto_exposure", V4L2_CID_EXPOSURE_AUTO, "Auto Exposure"},
        {"exposure_auto", V4L2_CID_EXPOSURE_AUTO, "Exposure, Auto"},
        {"exposure_time_absolute", V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute"},
        {"exposure_absolute", V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure (Absolute)"},
        {"white_balance_automatic", V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic"},
        {"white_balance_temperature_auto", V4L2_CID_AUTO_WHITE_BALANCE,
         "White Balance Temperature, Auto"},
        {"white_balance_temperature", V4L2_CID_WHITE_BALANCE_TEMPERATURE,
         "White Balance Temperature"},
        {"focus_automatic_continuous", V4L2_CID_FOCUS_AUTO, "Focus, Automatic Continuous"},
        {"focus_auto", V4L2_CID_FOCUS_AUTO, "Focus, Auto"},
        {"exposure_dynamic_framerate", V4L2_CID_EXPOSURE_AUTO_PRIORITY,
         "Exposure, Dynamic Framerate"},
        {"exposure_auto_priority", V4L2_CID_EXPOSURE_AUTO_PRIORITY, "Exposure, Auto Priority"},
        {"power_line_frequency", V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency"},
        {"gain_automatic", V4L2_CID_AUTOGAIN, "Gain, Automatic"},
        {"hue_auto", V4L2_CID_HUE_AUTO, "Hue, Auto"},
        {"iso_sensitivity_auto", V4L2_CID_ISO_SENSITIVITY_AUTO, "ISO Sensitivity, Auto"},
        {"white_balance_auto_preset", V4L2_CID_AUTO_N_PRESET_WHITE_BALANCE,
         "White Balance, Auto & Preset"},
        {"h264_i_frame_period", V4L2_CID_MPEG_VIDEO_H264_I_PERIOD, "H264 I-Frame Period"},
        {"compression_quality", V4L2_CID_JPEG_COMPRESSION_QUALITY, "Compression Quality"},
        // Not a standard control: the printed words with capitals.
        {"led1_mode", 0, "Led1 Mode"},
        {"raw__name_", 0, "Raw Name"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(replay::StandardControlId(c.printed), c.id);
        EXPECT_EQ(replay::DriverControlName(c.printed), c.name);
    }
}

// ---- Formats -----------------------------------------------------------------

TEST(CameraDescription, FormatsOfTheC920)
{
    const Parsed p = ParseCamera("01-logitech-c920-k6.5.txt");
    ASSERT_EQ(p.d.formats.size(), 3u);
    const struct {
        const char* fourcc;
        const char* description;
        std::uint32_t flags;
        std::size_t sizes, intervals;
    } formats[] = {
        {"YUYV", "YUYV 4:2:2", 0, 19, 98},
        {"H264", "H.264", V4L2_FMT_FLAG_COMPRESSED, 17, 119},
        {"MJPG", "Motion-JPEG", V4L2_FMT_FLAG_COMPRESSED, 17, 119},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const replay::PixelFormat& f = p.d.formats[i];
        SCOPED_TRACE(formats[i].fourcc);
        EXPECT_EQ(FourCc(f.description.pixelformat), formats[i].fourcc);
        EXPECT_EQ(Text(f.description.description), formats[i].description);
        EXPECT_EQ(f.description.flags, formats[i].flags);
        EXPECT_EQ(f.sizes.size(), formats[i].sizes);
        std::size_t intervals = 0;
        for (const replay::FrameSizeEntry& s : f.sizes) intervals += s.intervals.size();
        EXPECT_EQ(intervals, formats[i].intervals);
    }
    // The YUYV sizes in the order printed, with their exact frame times.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes = {
        {640, 480},  {160, 90},   {160, 120},   {176, 144},   {320, 180},  {320, 240}, {352, 288},
        {432, 240},  {640, 360},  {800, 448},   {800, 600},   {864, 480},  {960, 720}, {1024, 576},
        {1280, 720}, {1600, 896}, {1920, 1080}, {2304, 1296}, {2304, 1536}};
    const replay::PixelFormat& yuyv = p.d.formats[0];
    ASSERT_EQ(yuyv.sizes.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(yuyv.sizes[i].size.type, V4L2_FRMSIZE_TYPE_DISCRETE);
        EXPECT_EQ(yuyv.sizes[i].size.discrete.width, sizes[i].first);
        EXPECT_EQ(yuyv.sizes[i].size.discrete.height, sizes[i].second);
    }
    const auto times = [](const replay::FrameSizeEntry& s) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> t;
        for (const v4l2_frmivalenum& i : s.intervals) {
            EXPECT_EQ(i.type, V4L2_FRMIVAL_TYPE_DISCRETE);
            t.emplace_back(i.discrete.numerator, i.discrete.denominator);
        }
        return t;
    };
    using Times = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(times(yuyv.sizes[0]),
              (Times{{1, 30}, {1, 24}, {1, 20}, {1, 15}, {1, 10}, {2, 15}, {1, 5}}));
    EXPECT_EQ(times(yuyv.sizes[10]), (Times{{1, 24}, {1, 20}, {1, 15}, {1, 10}, {2, 15}, {1, 5}}));
    EXPECT_EQ(times(yuyv.sizes[15]), (Times{{2, 15}, {1, 5}}));
    EXPECT_EQ(times(yuyv.sizes[18]), (Times{{1, 2}}));
    EXPECT_EQ(yuyv.sizes[18].intervals[0].width, 2304u);
    EXPECT_EQ(yuyv.sizes[18].intervals[0].height, 1536u);
}

TEST(CameraDescription, FormatsListedWithoutSizes)
{
    const Parsed p = ParseCamera("03-rpi-camera-bcm2835-mmal.txt");
    const char* fourccs[] = {"YU12", "YUYV", "RGB3", "JPEG", "H264", "MJPG", "YVYU",
                             "VYUY", "UYVY", "NV12", "BGR3", "YV12", "NV21", "RX24"};
    ASSERT_EQ(p.d.formats.size(), std::size(fourccs));
    for (std::size_t i = 0; i < std::size(fourccs); ++i) {
        const replay::PixelFormat& f = p.d.formats[i];
        EXPECT_EQ(FourCc(f.description.pixelformat), fourccs[i]);
        const bool compressed = i >= 3 && i <= 5;
        EXPECT_EQ(f.description.flags, compressed ? V4L2_FMT_FLAG_COMPRESSED : 0u) << fourccs[i];
        EXPECT_TRUE(f.sizes.empty());
    }
    EXPECT_EQ(Text(p.d.formats[13].description.description), "32-bit XBGR 8-8-8-8");
}

TEST(CameraDescription, SizesWithoutIntervals)
{
    const Parsed p = ParseCamera("12-zstar-zc0301-laptop-module-gspca.txt");
    ASSERT_EQ(p.d.formats.size(), 1u);
    const replay::PixelFormat& jpeg = p.d.formats[0];
    EXPECT_EQ(FourCc(jpeg.description.pixelformat), "JPEG");
    EXPECT_EQ(jpeg.description.flags, V4L2_FMT_FLAG_COMPRESSED);
    ASSERT_EQ(jpeg.sizes.size(), 2u);
    EXPECT_EQ(jpeg.sizes[1].size.discrete.width, 640u);
    EXPECT_EQ(jpeg.sizes[1].size.discrete.height, 480u);
    EXPECT_TRUE(jpeg.sizes[0].intervals.empty());
    EXPECT_TRUE(jpeg.sizes[1].intervals.empty());
}

// The fraction behind a printed interval: the rate's figure says more than
// the seconds', and the television rates keep their 1001.
TEST(CameraDescription, ExactFrameIntervals)
{
    const struct {
        const char* printed;
        std::uint32_t numerator, denominator;
    } cases[] = {
        {"0.033s (30.000 fps)", 1, 30},
        {"0.133s (7.500 fps)", 2, 15},
        {"0.033s (29.970 fps)", 1001, 30000},
        {"0.017s (59.940 fps)", 1001, 60000},
        {"0.042s (23.976 fps)", 1001, 24000},
        {"0.062s (16.000 fps)", 1, 16},
        {"0.080s (12.500 fps)", 2, 25},
        {"0.500s (2.000 fps)", 1, 2},
        {"2.000s (0.500 fps)", 2, 1},
        {"0.040s", 1, 25},
        {"0.200s (0.000 fps)", 1, 5},
        // A rate of more digits than a number holds: the seconds alone.
        {"0.067s (15777777777777777777777 fps)", 1, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        const Parsed p = Parse(std::string("ioctl: VIDIOC_ENUM_FMT\n"
                                           "\tType: Video Capture\n"
                                           "\t[0]: 'YUYV' (YUYV 4:2:2)\n"
                                           "\t\tSize: Discrete 640x480\n"
                                           "\t\t\tInterval: Discrete ") +
                               c.printed + "\n");
        ASSERT_EQ(p.d.formats.size(), 1u);
        ASSERT_EQ(p.d.formats[0].sizes.size(), 1u);
        ASSERT_EQ(p.d.formats[0].sizes[0].intervals.size(), 1u);
        const v4l2_fract& f = p.d.formats[0].sizes[0].intervals[0].discrete;
        EXPECT_EQ(f.numerator, c.numerator);
        EXPECT_EQ(f.denominator, c.denominator);
        EXPECT_TRUE(p.notes.empty());
    }
}

TEST(CameraDescription, StepwiseSizesAndIntervals)
{
    const Parsed p = Parse(
        "ioctl: VIDIOC_ENUM_FMT\n"
        "\tType: Video Capture\n"
        "\n"
        "\t[0]: 'pRAA' (10-bit Bayer RGRG/GBGB Packed)\n"
        "\t\tSize: Stepwise 32x32 - 2592x1944 with step 2/2\n"
        "\t\t\tInterval: Stepwise 0.033s - 1.000s with step 0.033s (1.000-30.000 fps)\n"
        "\t\tSize: Continuous 16x16 - 1920x1080\n"
        "\t\t\tInterval: Continuous 0.017s - 2.000s (0.500-59.940 fps)\n");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.notes.empty());
    ASSERT_EQ(p.d.formats.size(), 1u);
    const std::vector<replay::FrameSizeEntry>& sizes = p.d.formats[0].sizes;
    ASSERT_EQ(sizes.size(), 2u);
    const v4l2_frmsize_stepwise& step = sizes[0].size.stepwise;
    EXPECT_EQ(sizes[0].size.type, V4L2_FRMSIZE_TYPE_STEPWISE);
    EXPECT_EQ(step.min_width, 32u);
    EXPECT_EQ(step.min_height, 32u);
    EXPECT_EQ(step.max_width, 2592u);
    EXPECT_EQ(step.max_height, 1944u);
    EXPECT_EQ(step.step_width, 2u);
    EXPECT_EQ(step.step_height, 2u);
    EXPECT_EQ(sizes[1].size.type, V4L2_FRMSIZE_TYPE_CONTINUOUS);
    EXPECT_EQ(sizes[1].size.stepwise.max_width, 1920u);
    EXPECT_EQ(sizes[1].size.stepwise.step_width, 1u);

    ASSERT_EQ(sizes[0].intervals.size(), 1u);
    const v4l2_frmivalenum& stepwise = sizes[0].intervals[0];
    EXPECT_EQ(stepwise.type, V4L2_FRMIVAL_TYPE_STEPWISE);
    EXPECT_EQ(stepwise.width, 32u);
    EXPECT_EQ(stepwise.height, 32u);
    EXPECT_EQ(stepwise.stepwise.min.numerator, 1u);
    EXPECT_EQ(stepwise.stepwise.min.denominator, 30u);
    EXPECT_EQ(stepwise.stepwise.max.numerator, 1u);
    EXPECT_EQ(stepwise.stepwise.max.denominator, 1u);
    EXPECT_EQ(stepwise.stepwise.step.numerator, 1u);
    EXPECT_EQ(stepwise.stepwise.step.denominator, 30u);
    ASSERT_EQ(sizes[1].intervals.size(), 1u);
    const v4l2_frmivalenum& continuous = sizes[1].intervals[0];
    EXPECT_EQ(continuous.type, V4L2_FRMIVAL_TYPE_CONTINUOUS);
    EXPECT_EQ(continuous.stepwise.min.numerator, 1001u);
    EXPECT_EQ(continuous.stepwise.min.denominator, 60000u);
    EXPECT_EQ(continuous.stepwise.max.numerator, 2u);
    EXPECT_EQ(continuous.stepwise.max.denominator, 1u);
}

// The older layout: a block of fields per format, each with its own type.
TEST(CameraDescription, FormatsInTheOlderLayout)
{
    const Parsed p = Parse(
        "ioctl: VIDIOC_ENUM_FMT\n"
        "\tIndex       : 0\n"
        "\tType        : Video Capture\n"
        "\tPixel Format: 'YUYV'\n"
        "\tName        : YUYV 4:2:2\n"
        "\t\tSize: Discrete 640x480\n"
        "\t\t\tInterval: Discrete 0.040s (25.000 fps)\n"
        "\n"
        "\tIndex       : 1\n"
        "\tType        : Video Capture\n"
        "\tPixel Format: 'MJPG' (compressed)\n"
        "\tName        : Motion-JPEG\n"
        "\n"
        "\tIndex       : 0\n"
        "\tType        : Video Output\n"
        "\tPixel Format: 'RGB3'\n"
        "\tName        : RGB3\n");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.notes.empty());
    ASSERT_EQ(p.d.formats.size(), 2u);
    EXPECT_EQ(FourCc(p.d.formats[0].description.pixelformat), "YUYV");
    EXPECT_EQ(Text(p.d.formats[0].description.description), "YUYV 4:2:2");
    EXPECT_EQ(p.d.formats[0].description.flags, 0u);
    ASSERT_EQ(p.d.formats[0].sizes.size(), 1u);
    EXPECT_EQ(p.d.formats[0].sizes[0].intervals.size(), 1u);
    EXPECT_EQ(FourCc(p.d.formats[1].description.pixelformat), "MJPG");
    EXPECT_EQ(Text(p.d.formats[1].description.description), "Motion-JPEG");
    EXPECT_EQ(p.d.formats[1].description.flags, V4L2_FMT_FLAG_COMPRESSED);
}

// Only capture formats are the camera's: an overlay or a metadata list
// printed beside them is passed over without a note.
TEST(CameraDescription, OtherBufferTypesPassedOver)
{
    const Parsed p = Parse(
        "ioctl: VIDIOC_ENUM_FMT\n"
        "\tType: Video Capture\n"
        "\n"
        "\t[0]: 'YUYV' (YUYV 4:2:2)\n"
        "\t\tSize: Discrete 640x480\n"
        "\n"
        "\tType: Metadata Capture\n"
        "\n"
        "\t[0]: 'UVCH' (UVC Payload Header Metadata)\n");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.notes.empty());
    ASSERT_EQ(p.d.formats.size(), 1u);
    EXPECT_EQ(FourCc(p.d.formats[0].description.pixelformat), "YUYV");
}

// ---- Inputs ------------------------------------------------------------------

TEST(CameraDescription, InputsOfTheTvCard)
{
    const Parsed p = ParseCamera("08-compro-videomate-c100-saa7134.txt");
    ASSERT_EQ(p.d.inputs.size(), 3u);
    const struct {
        const char* name;
        std::uint32_t type, status;
    } inputs[] = {
        {"Television", V4L2_INPUT_TYPE_TUNER, V4L2_IN_ST_NO_H_LOCK | V4L2_IN_ST_NO_SYNC},
        {"Composite1", V4L2_INPUT_TYPE_CAMERA, 0},
        {"S-Video", V4L2_INPUT_TYPE_CAMERA, 0},
    };
    for (std::uint32_t i = 0; i < 3; ++i) {
        const v4l2_input& in = p.d.inputs[i];
        SCOPED_TRACE(inputs[i].name);
        EXPECT_EQ(in.index, i);
        EXPECT_EQ(Text(in.name), inputs[i].name);
        EXPECT_EQ(in.type, inputs[i].type);
        EXPECT_EQ(in.status, inputs[i].status);
        EXPECT_EQ(in.audioset, 1u);
        EXPECT_EQ(in.tuner, 0u);
        EXPECT_EQ(in.std, 0xFFBFFFu);
        EXPECT_EQ(in.capabilities, V4L2_IN_CAP_STD);
    }
    EXPECT_EQ(p.d.currentInput, 0);
}

// Without a list of inputs, the one in use is the camera's only input.
TEST(CameraDescription, InputInUseStandsForTheList)
{
    const Parsed easycap = ParseCamera("07-easycap-em2860-em28xx.txt");
    ASSERT_EQ(easycap.d.inputs.size(), 1u);
    EXPECT_EQ(Text(easycap.d.inputs[0].name), "S-Video");
    EXPECT_EQ(easycap.d.inputs[0].type, V4L2_INPUT_TYPE_CAMERA);

    const Parsed p = Parse("Video input : 1 (Television: no signal, no color)\n");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.d.hasInputs);
    EXPECT_EQ(p.d.currentInput, 1);
    ASSERT_EQ(p.d.inputs.size(), 1u);
    EXPECT_EQ(p.d.inputs[0].index, 1u);
    EXPECT_EQ(Text(p.d.inputs[0].name), "Television");
    EXPECT_EQ(p.d.inputs[0].type, V4L2_INPUT_TYPE_TUNER);
    EXPECT_EQ(p.d.inputs[0].status, V4L2_IN_ST_NO_SIGNAL | V4L2_IN_ST_NO_COLOR);
}

// A newer layout names the type after its number; a list without numbers
// is read by the words.
TEST(CameraDescription, InputTypesByNumberOrWord)
{
    const Parsed p = Parse(
        "ioctl: VIDIOC_ENUMINPUT\n"
        "\tInput       : 0\n"
        "\tName        : Camera 1\n"
        "\tType        : 0x00000002 (Camera)\n"
        "\tStatus      : 0x00000000 (ok)\n"
        "\n"
        "\tInput       : 1\n"
        "\tName        : Antenna\n"
        "\tType        : Tuner\n"
        "\n"
        "\tInput       : 2\n"
        "\tName        : Tuner 2\n");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.notes.empty());
    ASSERT_EQ(p.d.inputs.size(), 3u);
    EXPECT_EQ(p.d.inputs[0].type, V4L2_INPUT_TYPE_CAMERA);
    EXPECT_EQ(p.d.inputs[1].type, V4L2_INPUT_TYPE_TUNER);
    EXPECT_EQ(p.d.inputs[2].type, V4L2_INPUT_TYPE_TUNER);
}

// ---- Pastes ------------------------------------------------------------------

// The same listing as users paste it: quoted in a mail, indented as
// Markdown code, fenced, after a prompt; each reads alike.
TEST(CameraDescription, PastedListingsReadAlike)
{
    const std::vector<std::string> lines = {
        "User Controls",
        "",
        "                     brightness 0x00980900 (int)    : min=0 max=255 step=1 default=128 "
        "value=128",
        "           power_line_frequency 0x00980918 (menu)   : min=0 max=2 default=2 value=2 (60 "
        "Hz)",
        "\t\t\t\t0: Disabled",
        "\t\t\t\t2: 60 Hz",
    };
    const struct {
        const char* name;
        const char* before;  // each line's
        const char* head;    // a line before the listing
        const char* tail;    // and one after
    } pastes[] = {
        {"plain", "", "", ""},
        {"mail", "> ", "", ""},
        {"mail quoted twice", "> > ", "", ""},
        {"Markdown code", "    ", "", ""},
        {"fenced", "", "```\n", "```\n"},
        {"after a prompt", "", "pi@raspberrypi:~ $ v4l2-ctl --list-ctrls-menus\n", "$\n"},
        {"after prose and a command", "",
         "My camera shows this, with\n\n``v4l2-ctl --list-ctrls-menus``\n\n", ""},
        {"tabs expanded", "", "", ""},
    };
    for (const auto& paste : pastes) {
        SCOPED_TRACE(paste.name);
        std::string text = paste.head;
        for (std::string line : lines) {
            if (std::string_view(paste.name) == "tabs expanded")
                for (std::size_t at; (at = line.find('\t')) != std::string::npos;)
                    line.replace(at, 1, "        ");
            text += paste.before + line + "\r\n";
        }
        text += paste.tail;
        const Parsed p = Parse(text);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.notes, std::vector<std::string>{});
        ASSERT_EQ(p.d.controls.size(), 2u);
        EXPECT_EQ(p.d.controls[0].value, 128);
        ASSERT_EQ(p.d.controls[1].menu.size(), 2u);
        EXPECT_EQ(Text(p.d.controls[1].menu[1].name), "60 Hz");
    }
}

// A control a mail quotes amid its words is the camera's only where no
// listing follows.
TEST(CameraDescription, QuotedControlKeptWithoutAListing)
{
    const Parsed p = Parse(
        "Hello, since the update my camera's LED stays off.\n"
        "\n"
        "> led1_mode 0x0a046d05 (menu)   : min=0 max=3 default=0 value=0 (Off)\n"
        "> \t0: Off\n"
        "> \t3: Auto\n"
        "\n"
        "Any idea?\n");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.notes.empty());
    ASSERT_EQ(p.d.controls.size(), 1u);
    EXPECT_EQ(p.d.controls[0].query.id, 0x0a046d05u);
    EXPECT_EQ(p.d.controls[0].menu.size(), 2u);
}

// ---- Texts that are no description ------------------------------------------------

TEST(CameraDescription, NotADescription)
{
    const char kWithNul[] = "Driver Info:\n\tDriver name : uvc\0video\n";
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"empty", "", "camera.txt: empty"},
        {"a NUL byte", std::string(kWithNul, sizeof kWithNul - 1), "camera.txt: binary, not text"},
        {"not UTF-8", "Driver Info:\n\tCard type : Cam\xff\xfe\n", "camera.txt: binary, not text"},
        {"cut in a character", "Driver Info:\n\tCard type : Cam\xc3",
         "camera.txt: binary, not text"},
        {"too large", "Driver Info:\n" + std::string(replay::kMaxDescriptionBytes, ' '),
         "camera.txt: larger than 1048576 bytes"},
        {"prose only",
         "Hello,\nmy webcam shows nothing since the update.\nDriver: uvcvideo, I think.\n",
         "camera.txt: not a camera description (none of the driver, controls, formats or inputs "
         "that v4l2-ctl prints)"},
        {"other sections only", "Format Video Capture:\n\tWidth/Height : 640/480\nPriority: 2\n",
         "camera.txt: not a camera description (none of the driver, controls, formats or inputs "
         "that v4l2-ctl prints)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = Parse(c.text);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error, c.error);
        EXPECT_TRUE(p.d.controls.empty());
        EXPECT_TRUE(p.d.driver.empty());
        EXPECT_TRUE(p.notes.empty());
    }
}

// ---- Faulty entries -------------------------------------------------------------

// Each entry that makes no sense, and each line of no known form inside a
// section read, is skipped with one note naming its line; the rest stays.
TEST(CameraDescription, FaultyEntriesSkippedWithANote)
{
    const std::string controls = "User Controls\n\n";
    const std::string good =
        "     contrast 0x00980901 (int) : min=0 max=9 step=1 default=4 value=4\n";
    const std::string formats =
        "ioctl: VIDIOC_ENUM_FMT\n\tType: Video Capture\n\t[0]: 'YUYV' (YUYV 4:2:2)\n";
    const std::string size = "\t\tSize: Discrete 640x480\n";
    const std::string interval = "\t\t\tInterval: Discrete 0.033s (30.000 fps)\n";
    const struct {
        const char* name;
        std::string text;
        const char* note;
        std::size_t remain[3];  // controls, frame sizes, frame intervals
    } cases[] = {
        {"range upside down",
         controls + "   brightness 0x00980900 (int) : min=9 max=0 step=1 default=0 value=0\n" +
             good,
         "camera.txt:3: control 'brightness' with min above max",
         {1, 0, 0}},
        {"menu without entries, then a control",
         controls + "   power_line_frequency 0x00980918 (menu) : min=0 max=2 default=1 value=1\n" +
             good,
         "camera.txt:3: menu control 'Power Line Frequency' without entries; skipped",
         {1, 0, 0}},
        {"menu without entries at the end",
         controls + good + "   power_line_frequency 0x00980918 (menu) : min=0 max=2 default=1\n",
         "camera.txt:4: menu control 'Power Line Frequency' without entries; skipped",
         {1, 0, 0}},
        {"menu entry outside the range",
         controls + "   power_line_frequency 0x00980918 (menu) : min=0 max=1 default=1 value=0\n"
                    "\t0: Disabled\n\t2: 60 Hz\n",
         "camera.txt:5: menu entry 2 outside the control's range",
         {1, 0, 0}},
        {"menu entry after an integer control",
         controls + good + "\t0: Disabled\n",
         "camera.txt:4: menu entry without a menu control",
         {1, 0, 0}},
        {"line of unknown form among controls",
         controls + good + "     brightness = 128\n",
         "camera.txt:4: neither a control nor a menu entry",
         {1, 0, 0}},
        {"control of unknown type",
         controls + "   area 0x009a0926 (area) : value=640x480\n" + good,
         "camera.txt:3: control 'area' of unknown type 'area'",
         {1, 0, 0}},
        {"control without an id, not standard",
         controls + "   led1_mode (menu) : min=0 max=3 default=0 value=0\n\t0: Off\n" + good,
         "camera.txt:3: control 'led1_mode' printed without an id, not a standard one",
         {1, 0, 0}},
        {"value of unknown form",
         controls + "   brightness 0x00980900 (int) : min=0 max=lots step=1\n" + good,
         "camera.txt:3: control 'brightness' with values of unknown form",
         {1, 0, 0}},
        {"id of the enumeration flags",
         controls + "   brightness 0x80980900 (int) : min=0 max=1 step=1 default=0\n" + good,
         "camera.txt:3: control id 0x80980900 holds the enumeration flags",
         {1, 0, 0}},
        {"size of 0, its intervals dropped with it",
         formats + "\t\tSize: Discrete 0x480\n" + interval + size + interval,
         "camera.txt:4: frame size 'Discrete 0x480' out of range (1 to 16384)",
         {0, 1, 1}},
        {"size above the largest",
         formats + size + "\t\tSize: Discrete 20000x480\n" + interval,
         "camera.txt:5: frame size 'Discrete 20000x480' out of range (1 to 16384)",
         {0, 1, 0}},
        {"stepwise size upside down",
         formats + "\t\tSize: Stepwise 640x480 - 32x32 with step 2/2\n" + size,
         "camera.txt:4: frame size 'Stepwise 640x480 - 32x32 with step 2/2' upside down or "
         "without a step",
         {0, 1, 0}},
        {"interval outside a size",
         formats + interval + size + interval,
         "camera.txt:4: frame interval outside a frame size",
         {0, 1, 1}},
        {"interval of 0 s",
         formats + size + "\t\t\tInterval: Discrete 0.000s (0.000 fps)\n" + interval,
         "camera.txt:5: frame interval of 0",
         {0, 1, 1}},
        {"interval of more digits than a number holds",
         formats + size + "\t\t\tInterval: Discrete 15777777777777777777777.000s\n" + interval,
         "camera.txt:5: frame interval of unknown form",
         {0, 1, 1}},
        {"size of unknown form, its intervals dropped with it",
         formats + size + "\t\tSize: 640 by 480\n" + interval,
         "camera.txt:5: frame size of unknown form",
         {0, 1, 0}},
        {"line of unknown form among formats",
         formats + size + "\t\tsizes follow\n" + interval,
         "camera.txt:5: not part of a format list",
         {0, 1, 1}},
        {"line of unknown form among inputs",
         "ioctl: VIDIOC_ENUMINPUT\n\tInput : 0\n\tName : Camera 1\n\tthe input\n",
         "camera.txt:4: not part of an input list",
         {0, 0, 0}},
        {"line of unknown form in the driver's info",
         "Driver Info:\n\tDriver name : uvcvideo\n\tsomething else\n",
         "camera.txt:3: not a field of the driver's info",
         {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = Parse(c.text);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.notes, std::vector<std::string>{c.note});
        EXPECT_EQ(p.d.controls.size(), c.remain[0]);
        std::size_t sizes = 0, intervals = 0;
        for (const replay::PixelFormat& f : p.d.formats) {
            sizes += f.sizes.size();
            for (const replay::FrameSizeEntry& s : f.sizes) intervals += s.intervals.size();
        }
        EXPECT_EQ(sizes, c.remain[1]);
        EXPECT_EQ(intervals, c.remain[2]);
    }
}

// A menu control whose value was not printed (a mail program wrapped
// "default=... value=..." onto a line of its own) holds one of its entries:
// its default where that is one (as any control without a printed value),
// else its first, said in one line. A value
// that was printed stays as printed, an odd one too (the C922's vendor menu
// answers 0 outside its range): that is what the camera says.
TEST(CameraDescription, MenuValueWherePrinted)
{
    const std::string controls = "Camera Controls\n\n";
    const std::string entries = "\t1: Manual Mode\n\t3: Aperture Priority Mode\n";
    const struct {
        const char* name;
        std::string line;
        std::int64_t value;
        std::vector<std::string> notes;
    } cases[] = {
        {"neither printed",
         "   exposure_auto 0x009a0901 (menu) : min=0 max=3\n default=3 value=3\n",
         1,
         {"camera.txt:3: menu control 'Exposure, Auto' printed without its value; taken as 1",
          "camera.txt:4: neither a control nor a menu entry"}},
        {"the default printed, one of the entries",
         "   exposure_auto 0x009a0901 (menu) : min=0 max=3 default=3\n",
         3,
         {}},
        {"the value printed",
         "   exposure_auto 0x009a0901 (menu) : min=0 max=3 default=3 value=1\n",
         1,
         {}},
        {"an odd value printed",
         "   exposure_auto 0x009a0901 (menu) : min=0 max=3 default=3 value=0\n",
         0,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = Parse(controls + c.line + entries);
        ASSERT_TRUE(p.ok) << p.error;
        ASSERT_EQ(p.d.controls.size(), 1u);
        EXPECT_EQ(p.d.controls[0].value, c.value);
        EXPECT_EQ(p.notes, c.notes);
    }
}

// However long the text, the lists stay within what a driver's node may
// answer and the notes within what a reader reads.
TEST(CameraDescription, ListsAndNotesBounded)
{
    std::string text = "User Controls\n";
    text += "  big_menu 0x00a00001 (menu) : min=0 max=1000 default=0\n";
    for (int i = 0; i < 300; ++i) text += "\t" + std::to_string(i) + ": entry\n";
    for (int i = 0; i < 1100; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%08x", 0x00990000 + i);
        text += "  c" + std::to_string(i) + " " + id + " (int) : min=0 max=1 step=1 default=0\n";
    }
    text += "ioctl: VIDIOC_ENUM_FMT\n\tType: Video Capture\n";
    for (int f = 0; f < 70; ++f) {
        text += "\t[" + std::to_string(f) + "]: 'F" + std::to_string(100 + f) + "' (format)\n";
        for (int s = 0; s < (f == 0 ? 300 : 1); ++s) {
            text += "\t\tSize: Discrete " + std::to_string(s + 1) + "x1\n";
            for (int i = 0; i < (f == 0 && s == 0 ? 300 : 0); ++i)
                text += "\t\t\tInterval: Discrete 1.000s (1.000 fps)\n";
        }
    }
    text += "ioctl: VIDIOC_ENUMINPUT\n";
    for (int i = 0; i < 70; ++i) text += "\tInput : " + std::to_string(i) + "\n\tName : In\n";
    for (int i = 0; i < 200; ++i) text += "\tnot an input\n";

    const Parsed p = Parse(text);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.d.controls.size(), 1024u);
    EXPECT_EQ(p.d.controls[0].menu.size(), 256u);
    ASSERT_EQ(p.d.formats.size(), 64u);
    ASSERT_EQ(p.d.formats[0].sizes.size(), 256u);
    EXPECT_EQ(p.d.formats[0].sizes[0].intervals.size(), 256u);
    EXPECT_EQ(p.d.inputs.size(), 64u);
    ASSERT_EQ(p.notes.size(), 101u);
    EXPECT_EQ(p.notes[0], "camera.txt:259: more than 256 menu entries; the rest skipped");
    EXPECT_EQ(p.notes[1], "camera.txt:1326: more than 1024 controls; the rest skipped");
    EXPECT_EQ(p.notes[99],
              "camera.txt:" + std::to_string(std::count(text.begin(), text.end(), '\n') - 106) +
                  ": not part of an input list");
    EXPECT_EQ(p.notes.back(), "camera.txt: 106 more lines skipped");
}

}  // namespace
