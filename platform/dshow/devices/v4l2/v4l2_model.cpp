// The kernel's camera structures as the pages see them.
#include "dshow/devices/v4l2/v4l2_model.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <numeric>

#include "dshow/devices/control_rules.h"

// The named control ids are the kernel's, so that a camera's controls keep
// theirs.
static_assert(kControlBrightness == V4L2_CID_BRIGHTNESS);
static_assert(kControlContrast == V4L2_CID_CONTRAST);
static_assert(kControlSaturation == V4L2_CID_SATURATION);
static_assert(kControlWhiteBalanceAuto == V4L2_CID_AUTO_WHITE_BALANCE);
static_assert(kControlRedBalance == V4L2_CID_RED_BALANCE);
static_assert(kControlBlueBalance == V4L2_CID_BLUE_BALANCE);
static_assert(kControlWhiteBalanceTemperature == V4L2_CID_WHITE_BALANCE_TEMPERATURE);
static_assert(kControlFocusAbsolute == V4L2_CID_FOCUS_ABSOLUTE);
static_assert(kControlExposure == V4L2_CID_EXPOSURE);
static_assert(kControlGainAuto == V4L2_CID_AUTOGAIN);
static_assert(kControlGain == V4L2_CID_GAIN);
static_assert(kControlSharpness == V4L2_CID_SHARPNESS);
static_assert(kControlPowerLineFrequency == V4L2_CID_POWER_LINE_FREQUENCY);
static_assert(kControlHueAuto == V4L2_CID_HUE_AUTO);
static_assert(kControlBacklightCompensation == V4L2_CID_BACKLIGHT_COMPENSATION);
static_assert(kControlExposureAuto == V4L2_CID_EXPOSURE_AUTO);
static_assert(kControlExposureAbsolute == V4L2_CID_EXPOSURE_ABSOLUTE);
static_assert(kControlExposureAutoPriority == V4L2_CID_EXPOSURE_AUTO_PRIORITY);
static_assert(kControlPanReset == V4L2_CID_PAN_RESET);
static_assert(kControlFocusAuto == V4L2_CID_FOCUS_AUTO);
static_assert(kExposureManual == V4L2_EXPOSURE_MANUAL);
static_assert(kExposureAperturePriority == V4L2_EXPOSURE_APERTURE_PRIORITY);

namespace v4l2 {

namespace {

// The kernel's names are 32 bytes, terminated where shorter.
template <std::size_t N>
std::string Text(const __u8 (&bytes)[N])
{
    const char* s = reinterpret_cast<const char*>(bytes);
    return std::string(s, strnlen(s, N));
}
template <std::size_t N>
std::string Text(const char (&chars)[N])
{
    return std::string(chars, strnlen(chars, N));
}

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The sizes and rates offered between the ends of a range.
constexpr FrameSize kCommonSizes[] = {{160, 120},  {176, 144},  {320, 240},  {352, 288},
                                      {640, 360},  {640, 480},  {800, 600},  {1024, 768},
                                      {1280, 720}, {1280, 960}, {1920, 1080}};
constexpr std::uint32_t kCommonRates[] = {60, 50, 30, 25, 24, 20, 15, 10, 5, 1};

bool Faster(const Rate& a, const Rate& b)
{
    return std::uint64_t(a.numerator) * b.denominator > std::uint64_t(b.numerator) * a.denominator;
}

Rate Reduced(std::uint32_t numerator, std::uint32_t denominator)
{
    if (numerator == 0 || denominator == 0)
        return {0, 1};
    const std::uint32_t g = std::gcd(numerator, denominator);
    return {numerator / g, denominator / g};
}

// Whether whole frames per second `rate` is an interval the range has: 1 /
// rate lies between its ends and a whole number of steps from the shortest.
bool RangeHasRate(const v4l2_frmival_stepwise& range, std::uint32_t rate, bool continuous)
{
    const v4l2_fract& lo = range.min;
    const v4l2_fract& hi = range.max;
    if (lo.denominator == 0 || hi.denominator == 0)
        return false;
    // 1 / rate >= lo.numerator / lo.denominator, and <= hi's.
    if (std::uint64_t(rate) * lo.numerator > lo.denominator ||
        std::uint64_t(rate) * hi.numerator < hi.denominator)
        return false;
    if (continuous || range.step.numerator == 0 || range.step.denominator == 0)
        return true;
    // (1 / rate - a / b) / (c / d) = d (b - rate a) / (rate b c), a whole number.
    const std::uint64_t a = lo.numerator, b = lo.denominator;
    const std::uint64_t c = range.step.numerator, d = range.step.denominator;
    const std::uint64_t top = d * (b - rate * a), bottom = rate * b * c;
    return bottom != 0 && top % bottom == 0;
}

}  // namespace

bool ControlFromQuery(const v4l2_query_ext_ctrl& q, OrvexControlInfo* c)
{
    if ((q.flags & V4L2_CTRL_FLAG_DISABLED) || (q.flags & V4L2_CTRL_FLAG_HAS_PAYLOAD) ||
        q.nr_of_dims > 0)
        return false;
    switch (q.type) {
        case V4L2_CTRL_TYPE_INTEGER:
        case V4L2_CTRL_TYPE_INTEGER64:
            c->type = OrvexControl_Integer;
            break;
        case V4L2_CTRL_TYPE_BOOLEAN:
            c->type = OrvexControl_Boolean;
            break;
        case V4L2_CTRL_TYPE_MENU:
        case V4L2_CTRL_TYPE_INTEGER_MENU:
            c->type = OrvexControl_Menu;
            break;
        case V4L2_CTRL_TYPE_BUTTON:
            c->type = OrvexControl_Button;
            break;
        default:  // control classes, strings, bitmasks, compound types
            return false;
    }
    c->id = static_cast<long>(q.id);
    c->name = Text(q.name);
    c->minimum = static_cast<long>(q.minimum);
    c->maximum = static_cast<long>(q.maximum);
    c->step = q.step > 0 ? static_cast<long>(q.step) : 1;
    c->defaultValue = static_cast<long>(q.default_value);
    c->value = c->defaultValue;
    c->menu.clear();
    // A grabbed control (taken by streaming) cannot change now, as an
    // inactive one cannot; both come back when that ends.
    c->inactive = (q.flags & (V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_GRABBED)) != 0;
    c->readOnly = (q.flags & V4L2_CTRL_FLAG_READ_ONLY) != 0;
    if (c->type == OrvexControl_Button) {
        c->minimum = c->maximum = c->defaultValue = c->value = 0;
        c->readOnly = false;
    }
    return true;
}

v4l2_query_ext_ctrl ExtendedQuery(const v4l2_queryctrl& q)
{
    v4l2_query_ext_ctrl e{};
    e.id = q.id;
    e.type = q.type;
    std::memcpy(e.name, q.name, std::min(sizeof e.name, sizeof q.name));
    e.minimum = q.minimum;
    e.maximum = q.maximum;
    e.step = q.step > 0 ? static_cast<__u64>(q.step) : 0;
    e.default_value = q.default_value;
    e.flags = q.flags;
    e.elems = 1;
    return e;
}

bool HasMenu(const v4l2_query_ext_ctrl& q)
{
    return q.type == V4L2_CTRL_TYPE_MENU || q.type == V4L2_CTRL_TYPE_INTEGER_MENU;
}

bool Is64Bit(const v4l2_query_ext_ctrl& q)
{
    return q.type == V4L2_CTRL_TYPE_INTEGER64;
}

OrvexControlMenuItem MenuItemFromQuery(const v4l2_querymenu& item, bool integerMenu)
{
    OrvexControlMenuItem m;
    m.value = static_cast<long>(item.index);
    if (integerMenu) {
        const long long v = item.value;
        m.name = std::to_string(v);
    } else {
        m.name = Text(item.name);
    }
    return m;
}

Input InputFromQuery(const v4l2_input& input)
{
    Input in;
    in.name = Text(input.name);
    const std::string lower = Lower(in.name);
    if (input.type == V4L2_INPUT_TYPE_TUNER)
        in.type = "Tuner";
    else if (input.type == V4L2_INPUT_TYPE_TOUCH)
        in.type = "Touch";
    // Boards call their analogue sockets camera inputs; their names say which.
    else if (lower.find("s-video") != std::string::npos ||
             lower.find("svideo") != std::string::npos)
        in.type = "S-Video";
    else if (lower.find("composite") != std::string::npos)
        in.type = "Composite";
    else
        in.type = "Camera";
    return in;
}

std::string TypeOfPixelFormat(std::uint32_t f)
{
    switch (f) {
        case V4L2_PIX_FMT_YUYV:
            return "YUY2";
        case V4L2_PIX_FMT_MJPEG:
        case V4L2_PIX_FMT_JPEG:
            return "MJPG";
        case V4L2_PIX_FMT_BGR24:  // blue, green, red bytes
            return "RGB24";
        case V4L2_PIX_FMT_YUV420:
            return "I420";
        default:
            break;
    }
    std::string code;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((f >> (8 * i)) & 0xFF);
        code += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return code;
}

bool CapsOfPixelFormat(std::uint32_t f, std::string* media, std::string* format)
{
    struct Row {
        std::uint32_t pixelformat;
        const char* media;
        const char* format;
    };
    static constexpr Row kRows[] = {
        {V4L2_PIX_FMT_YUYV, "video/x-raw", "YUY2"},    {V4L2_PIX_FMT_UYVY, "video/x-raw", "UYVY"},
        {V4L2_PIX_FMT_YVYU, "video/x-raw", "YVYU"},    {V4L2_PIX_FMT_NV12, "video/x-raw", "NV12"},
        {V4L2_PIX_FMT_NV21, "video/x-raw", "NV21"},    {V4L2_PIX_FMT_YUV420, "video/x-raw", "I420"},
        {V4L2_PIX_FMT_YVU420, "video/x-raw", "YV12"},  {V4L2_PIX_FMT_RGB24, "video/x-raw", "RGB"},
        {V4L2_PIX_FMT_BGR24, "video/x-raw", "BGR"},    {V4L2_PIX_FMT_GREY, "video/x-raw", "GRAY8"},
        {V4L2_PIX_FMT_RGB565, "video/x-raw", "RGB16"}, {V4L2_PIX_FMT_MJPEG, "image/jpeg", ""},
        {V4L2_PIX_FMT_JPEG, "image/jpeg", ""},         {V4L2_PIX_FMT_H264, "video/x-h264", ""},
    };
    for (const Row& r : kRows)
        if (r.pixelformat == f) {
            *media = r.media;
            *format = r.format;
            return true;
        }
    return false;
}

std::vector<FrameSize> SizesFromEnumeration(const std::vector<v4l2_frmsizeenum>& entries)
{
    std::vector<FrameSize> sizes;
    auto add = [&](FrameSize s) {
        if (s.width > 0 && s.height > 0 && std::find(sizes.begin(), sizes.end(), s) == sizes.end())
            sizes.push_back(s);
    };
    for (const v4l2_frmsizeenum& e : entries) {
        if (e.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            add({static_cast<int>(e.discrete.width), static_cast<int>(e.discrete.height)});
            continue;
        }
        if (e.type != V4L2_FRMSIZE_TYPE_STEPWISE && e.type != V4L2_FRMSIZE_TYPE_CONTINUOUS)
            continue;
        const v4l2_frmsize_stepwise& r = e.stepwise;
        const std::uint32_t sw =
            e.type == V4L2_FRMSIZE_TYPE_CONTINUOUS || r.step_width == 0 ? 1 : r.step_width;
        const std::uint32_t sh =
            e.type == V4L2_FRMSIZE_TYPE_CONTINUOUS || r.step_height == 0 ? 1 : r.step_height;
        std::vector<FrameSize> range{
            {static_cast<int>(r.min_width), static_cast<int>(r.min_height)}};
        for (FrameSize s : kCommonSizes) {
            const auto w = static_cast<std::uint32_t>(s.width);
            const auto h = static_cast<std::uint32_t>(s.height);
            if (w >= r.min_width && w <= r.max_width && h >= r.min_height && h <= r.max_height &&
                (w - r.min_width) % sw == 0 && (h - r.min_height) % sh == 0)
                range.push_back(s);
        }
        range.push_back({static_cast<int>(r.max_width), static_cast<int>(r.max_height)});
        for (FrameSize s : range) add(s);
    }
    return sizes;
}

std::vector<Rate> RatesFromEnumeration(const std::vector<v4l2_frmivalenum>& entries)
{
    std::vector<Rate> rates;
    auto add = [&](Rate r) {
        if (r.numerator > 0 && std::find(rates.begin(), rates.end(), r) == rates.end())
            rates.push_back(r);
    };
    for (const v4l2_frmivalenum& e : entries) {
        if (e.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            add(Reduced(e.discrete.denominator, e.discrete.numerator));
            continue;
        }
        if (e.type != V4L2_FRMIVAL_TYPE_STEPWISE && e.type != V4L2_FRMIVAL_TYPE_CONTINUOUS)
            continue;
        const v4l2_frmival_stepwise& r = e.stepwise;
        add(Reduced(r.min.denominator, r.min.numerator));
        for (std::uint32_t rate : kCommonRates)
            if (RangeHasRate(r, rate, e.type == V4L2_FRMIVAL_TYPE_CONTINUOUS))
                add({rate, 1});
        add(Reduced(r.max.denominator, r.max.numerator));
    }
    std::stable_sort(rates.begin(), rates.end(), Faster);
    return rates;
}

HRESULT ResultOfErrno(int error)
{
    switch (error) {
        case EBUSY:
            return HRESULT_FROM_WIN32(ERROR_BUSY);
        case ERANGE:
        case EINVAL:
            return E_INVALIDARG;
        case EACCES:
        case EPERM:
            return E_ACCESSDENIED;
        case ENODEV:
        case ENOENT:
        case ENXIO:
            return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
        case ENOTTY:
            return E_NOTIMPL;
        default:
            return E_FAIL;
    }
}

}  // namespace v4l2
