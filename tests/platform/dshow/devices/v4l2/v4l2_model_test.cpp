// The kernel's camera structures as the pages see them, from tables of
// structure values (no camera needed), the errors of the node's calls, and
// the calls themselves on nodes that are not cameras.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dshow/devices/control_rules.h"
#include "dshow/devices/v4l2/camera_backend.h"
#include "dshow/devices/v4l2/v4l2_model.h"
#include "dshow/devices/v4l2/v4l2_node.h"

namespace {

// Builds a scalar control query with one element. elem_size is 8 only for 64-bit integers and 4
// for every other type. Fields not set here stay zero, so nr_of_dims is 0 unless a case sets it.
v4l2_query_ext_ctrl Query(__u32 id, __u32 type, const char* name, __s64 min, __s64 max, __u64 step,
                          __s64 def, __u32 flags = 0)
{
    v4l2_query_ext_ctrl q{};
    q.id = id;
    q.type = type;
    // strncpy zero-fills the rest of the field after a short name. A name of the field's full size
    // would leave no terminator, so the full-name case below fills the field with memset instead.
    std::strncpy(q.name, name, sizeof q.name);
    q.minimum = min;
    q.maximum = max;
    q.step = step;
    q.default_value = def;
    q.flags = flags;
    q.elems = 1;
    q.elem_size = type == V4L2_CTRL_TYPE_INTEGER64 ? 8 : 4;
    return q;
}

// Only the type is set and every other field is zero, which is all the HasMenu checks need.
v4l2_queryctrl OldQuery(__u32 type)
{
    v4l2_queryctrl q{};
    q.type = type;
    return q;
}

TEST(V4l2Model, ControlsOfEachTypeAndFlag)
{
    // A control that is not shown has nothing more to compare.
    struct Case {
        const char* what;
        v4l2_query_ext_ctrl query;
        bool shown;
        // Cases that are not shown leave these defaults, and the loop never reads them.
        OrvexControlType type = OrvexControl_Integer;
        long min = 0, max = 0, step = 0, def = 0;
        bool inactive = false, readOnly = false;
    };
    // 2^40 is 1099511627776, past 32 bits. It checks that the 64-bit range of an INTEGER64 control
    // reaches min and max whole, which needs a 64-bit long.
    const long big = 1L << 40;
    const Case cases[] = {
        {"integer", Query(V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 1, 0),
         true, OrvexControl_Integer, -64, 64, 1, 0, false, false},
        {"integer without a step",
         Query(V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, "Gain", 0, 100, 0, 32), true,
         OrvexControl_Integer, 0, 100, 1, 32, false, false},
        {"64-bit integer",
         Query(V4L2_CID_PIXEL_RATE, V4L2_CTRL_TYPE_INTEGER64, "Pixel Rate", 1, big, 1, 2), true,
         OrvexControl_Integer, 1, big, 1, 2, false, false},
        {"boolean",
         Query(V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0,
               1, 1, 1),
         true, OrvexControl_Boolean, 0, 1, 1, 1, false, false},
        {"menu",
         Query(V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2, 1,
               2),
         true, OrvexControl_Menu, 0, 2, 1, 2, false, false},
        {"integer menu",
         Query(V4L2_CID_LINK_FREQ, V4L2_CTRL_TYPE_INTEGER_MENU, "Link Frequency", 0, 3, 1, 1), true,
         OrvexControl_Menu, 0, 3, 1, 1, false, false},
        {"button",
         Query(V4L2_CID_PAN_RESET, V4L2_CTRL_TYPE_BUTTON, "Pan, Reset", 0, 0, 0, 0,
               V4L2_CTRL_FLAG_WRITE_ONLY | V4L2_CTRL_FLAG_EXECUTE_ON_WRITE),
         true, OrvexControl_Button, 0, 0, 1, 0, false, false},
        {"inactive",
         Query(V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Exposure Time, Absolute", 3,
               2047, 1, 250, V4L2_CTRL_FLAG_INACTIVE),
         true, OrvexControl_Integer, 3, 2047, 1, 250, true, false},
        {"grabbed (taken while streaming)",
         Query(V4L2_CID_HFLIP, V4L2_CTRL_TYPE_BOOLEAN, "Horizontal Flip", 0, 1, 1, 0,
               V4L2_CTRL_FLAG_GRABBED),
         true, OrvexControl_Boolean, 0, 1, 1, 0, true, false},
        {"read-only",
         Query(V4L2_CID_EXPOSURE, V4L2_CTRL_TYPE_INTEGER, "Exposure", 0, 1000, 1, 100,
               V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_VOLATILE),
         true, OrvexControl_Integer, 0, 1000, 1, 100, false, true},
        {"write-only integer (relative move)",
         Query(V4L2_CID_PAN_RELATIVE, V4L2_CTRL_TYPE_INTEGER, "Pan, Relative", -4480, 4480, 64, 0,
               V4L2_CTRL_FLAG_WRITE_ONLY),
         true, OrvexControl_Integer, -4480, 4480, 64, 0, false, false},
        {"disabled",
         Query(V4L2_CID_HUE, V4L2_CTRL_TYPE_INTEGER, "Hue", -180, 180, 1, 0,
               V4L2_CTRL_FLAG_DISABLED),
         false},
        {"control class",
         Query(V4L2_CID_CAMERA_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "Camera Controls", 0, 0, 0, 0,
               V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY),
         false},
        {"string", Query(0x00981000, V4L2_CTRL_TYPE_STRING, "Name", 0, 32, 1, 0), false},
        {"bitmask", Query(0x00981001, V4L2_CTRL_TYPE_BITMASK, "Mask", 0, 255, 0, 0), false},
        {"compound",
         Query(0x00981002, V4L2_CTRL_TYPE_AREA, "Area", 0, 0, 0, 0, V4L2_CTRL_FLAG_HAS_PAYLOAD),
         false},
    };
    // Besides the plain copies, the table expects these rules. A zero step becomes 1 (the
    // step-less integer and the button). GRABBED counts as inactive, just like INACTIVE. READ_ONLY
    // sets readOnly, while WRITE_ONLY alone does not. DISABLED controls, control classes, strings,
    // bitmasks and payload types are not shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrvexControlInfo info;
        // ASSERT, so a wrong shown/hidden answer does not go on to compare an info that was never
        // filled.
        ASSERT_EQ(v4l2::ControlFromQuery(c.query, &info), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(info.id, static_cast<long>(c.query.id));
        EXPECT_EQ(info.name, c.query.name);
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.minimum, c.min);
        EXPECT_EQ(info.maximum, c.max);
        EXPECT_EQ(info.step, c.step);
        EXPECT_EQ(info.defaultValue, c.def);
        EXPECT_EQ(info.value, c.def);  // until the device's is read
        EXPECT_EQ(info.inactive, c.inactive);
        EXPECT_EQ(info.readOnly, c.readOnly);
    }

    // An array of integers is not one value.
    v4l2_query_ext_ctrl array = Query(0x00981003, V4L2_CTRL_TYPE_INTEGER, "Table", 0, 9, 1, 0);
    // One dimension of 16 makes this an array of 16 integers. It must be refused even though its
    // type is INTEGER and elems is still 1.
    array.nr_of_dims = 1;
    array.dims[0] = 16;
    OrvexControlInfo info;
    EXPECT_FALSE(v4l2::ControlFromQuery(array, &info));

    // A name that fills its 32 bytes has no terminator.
    v4l2_query_ext_ctrl full = Query(V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "", 0, 10, 1, 5);
    // All 32 bytes become 'x' with no NUL. The expected name is exactly 32 characters, so
    // ControlFromQuery must bound its copy by the field's size.
    std::memset(full.name, 'x', sizeof full.name);
    ASSERT_TRUE(v4l2::ControlFromQuery(full, &info));
    EXPECT_EQ(info.name, std::string(32, 'x'));
}

TEST(V4l2Model, OlderQueryCarriesEverythingTheExtendedOneHas)
{
    v4l2_queryctrl old{};
    old.id = V4L2_CID_SATURATION;
    old.type = V4L2_CTRL_TYPE_INTEGER;
    // The name field is an array of __u8, hence the cast for strcpy.
    std::strcpy(reinterpret_cast<char*>(old.name), "Saturation");
    old.minimum = 0;
    old.maximum = 200;
    old.step = 5;
    old.default_value = 100;
    old.flags = V4L2_CTRL_FLAG_INACTIVE;
    OrvexControlInfo info;
    // Every field of the older structure, including the INACTIVE flag, must come through
    // ExtendedQuery and ControlFromQuery. The id must equal kControlSaturation, so that constant
    // and V4L2_CID_SATURATION agree here.
    ASSERT_TRUE(v4l2::ControlFromQuery(v4l2::ExtendedQuery(old), &info));
    EXPECT_EQ(info.id, kControlSaturation);
    EXPECT_EQ(info.name, "Saturation");
    EXPECT_EQ(info.maximum, 200);
    EXPECT_EQ(info.step, 5);
    EXPECT_EQ(info.defaultValue, 100);
    EXPECT_TRUE(info.inactive);
    // HasMenu is decided by the type alone, kept across the conversion: MENU gives true, BOOLEAN
    // gives false.
    EXPECT_TRUE(v4l2::HasMenu(v4l2::ExtendedQuery(OldQuery(V4L2_CTRL_TYPE_MENU))));
    EXPECT_FALSE(v4l2::HasMenu(v4l2::ExtendedQuery(OldQuery(V4L2_CTRL_TYPE_BOOLEAN))));
}

TEST(V4l2Model, MenuItemsNamedAndNumbered)
{
    v4l2_querymenu named{};
    named.id = V4L2_CID_POWER_LINE_FREQUENCY;
    named.index = 1;
    std::strcpy(reinterpret_cast<char*>(named.name), "50 Hz");
    // false selects a named menu. The item's value is the index (1), and the name is copied from
    // the query.
    OrvexControlMenuItem item = v4l2::MenuItemFromQuery(named, false);
    EXPECT_EQ(item.value, 1);  // the control's value is the index
    EXPECT_EQ(item.name, "50 Hz");

    // For an integer menu (true), the name is the decimal text of the 64-bit value, including
    // negative values and zero. The item's value stays the index, 2.
    for (long long number : {456000000LL, -3LL, 0LL}) {
        v4l2_querymenu numbered{};
        numbered.id = V4L2_CID_LINK_FREQ;
        numbered.index = 2;
        numbered.value = number;
        item = v4l2::MenuItemFromQuery(numbered, true);
        EXPECT_EQ(item.value, 2);
        EXPECT_EQ(item.name, std::to_string(number));
    }
}

// For camera inputs, the type label comes from the name. "Composite1" gives "Composite", both
// "S-Video" and "SVideo 2" give "S-Video", and other names give "Camera". Tuner and touch inputs
// are labelled by type only.
TEST(V4l2Model, InputsWithTheirTypes)
{
    struct Case {
        __u32 type;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {V4L2_INPUT_TYPE_CAMERA, "Camera 1", "Camera"},
        {V4L2_INPUT_TYPE_CAMERA, "Composite1", "Composite"},
        {V4L2_INPUT_TYPE_CAMERA, "S-Video", "S-Video"},
        {V4L2_INPUT_TYPE_CAMERA, "SVideo 2", "S-Video"},
        {V4L2_INPUT_TYPE_TUNER, "Television", "Tuner"},
        {V4L2_INPUT_TYPE_TOUCH, "Touch", "Touch"},
    };
    for (const Case& c : cases) {
        v4l2_input in{};
        in.type = c.type;
        std::strcpy(reinterpret_cast<char*>(in.name), c.name);
        const v4l2::Input input = v4l2::InputFromQuery(in);
        // The input's name is kept exactly as the device gave it.
        EXPECT_EQ(input.name, c.name);
        EXPECT_EQ(input.type, c.expected) << c.name;
    }
}

TEST(V4l2Model, PixelFormatsAsTypesAndCaps)
{
    struct Case {
        std::uint32_t pixelformat;
        const char* type;
        bool deliverable;
        const char* media;
        const char* format;
    };
    // JPEG and MJPEG share the type "MJPG" and image/jpeg caps with no format field. BGR24 is
    // typed "RGB24" but its caps format is BGR, and GREY becomes GRAY8. SBGGR8 still gets a type
    // string, but CapsOfPixelFormat refuses it.
    const Case cases[] = {
        {V4L2_PIX_FMT_YUYV, "YUY2", true, "video/x-raw", "YUY2"},
        {V4L2_PIX_FMT_MJPEG, "MJPG", true, "image/jpeg", ""},
        {V4L2_PIX_FMT_JPEG, "MJPG", true, "image/jpeg", ""},
        {V4L2_PIX_FMT_BGR24, "RGB24", true, "video/x-raw", "BGR"},
        {V4L2_PIX_FMT_YUV420, "I420", true, "video/x-raw", "I420"},
        {V4L2_PIX_FMT_NV12, "NV12", true, "video/x-raw", "NV12"},
        {V4L2_PIX_FMT_GREY, "GREY", true, "video/x-raw", "GRAY8"},
        {V4L2_PIX_FMT_H264, "H264", true, "video/x-h264", ""},
        {V4L2_PIX_FMT_SBGGR8, "BA81", false, "", ""},  // raw sensor data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(v4l2::TypeOfPixelFormat(c.pixelformat), c.type);
        std::string media, format;
        // media and format are compared only for deliverable formats; a refused format's outputs
        // are not examined.
        ASSERT_EQ(v4l2::CapsOfPixelFormat(c.pixelformat, &media, &format), c.deliverable);
        if (c.deliverable) {
            EXPECT_EQ(media, c.media);
            EXPECT_EQ(format, c.format);
        }
    }
}

v4l2_frmsizeenum DiscreteSize(__u32 w, __u32 h)
{
    v4l2_frmsizeenum e{};
    e.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    e.discrete = {w, h};
    return e;
}

// The stepwise fields take the arguments in their declared order: min, max and step of the width,
// then the same three for the height.
v4l2_frmsizeenum SizeRange(__u32 type, __u32 minW, __u32 maxW, __u32 stepW, __u32 minH, __u32 maxH,
                           __u32 stepH)
{
    v4l2_frmsizeenum e{};
    e.type = type;
    e.stepwise = {minW, maxW, stepW, minH, maxH, stepH};
    return e;
}

TEST(V4l2Model, FrameSizesDiscreteAndRanges)
{
    using Sizes = std::vector<FrameSize>;
    struct Case {
        const char* what;
        std::vector<v4l2_frmsizeenum> entries;
        Sizes expected;
    };
    // Stepwise 16..640 by 16 keeps 176x144 (11 and 9 steps), but drops 160x120 and 640x360 because
    // 120 and 360 are not multiples of 16 past 16. Continuous ranges keep every listed common size
    // inside 100..700 x 100..500. Results run ascending by width, then height, with the range ends
    // included.
    const Case cases[] = {
        {"discrete, in the device's order, each once",
         {DiscreteSize(640, 480), DiscreteSize(160, 120), DiscreteSize(640, 480),
          DiscreteSize(1280, 720)},
         {{640, 480}, {160, 120}, {1280, 720}}},
        {"stepwise: the ends and the common sizes the steps reach",
         {SizeRange(V4L2_FRMSIZE_TYPE_STEPWISE, 16, 640, 16, 16, 480, 16)},
         {{16, 16}, {176, 144}, {320, 240}, {352, 288}, {640, 480}}},
        {"continuous: every common size between the ends",
         {SizeRange(V4L2_FRMSIZE_TYPE_CONTINUOUS, 100, 700, 1, 100, 500, 1)},
         {{100, 100},
          {160, 120},
          {176, 144},
          {320, 240},
          {352, 288},
          {640, 360},
          {640, 480},
          {700, 500}}},
        {"a zero step counts as one",
         {SizeRange(V4L2_FRMSIZE_TYPE_STEPWISE, 300, 360, 0, 230, 300, 0)},
         {{300, 230}, {320, 240}, {352, 288}, {360, 300}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(v4l2::SizesFromEnumeration(c.entries), c.expected);
    }
}

// The numerator and denominator are a frame interval, seconds per frame, not a rate.
v4l2_frmivalenum DiscreteInterval(__u32 num, __u32 den)
{
    v4l2_frmivalenum e{};
    e.type = V4L2_FRMIVAL_TYPE_DISCRETE;
    e.discrete = {num, den};
    return e;
}

v4l2_frmivalenum IntervalRange(__u32 type, v4l2_fract min, v4l2_fract max, v4l2_fract step)
{
    v4l2_frmivalenum e{};
    e.type = type;
    e.stepwise = {min, max, step};
    return e;
}

TEST(V4l2Model, FrameRatesDiscreteAndRanges)
{
    using Rates = std::vector<v4l2::Rate>;
    struct Case {
        const char* what;
        std::vector<v4l2_frmivalenum> entries;
        Rates expected;
    };
    // The discrete case shows the conversion. 2/15 s becomes 15/2 fps, and 2/60 reduces to 30/1,
    // which duplicates 1/30 and is dropped. 0/30 is dropped as no rate. In the stepwise case, 1/30
    // through 1/5 are whole numbers of 1/60 steps from 1/60 (2, 3, 4, 6 and 12 steps), while 1/25
    // and 1/24 are not.
    const Case cases[] = {
        {"discrete: inverted, reduced, fastest first, each once",
         {DiscreteInterval(2, 15), DiscreteInterval(1, 30), DiscreteInterval(2, 60),
          DiscreteInterval(1001, 30000), DiscreteInterval(0, 30)},
         {{30, 1}, {30000, 1001}, {15, 2}}},
        {"stepwise: the ends and the common rates a whole number of steps away",
         {IntervalRange(V4L2_FRMIVAL_TYPE_STEPWISE, {1, 60}, {1, 5}, {1, 60})},
         {{60, 1}, {30, 1}, {20, 1}, {15, 1}, {10, 1}, {5, 1}}},
        {"continuous: every common rate between the ends",
         {IntervalRange(V4L2_FRMIVAL_TYPE_CONTINUOUS, {1, 30}, {2, 1}, {1, 1})},
         {{30, 1}, {25, 1}, {24, 1}, {20, 1}, {15, 1}, {10, 1}, {5, 1}, {1, 1}, {1, 2}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rates rates = v4l2::RatesFromEnumeration(c.entries);
        // ASSERT, so the index loop below never reads past either vector.
        ASSERT_EQ(rates.size(), c.expected.size());
        for (std::size_t i = 0; i < rates.size(); ++i) {
            EXPECT_EQ(rates[i].numerator, c.expected[i].numerator) << i;
            EXPECT_EQ(rates[i].denominator, c.expected[i].denominator) << i;
        }
    }
}

TEST(V4l2Model, ErrorsAsResults)
{
    struct Case {
        int error;
        HRESULT expected;
    };
    const HRESULT gone = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    const Case cases[] = {
        {EBUSY, HRESULT_FROM_WIN32(ERROR_BUSY)},
        {ERANGE, E_INVALIDARG},
        {EINVAL, E_INVALIDARG},
        {EACCES, E_ACCESSDENIED},
        {EPERM, E_ACCESSDENIED},
        {ENODEV, gone},
        {ENOENT, gone},
        {ENXIO, gone},
        {ENOTTY, E_NOTIMPL},
        {EIO, E_FAIL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v4l2::ResultOfErrno(c.error), c.expected) << std::strerror(c.error);
        // DeviceGone must hold exactly for the three errnos mapped to not-connected (ENODEV,
        // ENOENT and ENXIO) and for no other result.
        EXPECT_EQ(DeviceGone(v4l2::ResultOfErrno(c.error)), c.expected == gone);
    }
}

// A listed format as the source element is asked for it and as the format
// page shows it.
TEST(CameraFormat, CapsFrameTimesAndRates)
{
    // gst_caps_from_string below needs GStreamer initialised.
    gst_init(nullptr, nullptr);
    struct Case {
        CameraFormat format;
        const char* caps;
        long long frameTime;
        int fps;
    };
    // The frame times are 10^7 divided by the rate, truncated: 30/1 gives 333333, 30000/1001 gives
    // 333666.67 and so 333666, and 15/2 gives 1333333. Fps rounds 29.97 to 30 and 7.5 to 8. A
    // zero-numerator rate leaves framerate out of the caps, gives frame time 0, and Fps gives 30.
    const Case cases[] = {
        {{"YUY2", {640, 480}, {30, 1}, "video/x-raw", "YUY2"},
         "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1",
         333333,
         30},
        {{"NV12", {1280, 720}, {30000, 1001}, "video/x-raw", "NV12"},
         "video/x-raw,format=NV12,width=1280,height=720,framerate=30000/1001",
         333666,
         30},
        {{"MJPG", {1920, 1080}, {15, 2}, "image/jpeg", ""},
         "image/jpeg,width=1920,height=1080,framerate=15/2",
         1333333,
         8},
        {{"MJPG", {320, 240}, {0, 1}, "image/jpeg", ""}, "image/jpeg,width=320,height=240", 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        EXPECT_EQ(c.format.Caps(), c.caps);
        // The caps text must both parse and be fixed, so that the source can be asked for exactly
        // this one format.
        GstCaps* caps = gst_caps_from_string(c.format.Caps().c_str());
        ASSERT_NE(caps, nullptr);
        EXPECT_TRUE(gst_caps_is_fixed(caps));
        gst_caps_unref(caps);
        const DeviceFormat shown = c.format.AsFormat();
        EXPECT_EQ(shown.FrameTime(), c.frameTime);
        EXPECT_EQ(shown.type, c.format.type);
        EXPECT_EQ(shown.size, c.format.size);
        EXPECT_EQ(shown.Fps(), c.fps);
    }
}

// The calls on nodes that are no cameras: one that is gone (as after the
// camera was pulled out) and one that knows none of the calls.
TEST(V4l2Node, GoneAndForeignNodesFailWithoutHarm)
{
    const HRESULT gone = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    struct Case {
        const char* path;
        HRESULT expected;
    };
    for (const Case& c :
         {Case{"/dev/orvex-no-such-video-node", gone}, Case{"/dev/null", E_NOTIMPL}}) {
        SCOPED_TRACE(c.path);
        // A missing node maps to not-connected, as ENOENT/ENODEV do in the errors table. /dev/null
        // answers with E_NOTIMPL, matching the table's ENOTTY row.
        const v4l2::Node node(c.path);
        // The vector starts with one entry, so the emptiness check proves that a failed Controls
        // clears what it was given.
        std::vector<OrvexControlInfo> controls{OrvexControlInfo{}};
        EXPECT_EQ(node.Controls(&controls), c.expected);
        EXPECT_TRUE(controls.empty());
        EXPECT_EQ(node.SetControl(kControlBrightness, 1), c.expected);
        std::vector<v4l2::Input> inputs;
        EXPECT_EQ(node.Inputs(&inputs), c.expected);
        long input = -1;
        EXPECT_EQ(node.CurrentInput(&input), c.expected);
        EXPECT_EQ(node.SetInput(1), c.expected);
        std::vector<v4l2::Format> formats;
        EXPECT_EQ(node.Formats(&formats), c.expected);
        EXPECT_TRUE(formats.empty());
    }
    // Ids and inputs no device has are refused before any call.
    const v4l2::Node node("/dev/null");
    // /dev/null would give E_NOTIMPL for any call it receives. E_INVALIDARG therefore shows that
    // negative ids and inputs are checked before the node is touched.
    EXPECT_EQ(node.SetControl(-1, 0), E_INVALIDARG);
    EXPECT_EQ(node.SetInput(-1), E_INVALIDARG);
}

}  // namespace
