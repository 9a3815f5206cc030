// Reading back what v4l2-ctl printed for a real camera. The text is read
// line by line; each line is first freed of what the paste added (a mail's
// "> ", a Markdown fence or inline code, indentation) and then read in the
// section v4l2-ctl opened last. Sections this reader does not need
// (formats in use, crop, streaming parameters, entity info) are passed over
// whole; a line of unknown form inside a section it does read is noted.
#include "dshow/devices/replay/camera_description.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>
#include <set>
#include <utility>

#include "com/utf8.h"

namespace replay {

namespace {

// The bounds of what a description may list, as a driver's node is bounded
// when it is asked for the same lists.
constexpr std::size_t kMaxControls = 1024;
constexpr std::size_t kMaxMenuEntries = 256;
constexpr std::size_t kMaxFormats = 64;
constexpr std::size_t kMaxSizes = 256;
constexpr std::size_t kMaxIntervals = 256;
constexpr std::size_t kMaxInputs = 64;
// Past this many notes a broken text says nothing more of use.
constexpr std::size_t kMaxNotes = 100;

// ---- Text ----------------------------------------------------------------

bool Space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && Space(s.front())) s.remove_prefix(1);
    while (!s.empty() && Space(s.back())) s.remove_suffix(1);
    return s;
}

// A whole decimal number, signed, or a hexadecimal one ("0x...").
bool ParseInt(std::string_view s, std::int64_t* out)
{
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        std::uint64_t u = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), u, 16);
        if (ec != std::errc() || end != s.data() + s.size())
            return false;
        *out = static_cast<std::int64_t>(u);
        return true;
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool ParseU32(std::string_view s, std::uint32_t* out)
{
    std::int64_t v = 0;
    if (!ParseInt(s, &v) || v < 0 || v > 0xFFFFFFFFll)
        return false;
    *out = static_cast<std::uint32_t>(v);
    return true;
}

// "Key  : value" split at the first colon, both trimmed.
bool SplitField(std::string_view t, std::string_view* key, std::string_view* value)
{
    const std::size_t colon = t.find(':');
    if (colon == std::string_view::npos)
        return false;
    *key = Trim(t.substr(0, colon));
    *value = Trim(t.substr(colon + 1));
    return true;
}

// Copies text into a fixed field of the kernel's structures, NUL-terminated
// and cut at a character's start, as a driver's own names are.
void CopyText(char* field, std::size_t size, std::string_view s)
{
    std::size_t n = std::min(s.size(), size - 1);
    if (n < s.size())
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    std::memset(field, 0, size);
    std::memcpy(field, s.data(), n);
}

// Reads one line's tokens in turn; space between them is skipped.
class Scanner {
public:
    explicit Scanner(std::string_view s) : m_s(s) {}

    bool Done()
    {
        SkipSpace();
        return m_s.empty();
    }
    bool Take(std::string_view word)
    {
        SkipSpace();
        if (!m_s.starts_with(word))
            return false;
        m_s.remove_prefix(word.size());
        return true;
    }
    bool Number(std::uint32_t* v)
    {
        SkipSpace();
        const auto [end, ec] = std::from_chars(m_s.data(), m_s.data() + m_s.size(), *v);
        if (ec != std::errc())
            return false;
        m_s.remove_prefix(static_cast<std::size_t>(end - m_s.data()));
        return true;
    }
    // "12.345": the digits as one integer and the power of ten they are
    // over. At most 9 digits before the point and 6 after, so that the
    // fractions below are found without overflow.
    bool Decimal(std::int64_t* digits, std::int64_t* scale)
    {
        SkipSpace();
        std::size_t i = 0, whole = 0, fraction = 0;
        std::int64_t v = 0, s = 1;
        for (; i < m_s.size() && m_s[i] >= '0' && m_s[i] <= '9'; ++i, ++whole) {
            if (whole == 9)  // a tenth digit: refused before it overflows
                return false;
            v = v * 10 + (m_s[i] - '0');
        }
        if (whole == 0)
            return false;
        if (i < m_s.size() && m_s[i] == '.')
            for (++i; i < m_s.size() && m_s[i] >= '0' && m_s[i] <= '9'; ++i, ++fraction) {
                if (fraction == 6)
                    return false;
                v = v * 10 + (m_s[i] - '0');
                s *= 10;
            }
        m_s.remove_prefix(i);
        *digits = v;
        *scale = s;
        return true;
    }
    std::string_view Rest()
    {
        SkipSpace();
        return m_s;
    }

private:
    void SkipSpace()
    {
        while (!m_s.empty() && Space(m_s.front())) m_s.remove_prefix(1);
    }
    std::string_view m_s;
};

// ---- Fractions -------------------------------------------------------------

// v4l2-ctl prints an interval both as seconds and as frames per second, each
// to three decimals. The rate says more of the fraction the driver gave: the
// numerator is the smallest that gives a rate which prints the same, except
// that the 1001 of the television rates (29.970: 1001/30000) comes before
// the numerators past 16 that would fit as well (100/2997).
std::uint32_t FpsNumerator(int candidate)
{
    if (candidate < 16)
        return static_cast<std::uint32_t>(candidate + 1);
    return candidate == 16 ? 1001u : static_cast<std::uint32_t>(candidate);
}

bool IntervalFromFps(std::int64_t fps, std::int64_t scale, v4l2_fract* interval)
{
    if (fps <= 0)
        return false;
    for (int candidate = 0; candidate <= 1000; ++candidate) {
        const std::int64_t n = FpsNumerator(candidate);
        const std::int64_t d = (2 * fps * n + scale) / (2 * scale);
        if (d <= 0 || d > 0xFFFFFFFFll)
            continue;
        // |d/n - fps/scale| <= half a unit of the last printed digit.
        if (2 * std::abs(d * scale - fps * n) <= n) {
            *interval = {static_cast<__u32>(n), static_cast<__u32>(d)};
            return true;
        }
    }
    return false;
}

// The fraction of smallest denominator that prints as the seconds given.
bool IntervalFromSeconds(std::int64_t seconds, std::int64_t scale, v4l2_fract* interval)
{
    if (seconds <= 0)
        return false;
    for (std::int64_t d = 1; d <= 1000; ++d) {
        const std::int64_t n = (2 * seconds * d + scale) / (2 * scale);
        if (n > 0 && n <= 0xFFFFFFFFll && 2 * std::abs(n * scale - seconds * d) <= d) {
            *interval = {static_cast<__u32>(n), static_cast<__u32>(d)};
            return true;
        }
    }
    const std::int64_t g = std::gcd(seconds, scale);
    if (seconds / g > 0xFFFFFFFFll)
        return false;
    *interval = {static_cast<__u32>(seconds / g), static_cast<__u32>(scale / g)};
    return true;
}

bool Shorter(const v4l2_fract& a, const v4l2_fract& b)
{
    return std::uint64_t{a.numerator} * b.denominator < std::uint64_t{b.numerator} * a.denominator;
}

// ---- Controls' names ---------------------------------------------------------

struct StandardControl {
    std::string_view printed;
    std::uint32_t id;
    std::string_view name;  // as the kernel that printed this name gave it
};

// The standard controls by the name v4l2-ctl derives from the driver's (its
// words in lower case, joined by '_'). Where the kernels' names differ, both
// printed forms are listed: the UVC driver gave its own names until it took
// the common ones.
constexpr StandardControl kStandardControls[] = {
    {"brightness", V4L2_CID_BRIGHTNESS, "Brightness"},
    {"contrast", V4L2_CID_CONTRAST, "Contrast"},
    {"saturation", V4L2_CID_SATURATION, "Saturation"},
    {"hue", V4L2_CID_HUE, "Hue"},
    {"volume", V4L2_CID_AUDIO_VOLUME, "Volume"},
    {"balance", V4L2_CID_AUDIO_BALANCE, "Balance"},
    {"bass", V4L2_CID_AUDIO_BASS, "Bass"},
    {"treble", V4L2_CID_AUDIO_TREBLE, "Treble"},
    {"mute", V4L2_CID_AUDIO_MUTE, "Mute"},
    {"loudness", V4L2_CID_AUDIO_LOUDNESS, "Loudness"},
    {"white_balance_automatic", V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic"},
    {"white_balance_temperature_auto", V4L2_CID_AUTO_WHITE_BALANCE,
     "White Balance Temperature, Auto"},
    {"do_white_balance", V4L2_CID_DO_WHITE_BALANCE, "Do White Balance"},
    {"red_balance", V4L2_CID_RED_BALANCE, "Red Balance"},
    {"blue_balance", V4L2_CID_BLUE_BALANCE, "Blue Balance"},
    {"gamma", V4L2_CID_GAMMA, "Gamma"},
    {"exposure", V4L2_CID_EXPOSURE, "Exposure"},
    {"gain_automatic", V4L2_CID_AUTOGAIN, "Gain, Automatic"},
    {"gain", V4L2_CID_GAIN, "Gain"},
    {"horizontal_flip", V4L2_CID_HFLIP, "Horizontal Flip"},
    {"vertical_flip", V4L2_CID_VFLIP, "Vertical Flip"},
    {"power_line_frequency", V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency"},
    {"hue_automatic", V4L2_CID_HUE_AUTO, "Hue, Automatic"},
    {"hue_auto", V4L2_CID_HUE_AUTO, "Hue, Auto"},
    {"white_balance_temperature", V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature"},
    {"sharpness", V4L2_CID_SHARPNESS, "Sharpness"},
    {"backlight_compensation", V4L2_CID_BACKLIGHT_COMPENSATION, "Backlight Compensation"},
    {"chroma_agc", V4L2_CID_CHROMA_AGC, "Chroma AGC"},
    {"color_killer", V4L2_CID_COLOR_KILLER, "Color Killer"},
    {"color_effects", V4L2_CID_COLORFX, "Color Effects"},
    {"brightness_automatic", V4L2_CID_AUTOBRIGHTNESS, "Brightness, Automatic"},
    {"band_stop_filter", V4L2_CID_BAND_STOP_FILTER, "Band-Stop Filter"},
    {"rotate", V4L2_CID_ROTATE, "Rotate"},
    {"background_color", V4L2_CID_BG_COLOR, "Background Color"},
    {"chroma_gain", V4L2_CID_CHROMA_GAIN, "Chroma Gain"},
    {"illuminator_1", V4L2_CID_ILLUMINATORS_1, "Illuminator 1"},
    {"illuminator_2", V4L2_CID_ILLUMINATORS_2, "Illuminator 2"},
    {"min_number_of_capture_buffers", V4L2_CID_MIN_BUFFERS_FOR_CAPTURE,
     "Min Number of Capture Buffers"},
    {"alpha_component", V4L2_CID_ALPHA_COMPONENT, "Alpha Component"},
    {"color_effects_cbcr", V4L2_CID_COLORFX_CBCR, "Color Effects, CbCr"},
    {"auto_exposure", V4L2_CID_EXPOSURE_AUTO, "Auto Exposure"},
    {"exposure_auto", V4L2_CID_EXPOSURE_AUTO, "Exposure, Auto"},
    {"exposure_time_absolute", V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute"},
    {"exposure_absolute", V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure (Absolute)"},
    {"exposure_dynamic_framerate", V4L2_CID_EXPOSURE_AUTO_PRIORITY, "Exposure, Dynamic Framerate"},
    {"exposure_auto_priority", V4L2_CID_EXPOSURE_AUTO_PRIORITY, "Exposure, Auto Priority"},
    {"pan_relative", V4L2_CID_PAN_RELATIVE, "Pan, Relative"},
    {"tilt_relative", V4L2_CID_TILT_RELATIVE, "Tilt, Relative"},
    {"pan_reset", V4L2_CID_PAN_RESET, "Pan, Reset"},
    {"tilt_reset", V4L2_CID_TILT_RESET, "Tilt, Reset"},
    {"pan_absolute", V4L2_CID_PAN_ABSOLUTE, "Pan, Absolute"},
    {"tilt_absolute", V4L2_CID_TILT_ABSOLUTE, "Tilt, Absolute"},
    {"focus_absolute", V4L2_CID_FOCUS_ABSOLUTE, "Focus, Absolute"},
    {"focus_relative", V4L2_CID_FOCUS_RELATIVE, "Focus, Relative"},
    {"focus_automatic_continuous", V4L2_CID_FOCUS_AUTO, "Focus, Automatic Continuous"},
    {"focus_auto", V4L2_CID_FOCUS_AUTO, "Focus, Auto"},
    {"zoom_absolute", V4L2_CID_ZOOM_ABSOLUTE, "Zoom, Absolute"},
    {"zoom_relative", V4L2_CID_ZOOM_RELATIVE, "Zoom, Relative"},
    {"zoom_continuous", V4L2_CID_ZOOM_CONTINUOUS, "Zoom, Continuous"},
    {"privacy", V4L2_CID_PRIVACY, "Privacy"},
    {"iris_absolute", V4L2_CID_IRIS_ABSOLUTE, "Iris, Absolute"},
    {"iris_relative", V4L2_CID_IRIS_RELATIVE, "Iris, Relative"},
    {"auto_exposure_bias", V4L2_CID_AUTO_EXPOSURE_BIAS, "Auto Exposure, Bias"},
    {"white_balance_auto_preset", V4L2_CID_AUTO_N_PRESET_WHITE_BALANCE,
     "White Balance, Auto & Preset"},
    {"wide_dynamic_range", V4L2_CID_WIDE_DYNAMIC_RANGE, "Wide Dynamic Range"},
    {"image_stabilization", V4L2_CID_IMAGE_STABILIZATION, "Image Stabilization"},
    {"iso_sensitivity", V4L2_CID_ISO_SENSITIVITY, "ISO Sensitivity"},
    {"iso_sensitivity_auto", V4L2_CID_ISO_SENSITIVITY_AUTO, "ISO Sensitivity, Auto"},
    {"exposure_metering_mode", V4L2_CID_EXPOSURE_METERING, "Exposure, Metering Mode"},
    {"scene_mode", V4L2_CID_SCENE_MODE, "Scene Mode"},
    {"3a_lock", V4L2_CID_3A_LOCK, "3A Lock"},
    {"auto_focus_start", V4L2_CID_AUTO_FOCUS_START, "Auto Focus, Start"},
    {"auto_focus_stop", V4L2_CID_AUTO_FOCUS_STOP, "Auto Focus, Stop"},
    {"auto_focus_status", V4L2_CID_AUTO_FOCUS_STATUS, "Auto Focus, Status"},
    {"auto_focus_range", V4L2_CID_AUTO_FOCUS_RANGE, "Auto Focus, Range"},
    {"pan_speed", V4L2_CID_PAN_SPEED, "Pan, Speed"},
    {"tilt_speed", V4L2_CID_TILT_SPEED, "Tilt, Speed"},
    {"video_gop_size", V4L2_CID_MPEG_VIDEO_GOP_SIZE, "Video GOP Size"},
    {"video_bitrate_mode", V4L2_CID_MPEG_VIDEO_BITRATE_MODE, "Video Bitrate Mode"},
    {"video_bitrate", V4L2_CID_MPEG_VIDEO_BITRATE, "Video Bitrate"},
    {"video_peak_bitrate", V4L2_CID_MPEG_VIDEO_BITRATE_PEAK, "Video Peak Bitrate"},
    {"repeat_sequence_header", V4L2_CID_MPEG_VIDEO_REPEAT_SEQ_HEADER, "Repeat Sequence Header"},
    {"force_key_frame", V4L2_CID_MPEG_VIDEO_FORCE_KEY_FRAME, "Force Key Frame"},
    {"h264_i_frame_period", V4L2_CID_MPEG_VIDEO_H264_I_PERIOD, "H264 I-Frame Period"},
    {"h264_level", V4L2_CID_MPEG_VIDEO_H264_LEVEL, "H264 Level"},
    {"h264_profile", V4L2_CID_MPEG_VIDEO_H264_PROFILE, "H264 Profile"},
    {"h264_minimum_qp_value", V4L2_CID_MPEG_VIDEO_H264_MIN_QP, "H264 Minimum QP Value"},
    {"h264_maximum_qp_value", V4L2_CID_MPEG_VIDEO_H264_MAX_QP, "H264 Maximum QP Value"},
    {"compression_quality", V4L2_CID_JPEG_COMPRESSION_QUALITY, "Compression Quality"},
    {"chroma_subsampling", V4L2_CID_JPEG_CHROMA_SUBSAMPLING, "Chroma Subsampling"},
    {"restart_interval", V4L2_CID_JPEG_RESTART_INTERVAL, "Restart Interval"},
    {"active_markers", V4L2_CID_JPEG_ACTIVE_MARKER, "Active Markers"},
};

const StandardControl* FindStandard(std::string_view printed)
{
    for (const StandardControl& c : kStandardControls)
        if (c.printed == printed)
            return &c;
    return nullptr;
}

// ---- Controls' values ----------------------------------------------------------

struct ControlType {
    std::string_view printed;
    std::uint32_t type;
};

constexpr ControlType kControlTypes[] = {
    {"int", V4L2_CTRL_TYPE_INTEGER},          {"int64", V4L2_CTRL_TYPE_INTEGER64},
    {"bool", V4L2_CTRL_TYPE_BOOLEAN},         {"menu", V4L2_CTRL_TYPE_MENU},
    {"intmenu", V4L2_CTRL_TYPE_INTEGER_MENU}, {"button", V4L2_CTRL_TYPE_BUTTON},
    {"bitmask", V4L2_CTRL_TYPE_BITMASK},      {"str", V4L2_CTRL_TYPE_STRING},
};

struct FlagName {
    std::string_view printed;
    std::uint32_t flag;
};

constexpr FlagName kControlFlags[] = {
    {"disabled", V4L2_CTRL_FLAG_DISABLED},
    {"grabbed", V4L2_CTRL_FLAG_GRABBED},
    {"read-only", V4L2_CTRL_FLAG_READ_ONLY},
    {"update", V4L2_CTRL_FLAG_UPDATE},
    {"inactive", V4L2_CTRL_FLAG_INACTIVE},
    {"slider", V4L2_CTRL_FLAG_SLIDER},
    {"write-only", V4L2_CTRL_FLAG_WRITE_ONLY},
    {"volatile", V4L2_CTRL_FLAG_VOLATILE},
    {"has-payload", V4L2_CTRL_FLAG_HAS_PAYLOAD},
    {"execute-on-write", V4L2_CTRL_FLAG_EXECUTE_ON_WRITE},
    {"modify-layout", V4L2_CTRL_FLAG_MODIFY_LAYOUT},
    {"dynamic-array", V4L2_CTRL_FLAG_DYNAMIC_ARRAY},
};

constexpr FlagName kFormatFlags[] = {
    {"compressed", V4L2_FMT_FLAG_COMPRESSED},
    {"emulated", V4L2_FMT_FLAG_EMULATED},
    {"continuous-bytestream", V4L2_FMT_FLAG_CONTINUOUS_BYTESTREAM},
    {"dyn-resolution", V4L2_FMT_FLAG_DYN_RESOLUTION},
    {"enc-cap-frame-interval", V4L2_FMT_FLAG_ENC_CAP_FRAME_INTERVAL},
};

// An input's status as v4l2-ctl words it ("no hsync lock., no sync lock").
constexpr FlagName kInputStatus[] = {
    {"no power", V4L2_IN_ST_NO_POWER},
    {"no signal", V4L2_IN_ST_NO_SIGNAL},
    {"no color", V4L2_IN_ST_NO_COLOR},
    {"hflip", V4L2_IN_ST_HFLIP},
    {"vflip", V4L2_IN_ST_VFLIP},
    {"no hsync lock.", V4L2_IN_ST_NO_H_LOCK},
    {"color kill", V4L2_IN_ST_COLOR_KILL},
    {"no vsync lock.", V4L2_IN_ST_NO_V_LOCK},
    {"no standard format lock", V4L2_IN_ST_NO_STD_LOCK},
    {"no sync lock", V4L2_IN_ST_NO_SYNC},
    {"no equalizer lock", V4L2_IN_ST_NO_EQU},
    {"no carrier", V4L2_IN_ST_NO_CARRIER},
    {"macrovision", V4L2_IN_ST_MACROVISION},
    {"no conditional access", V4L2_IN_ST_NO_ACCESS},
    {"VTR time constant", V4L2_IN_ST_VTR},
};

template <std::size_t N>
std::optional<std::uint32_t> FindFlag(const FlagName (&names)[N], std::string_view printed)
{
    for (const FlagName& f : names)
        if (f.printed == printed)
            return f.flag;
    return std::nullopt;
}

// "inactive, slider, 0x00001000": the names known here and the bits printed
// as a number (a flag newer than v4l2-ctl); other names are dropped.
std::uint32_t ControlFlags(std::string_view list)
{
    std::uint32_t flags = 0;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view word = Trim(list.substr(0, comma));
        std::uint32_t bits = 0;
        if (const auto flag = FindFlag(kControlFlags, word))
            flags |= *flag;
        else if (word.starts_with("0x") && ParseU32(word, &bits))
            flags |= bits;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return flags;
}

// The values after the colon of a control's line: "min=0 max=3 default=3
// value=3 (Aperture Priority Mode) flags=inactive, slider". A string's value
// is quoted and may hold spaces; flags run to the end of the line.
struct ControlValues {
    std::optional<std::int64_t> min, max, step, def, value;
    std::uint32_t flags = 0;
};

std::string_view SkipParenthesis(std::string_view s)
{
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(')
            ++depth;
        else if (s[i] == ')' && --depth == 0)
            return s.substr(i + 1);
    }
    return {};
}

bool ParseControlValues(std::string_view rest, bool isString, ControlValues* v)
{
    for (rest = Trim(rest); !rest.empty(); rest = Trim(rest)) {
        const std::size_t eq = rest.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return false;
        const std::string_view key = rest.substr(0, eq);
        rest.remove_prefix(eq + 1);
        if (key == "flags") {
            v->flags = ControlFlags(rest);
            return true;
        }
        if (isString && key == "value" && rest.starts_with('\'')) {
            // The string may hold "' ", so its end is the last quote.
            const std::size_t close = rest.rfind('\'');
            const std::size_t flags = rest.find(" flags=", close);
            rest = flags == std::string_view::npos ? std::string_view() : rest.substr(flags);
            continue;
        }
        std::size_t end = 0;
        while (end < rest.size() && !Space(rest[end])) ++end;
        const std::string_view token = rest.substr(0, end);
        rest = Trim(rest.substr(end));
        if (rest.starts_with('('))  // the menu entry's name after value=
            rest = SkipParenthesis(rest);
        // Keys of newer layouts (elems=, dims=) are passed over.
        std::optional<std::int64_t>* field = key == "min"       ? &v->min
                                             : key == "max"     ? &v->max
                                             : key == "step"    ? &v->step
                                             : key == "default" ? &v->def
                                             : key == "value"   ? &v->value
                                                                : nullptr;
        std::int64_t number = 0;
        if (field && !ParseInt(token, &number))
            return false;
        if (field)
            *field = number;
    }
    return true;
}

// A control's line split into its parts: "name 0xIIIIIIII (type) : rest",
// the id missing in older layouts.
struct ControlLine {
    std::string_view name, type, rest;
    std::optional<std::uint32_t> id;
};

bool NameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool SplitControlLine(std::string_view t, ControlLine* line)
{
    std::size_t i = 0;
    while (i < t.size() && NameChar(t[i])) ++i;
    if (i == 0 || i == t.size() || !Space(t[i]))
        return false;
    line->name = t.substr(0, i);
    t = Trim(t.substr(i));
    if (t.starts_with("0x")) {
        std::size_t end = 0;
        while (end < t.size() && !Space(t[end])) ++end;
        std::uint32_t id = 0;
        if (!ParseU32(t.substr(0, end), &id))
            return false;
        line->id = id;
        t = Trim(t.substr(end));
    }
    const std::size_t close = t.find(')');
    if (!t.starts_with('(') || close == std::string_view::npos)
        return false;
    line->type = t.substr(1, close - 1);
    t = Trim(t.substr(close + 1));
    if (!t.starts_with(':'))
        return false;
    line->rest = t.substr(1);
    return true;
}

// The element size VIDIOC_QUERY_EXT_CTRL reports for the control's type.
std::uint32_t ElementSize(std::uint32_t type, std::int64_t max)
{
    if (type == V4L2_CTRL_TYPE_INTEGER64)
        return 8;
    if (type == V4L2_CTRL_TYPE_STRING)
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(max + 1, 1, 1 << 16));
    return 4;
}

// "N: name", or for an integer menu "N: 12000000 (0xb71b00)".
bool SplitMenuEntry(std::string_view t, std::uint32_t* index, std::string_view* text)
{
    const std::size_t colon = t.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (t[i] < '0' || t[i] > '9')
            return false;
    *text = Trim(t.substr(colon + 1));
    return ParseU32(t.substr(0, colon), index);
}

bool MenuEntryLine(std::string_view t)
{
    std::uint32_t index = 0;
    std::string_view text;
    return SplitMenuEntry(t, &index, &text);
}

// ---- The sections --------------------------------------------------------------

// What the last head line opened. Quoted holds controls printed amid a
// post's own words (a mail quoting one control); Other is any section of
// v4l2-ctl's that holds nothing read here.
enum class Section { None, Driver, Media, Controls, Quoted, Formats, Inputs, Other };

// Heads of v4l2-ctl's sections that hold nothing read here.
bool OtherSectionHead(std::string_view t)
{
    constexpr std::string_view kHeads[] = {
        "Interface Info:",     "Entity Info:",         "Priority:",       "Video output",
        "Audio input",         "Audio output",         "Video Standard",  "DV timings",
        "Frequency for tuner", "Framebuffer Format:",  "Crop Capability", "Crop:",
        "Selection",           "Streaming Parameters",
    };
    for (const std::string_view head : kHeads)
        if (t.starts_with(head))
            return true;
    if (t.starts_with("Format ") && t.ends_with(':'))
        return true;
    return t.starts_with("Tuner ") && t.size() > 6 && t[6] >= '0' && t[6] <= '9';
}

// A command line: a shell prompt ("$ v4l2-ctl", "user@host:~$ ..."), a
// Markdown fence or inline code, or the command itself. What follows it is
// the command's output again, not a post's words.
bool CommandLine(std::string_view t)
{
    if (t.starts_with("```") || t.starts_with("v4l2-ctl ") ||
        (t.starts_with('`') && t.find("v4l2-ctl") != std::string_view::npos))
        return true;
    if (t == "$" || t == "#")
        return true;
    for (const std::string_view mark : {std::string_view("$ "), std::string_view("# ")}) {
        const std::size_t at = t.find(mark);
        if (at == std::string_view::npos)
            continue;
        const std::string_view before = t.substr(0, at);
        const std::string_view after = t.substr(at + 2);
        if (before.find(' ') == std::string_view::npos || after.starts_with("v4l2-ctl") ||
            after.starts_with("sudo v4l2-ctl"))
            return true;
    }
    return false;
}

class Reader {
public:
    Reader(const std::string& where, CameraDescription* description)
        : m_where(where), m_d(description)
    {
    }

    void Line(std::string_view raw, std::size_t number);
    // Ends what is open and hands over the notes in the order of the lines.
    void Finish(std::vector<std::string>* notes);

private:
    void Note(std::string reason);
    void Enter(Section section);
    bool Head(std::string_view t);
    void Prose();

    void DriverField(std::string_view t);
    void VideoInput(std::string_view value);

    bool ReadControl(std::string_view t);
    void AddControl(const ControlLine& line, std::vector<Control>* list);
    void MenuEntry(std::string_view t);
    void CloseControl();
    void TakeAMenuValue(Control& c);

    void FormatLine(std::string_view t);
    void StartFormat(std::uint32_t type);
    void FrameSize(std::string_view text);
    void FrameInterval(std::string_view text);
    void CloseFormat();

    void InputLine(std::string_view t);
    void CloseInput();

    const std::string& m_where;
    CameraDescription* m_d;
    std::vector<std::pair<std::size_t, std::string>> m_notes;
    std::size_t m_unnoted = 0;
    std::size_t m_line = 0;

    Section m_section = Section::None;
    bool m_prose = false;         // the text's own words, since the last output
    bool m_blank = false;         // the line before was blank
    bool m_capabilities = false;  // the driver's capability names follow
    bool m_driverSet = false, m_cardSet = false, m_busSet = false, m_serialSet = false;

    // Controls: the one whose menu entries follow (in the listing or among
    // the quoted ones), or none when they are to be passed over.
    std::vector<Control> m_quoted;
    std::set<std::uint32_t> m_ids, m_quotedIds;
    std::vector<Control>* m_menuOf = nullptr;
    bool m_menuValuePrinted = false;  // of the control m_menuOf ends with
    std::size_t m_menuLine = 0;
    bool m_dropEntries = false;
    bool m_repeating = false;
    bool m_tooManyEntries = false;
    bool m_tooManyControls = false;
    std::vector<std::size_t> m_quotes;  // first line of each run of quoted controls

    // Formats: the one being read, the type the list is of, and whether its
    // sizes (or the last size's intervals) are passed over.
    std::optional<PixelFormat> m_format;
    bool m_oldLayout = false;
    std::size_t m_formatLine = 0;
    std::uint32_t m_type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    bool m_sizeSeen = false, m_dropSizes = false, m_dropIntervals = false;
    bool m_tooManyFormats = false, m_formatsRepeat = false;

    std::optional<v4l2_input> m_input;
    std::size_t m_inputLine = 0;
    bool m_inputTyped = false;
    std::optional<v4l2_input> m_videoInput;  // from "Video input : N (...)"
    bool m_tooManyInputs = false;
};

void Reader::Note(std::string reason)
{
    if (m_notes.size() >= kMaxNotes) {
        ++m_unnoted;
        return;
    }
    m_notes.emplace_back(m_line, m_where + ":" + std::to_string(m_line) + ": " + reason);
}

void Reader::Enter(Section section)
{
    CloseControl();
    CloseFormat();
    CloseInput();
    m_section = section;
    m_capabilities = false;
    m_dropEntries = false;
    if (section != Section::None && section != Section::Quoted)
        m_prose = false;
}

void Reader::Line(std::string_view raw, std::size_t number)
{
    m_line = number;
    // A mail's quoting, at any depth.
    while (raw.starts_with('>')) {
        raw.remove_prefix(1);
        if (raw.starts_with(' '))
            raw.remove_prefix(1);
    }
    const bool indented = !raw.empty() && Space(raw.front());
    const std::string_view t = Trim(raw);
    if (t.empty()) {
        m_blank = true;
        return;
    }
    const bool afterBlank = std::exchange(m_blank, false);
    if (CommandLine(t)) {
        Enter(Section::None);
        m_prose = false;
        return;
    }
    if (ReadControl(t) || Head(t))
        return;
    switch (m_section) {
        case Section::Driver:
        case Section::Media:
            if (t.starts_with(':'))  // the rest of a value the poster broke
                return;
            if (t.find(':') != std::string_view::npos)
                return DriverField(t);
            if (m_capabilities)
                return;
            if (!indented && afterBlank)
                return Prose();
            return Note("not a field of the driver's info");
        case Section::Controls:
            if (MenuEntryLine(t))
                return MenuEntry(t);
            if (!indented && afterBlank)
                return Prose();
            return Note("neither a control nor a menu entry");
        case Section::Quoted:
            if (MenuEntryLine(t))
                return MenuEntry(t);
            return Prose();
        case Section::Formats:
            if (!indented && afterBlank && t.find(':') == std::string_view::npos)
                return Prose();
            return FormatLine(t);
        case Section::Inputs:
            if (!indented && afterBlank && t.find(':') == std::string_view::npos)
                return Prose();
            return InputLine(t);
        case Section::Other:
            if (!indented && afterBlank && t.find(':') == std::string_view::npos)
                return Prose();
            return;
        case Section::None:
            return Prose();
    }
}

// A line of the post's own words: what follows is not v4l2-ctl's output
// until a command or a section's head says so.
void Reader::Prose()
{
    Enter(Section::None);
    m_prose = true;
}

bool Reader::Head(std::string_view t)
{
    std::string_view key, value;
    if (t.starts_with("Driver Info") && t.ends_with(':')) {
        Enter(Section::Driver);
        m_d->hasDriver = true;
    } else if (t == "Media Driver Info:") {
        Enter(Section::Media);
    } else if (t.starts_with("ioctl:")) {
        const std::string_view call = Trim(t.substr(6));
        Enter(call == "VIDIOC_ENUM_FMT"    ? Section::Formats
              : call == "VIDIOC_ENUMINPUT" ? Section::Inputs
                                           : Section::Other);
        m_d->hasFormats |= m_section == Section::Formats;
        m_d->hasInputs |= m_section == Section::Inputs;
        m_type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    } else if (SplitField(t, &key, &value) && key == "Video input") {
        Enter(Section::Other);
        VideoInput(value);
    } else if (t.ends_with(" Controls") && t.find(':') == std::string_view::npos) {
        Enter(Section::Controls);
        m_d->hasControls = true;
    } else if (OtherSectionHead(t)) {
        Enter(Section::Other);
    } else {
        return false;
    }
    return true;
}

// ---- Driver --------------------------------------------------------------------

void Reader::DriverField(std::string_view t)
{
    std::string_view key, value;
    SplitField(t, &key, &value);
    m_capabilities = key == "Capabilities" || key == "Device Caps";
    const auto once = [&](bool* set, std::string* field) {
        if (!std::exchange(*set, true))
            *field = value;
    };
    if (m_section == Section::Driver) {
        if (key == "Driver name")
            once(&m_driverSet, &m_d->driver);
        else if (key == "Card type")
            once(&m_cardSet, &m_d->card);
        else if (key == "Bus info")
            once(&m_busSet, &m_d->busInfo);
    } else if (key == "Serial") {
        once(&m_serialSet, &m_d->serial);
    }
}

// "0 (Camera 1: ok)": the input in use, its name and status.
void Reader::VideoInput(std::string_view value)
{
    if (m_videoInput)
        return;
    Scanner s(value);
    v4l2_input input{};
    if (!s.Number(&input.index) || !s.Take("(") || !s.Rest().ends_with(')'))
        return Note("input in use malformed");
    std::string_view inside = s.Rest();
    inside.remove_suffix(1);
    const std::size_t colon = inside.rfind(": ");
    const std::string_view name = Trim(inside.substr(0, colon));
    CopyText(reinterpret_cast<char*>(input.name), sizeof input.name, name);
    if (colon != std::string_view::npos)
        for (std::string_view words = inside.substr(colon + 2); !words.empty();) {
            const std::size_t comma = words.find(',');
            if (const auto bit = FindFlag(kInputStatus, Trim(words.substr(0, comma))))
                input.status |= *bit;
            words = comma == std::string_view::npos ? std::string_view() : words.substr(comma + 1);
        }
    const bool tuner = name.find("Television") != std::string_view::npos ||
                       name.find("Tuner") != std::string_view::npos;
    input.type = tuner ? V4L2_INPUT_TYPE_TUNER : V4L2_INPUT_TYPE_CAMERA;
    m_d->currentInput = static_cast<std::int32_t>(std::min<std::uint32_t>(input.index, INT32_MAX));
    m_d->hasInputs = true;
    m_videoInput = input;
}

// ---- Controls ------------------------------------------------------------------

// A control's line, in a listing or quoted amid the text. false when the
// line is not of a control's form.
bool Reader::ReadControl(std::string_view t)
{
    ControlLine line;
    if (!SplitControlLine(t, &line))
        return false;
    if (m_section == Section::Quoted || (m_section == Section::None && m_prose)) {
        if (m_section != Section::Quoted) {
            Enter(Section::Quoted);
            m_quotes.push_back(m_line);
        }
        CloseControl();
        AddControl(line, &m_quoted);
        return true;
    }
    if (m_section != Section::Controls)
        Enter(Section::Controls);
    m_d->hasControls = true;
    CloseControl();
    AddControl(line, &m_d->controls);
    return true;
}

void Reader::AddControl(const ControlLine& line, std::vector<Control>* list)
{
    m_menuOf = nullptr;
    m_tooManyEntries = false;
    m_dropEntries = true;
    const bool quoted = list == &m_quoted;
    std::uint32_t id = line.id.value_or(StandardControlId(line.name));
    if (id == 0) {
        Note("control '" + std::string(line.name) + "' printed without an id, not a standard one");
        return;
    }
    if (id & (V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08x", id);
        Note("control id " + std::string(hex) + " holds the enumeration flags");
        return;
    }
    std::set<std::uint32_t>& ids = quoted ? m_quotedIds : m_ids;
    if (ids.count(id)) {
        // A mail quotes one control under several kernels: no news.
        if (!quoted && !std::exchange(m_repeating, true))
            Note("control list printed again; its repeats skipped");
        return;
    }
    m_repeating = false;
    if (list->size() >= kMaxControls) {
        if (!std::exchange(m_tooManyControls, true))
            Note("more than " + std::to_string(kMaxControls) + " controls; the rest skipped");
        return;
    }
    const ControlType* type = nullptr;
    for (const ControlType& t : kControlTypes)
        if (t.printed == line.type)
            type = &t;
    if (!type) {
        Note("control '" + std::string(line.name) + "' of unknown type '" + std::string(line.type) +
             "'");
        return;
    }
    ControlValues v;
    if (!ParseControlValues(line.rest, type->type == V4L2_CTRL_TYPE_STRING, &v)) {
        Note("control '" + std::string(line.name) + "' with values of unknown form");
        return;
    }
    Control c;
    v4l2_query_ext_ctrl& q = c.query;
    q.id = id;
    q.type = type->type;
    CopyText(q.name, sizeof q.name, DriverControlName(line.name));
    const bool menu = q.type == V4L2_CTRL_TYPE_MENU || q.type == V4L2_CTRL_TYPE_INTEGER_MENU;
    // What v4l2-ctl leaves out for a type, as the kernel answers it.
    const bool boolean = q.type == V4L2_CTRL_TYPE_BOOLEAN;
    q.minimum = v.min.value_or(0);
    q.maximum = v.max.value_or(boolean ? 1 : 0);
    const std::int64_t step = v.step.value_or(boolean || menu ? 1 : 0);
    q.default_value = v.def.value_or(0);
    q.flags = v.flags;
    q.elem_size = ElementSize(q.type, q.maximum);
    q.elems = 1;
    if (q.minimum > q.maximum) {
        Note("control '" + std::string(line.name) + "' with min above max");
        return;
    }
    if (step < 0) {
        Note("control '" + std::string(line.name) + "' with a negative step");
        return;
    }
    q.step = static_cast<std::uint64_t>(step);
    c.value = v.value.value_or(q.default_value);
    ids.insert(id);
    list->push_back(std::move(c));
    if (menu) {
        m_menuOf = list;
        m_menuLine = m_line;
        m_menuValuePrinted = v.value.has_value();
    }
    m_dropEntries = false;
}

void Reader::MenuEntry(std::string_view t)
{
    if (!m_menuOf) {
        if (!m_dropEntries)
            Note("menu entry without a menu control");
        return;
    }
    Control& c = m_menuOf->back();
    if (c.menu.size() >= kMaxMenuEntries) {
        if (!std::exchange(m_tooManyEntries, true))
            Note("more than " + std::to_string(kMaxMenuEntries) +
                 " menu entries; the rest skipped");
        return;
    }
    std::uint32_t index = 0;
    std::string_view text;
    SplitMenuEntry(t, &index, &text);
    if (index < c.query.minimum || index > c.query.maximum)
        return Note("menu entry " + std::to_string(index) + " outside the control's range");
    for (const v4l2_querymenu& m : c.menu)
        if (m.index == index)
            return Note("menu entry " + std::to_string(index) + " repeated");
    v4l2_querymenu m{};
    m.id = c.query.id;
    m.index = index;
    if (c.query.type == V4L2_CTRL_TYPE_INTEGER_MENU) {
        std::int64_t value = 0;
        if (!ParseInt(text.substr(0, text.find(' ')), &value))
            return Note("integer menu entry without a number");
        m.value = value;
    } else {
        CopyText(reinterpret_cast<char*>(m.name), sizeof m.name, text);
    }
    c.menu.push_back(m);
}

// A menu whose entries were not printed (--list-ctrls without "-menus")
// offers nothing to choose: the control is dropped.
// A menu control printed without its value (a mail program's wrap moves
// "default=... value=..." to a line of its own) holds one of its entries,
// as any driver's does: its default where that is one, else its first. A
// value that was printed stays as printed, an odd one included: that is
// what the camera answered.
void Reader::TakeAMenuValue(Control& c)
{
    auto isEntry = [&](std::int64_t v) {
        for (const v4l2_querymenu& m : c.menu)
            if (m.index == v)
                return true;
        return false;
    };
    if (m_menuValuePrinted || isEntry(c.value))
        return;
    c.value = isEntry(c.query.default_value) ? c.query.default_value : c.menu.front().index;
    const std::size_t line = std::exchange(m_line, m_menuLine);
    Note("menu control '" + std::string(c.query.name) + "' printed without its value; taken as " +
         std::to_string(c.value));
    m_line = line;
}

void Reader::CloseControl()
{
    std::vector<Control>* list = std::exchange(m_menuOf, nullptr);
    if (list && !list->back().menu.empty()) {
        TakeAMenuValue(list->back());
        return;
    }
    if (!list)
        return;
    const std::size_t line = std::exchange(m_line, m_menuLine);
    Note("menu control '" + std::string(list->back().query.name) + "' without entries; skipped");
    m_line = line;
    (list == &m_quoted ? m_quotedIds : m_ids).erase(list->back().query.id);
    list->pop_back();
}

// ---- Formats -------------------------------------------------------------------

// "'YUYV' (...)" or "'Y16 -BE' (...)": the code, and what follows it.
bool FourCc(std::string_view text, std::uint32_t* fourcc, std::string_view* after)
{
    if (text.size() < 6 || text[0] != '\'')
        return false;
    const std::size_t close = text.find('\'', 5);
    if (close != 5 && !(close == 8 && text.substr(5, 3) == "-BE"))
        return false;
    *fourcc = v4l2_fourcc(static_cast<unsigned char>(text[1]), static_cast<unsigned char>(text[2]),
                          static_cast<unsigned char>(text[3]), static_cast<unsigned char>(text[4]));
    if (close == 8)
        *fourcc |= 1u << 31;
    *after = Trim(text.substr(close + 1));
    return *fourcc != 0;
}

void Reader::FormatLine(std::string_view t)
{
    std::string_view key, value;
    if (t.starts_with('[')) {
        Scanner s(t);
        std::uint32_t index = 0;
        std::uint32_t fourcc = 0;
        std::string_view after;
        if (!s.Take("[") || !s.Number(&index) || !s.Take("]") || !s.Take(":") ||
            !FourCc(s.Rest(), &fourcc, &after) || !after.starts_with('(') || !after.ends_with(')'))
            return Note("pixel format of unknown form");
        StartFormat(m_type);
        m_oldLayout = false;
        m_format->description.pixelformat = fourcc;
        // "(H.264, compressed)": the description, then the flags.
        std::string_view text = after.substr(1, after.size() - 2);
        for (std::size_t comma; (comma = text.rfind(", ")) != std::string_view::npos;) {
            const auto flag = FindFlag(kFormatFlags, text.substr(comma + 2));
            if (!flag)
                break;
            m_format->description.flags |= *flag;
            text = text.substr(0, comma);
        }
        CopyText(reinterpret_cast<char*>(m_format->description.description),
                 sizeof m_format->description.description, text);
        return;
    }
    if (!SplitField(t, &key, &value))
        return Note("not part of a format list");
    if (key == "Type") {
        m_type = value == "Video Capture" ? V4L2_BUF_TYPE_VIDEO_CAPTURE : 0;
        if (m_format && m_oldLayout && m_format->sizes.empty())
            m_format->description.type = m_type;
    } else if (key == "Index") {
        StartFormat(m_type);
        m_oldLayout = true;
    } else if (key == "Pixel Format" && m_format && m_oldLayout) {
        std::uint32_t fourcc = 0;
        std::string_view after;
        if (!FourCc(value, &fourcc, &after))
            return Note("pixel format of unknown form");
        m_format->description.pixelformat = fourcc;
        if (after.starts_with('(') && after.ends_with(')'))
            if (const auto flag = FindFlag(kFormatFlags, after.substr(1, after.size() - 2)))
                m_format->description.flags |= *flag;
    } else if (key == "Name" && m_format && m_oldLayout) {
        CopyText(reinterpret_cast<char*>(m_format->description.description),
                 sizeof m_format->description.description, value);
    } else if (key == "Size") {
        FrameSize(value);
    } else if (key == "Interval") {
        FrameInterval(value);
    } else {
        Note("not part of a format list");
    }
}

void Reader::StartFormat(std::uint32_t type)
{
    CloseFormat();
    m_format.emplace();
    m_format->description.type = type;
    m_formatLine = m_line;
    m_sizeSeen = m_dropSizes = false;
    m_dropIntervals = true;
}

bool SideInRange(std::uint32_t side)
{
    return side >= 1 && side <= kMaxDescribedSide;
}

// "Discrete 640x480", "Stepwise 32x32 - 2592x1944 with step 2/2",
// "Continuous 32x32 - 2592x1944".
void Reader::FrameSize(std::string_view text)
{
    m_dropIntervals = true;
    if (!m_format)
        return Note("frame size outside a format");
    m_sizeSeen = true;
    if (m_dropSizes)
        return;
    Scanner s(text);
    FrameSizeEntry e;
    v4l2_frmsizeenum& f = e.size;
    std::uint32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0, ws = 1, hs = 1;
    if (s.Take("Discrete")) {
        if (!s.Number(&w0) || !s.Take("x") || !s.Number(&h0) || !s.Done())
            return Note("frame size of unknown form");
        w1 = w0, h1 = h0;
        f.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        f.discrete = {w0, h0};
    } else {
        const bool stepwise = s.Take("Stepwise");
        if ((!stepwise && !s.Take("Continuous")) || !s.Number(&w0) || !s.Take("x") ||
            !s.Number(&h0) || !s.Take("-") || !s.Number(&w1) || !s.Take("x") || !s.Number(&h1) ||
            (stepwise &&
             (!s.Take("with step") || !s.Number(&ws) || !s.Take("/") || !s.Number(&hs))) ||
            !s.Done())
            return Note("frame size of unknown form");
        f.type = stepwise ? V4L2_FRMSIZE_TYPE_STEPWISE : V4L2_FRMSIZE_TYPE_CONTINUOUS;
        f.stepwise = {w0, w1, ws, h0, h1, hs};
    }
    if (!SideInRange(w0) || !SideInRange(h0) || !SideInRange(w1) || !SideInRange(h1))
        return Note("frame size '" + std::string(text) + "' out of range (1 to " +
                    std::to_string(kMaxDescribedSide) + ")");
    if (w0 > w1 || h0 > h1 || ws == 0 || hs == 0)
        return Note("frame size '" + std::string(text) + "' upside down or without a step");
    if (m_format->sizes.size() >= kMaxSizes) {
        m_dropSizes = true;
        return Note("more than " + std::to_string(kMaxSizes) + " frame sizes; the rest skipped");
    }
    m_format->sizes.push_back(std::move(e));
    m_dropIntervals = false;
}

// An interval from its seconds and, where printed, its rate.
bool Interval(std::int64_t seconds, std::int64_t secondsScale, std::optional<std::int64_t> fps,
              std::int64_t fpsScale, v4l2_fract* interval)
{
    return (fps && IntervalFromFps(*fps, fpsScale, interval)) ||
           IntervalFromSeconds(seconds, secondsScale, interval);
}

// "Discrete 0.033s (30.000 fps)", "Stepwise 0.033s - 1.000s with step
// 0.033s (1.000-30.000 fps)", "Continuous 0.033s - 1.000s (1.000-30.000 fps)".
void Reader::FrameInterval(std::string_view text)
{
    if (!m_format || !m_sizeSeen)
        return Note("frame interval outside a frame size");
    if (m_dropIntervals)  // those of a size skipped
        return;
    FrameSizeEntry& size = m_format->sizes.back();
    v4l2_frmivalenum f{};
    const bool discrete = size.size.type == V4L2_FRMSIZE_TYPE_DISCRETE;
    f.width = discrete ? size.size.discrete.width : size.size.stepwise.min_width;
    f.height = discrete ? size.size.discrete.height : size.size.stepwise.min_height;
    Scanner s(text);
    std::int64_t a = 0, as = 1, b = 0, bs = 1, st = 0, sts = 1, fa = 0, fas = 1, fb = 0, fbs = 1;
    if (s.Take("Discrete")) {
        if (!s.Decimal(&a, &as) || !s.Take("s"))
            return Note("frame interval of unknown form");
        std::optional<std::int64_t> fps;
        if (s.Take("(") && s.Decimal(&fa, &fas) && s.Take("fps)"))
            fps = fa;
        f.type = V4L2_FRMIVAL_TYPE_DISCRETE;
        if (!Interval(a, as, fps, fas, &f.discrete))
            return Note("frame interval of 0");
    } else {
        const bool stepwise = s.Take("Stepwise");
        if ((!stepwise && !s.Take("Continuous")) || !s.Decimal(&a, &as) || !s.Take("s") ||
            !s.Take("-") || !s.Decimal(&b, &bs) || !s.Take("s") ||
            (stepwise && (!s.Take("with step") || !s.Decimal(&st, &sts) || !s.Take("s"))))
            return Note("frame interval of unknown form");
        // The rates are printed slowest first: the longest interval's.
        std::optional<std::int64_t> slow, fast;
        if (s.Take("(") && s.Decimal(&fa, &fas) && s.Take("-") && s.Decimal(&fb, &fbs) &&
            s.Take("fps)"))
            slow = fa, fast = fb;
        f.type = stepwise ? V4L2_FRMIVAL_TYPE_STEPWISE : V4L2_FRMIVAL_TYPE_CONTINUOUS;
        v4l2_frmival_stepwise& w = f.stepwise;
        w.step = {1, 1};
        if (!Interval(a, as, fast, fbs, &w.min) || !Interval(b, bs, slow, fas, &w.max) ||
            (stepwise && !IntervalFromSeconds(st, sts, &w.step)))
            return Note("frame interval of 0");
        if (Shorter(w.max, w.min))
            return Note("frame interval range upside down");
    }
    if (size.intervals.size() >= kMaxIntervals) {
        m_dropIntervals = true;
        return Note("more than " + std::to_string(kMaxIntervals) +
                    " frame intervals; the rest skipped");
    }
    size.intervals.push_back(f);
}

// Keeps the format read, if it is a capture format not yet listed.
void Reader::CloseFormat()
{
    if (!m_format)
        return;
    PixelFormat format = std::move(*m_format);
    m_format.reset();
    const std::size_t line = std::exchange(m_line, m_formatLine);
    if (format.description.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
    } else if (format.description.pixelformat == 0) {
        Note("format without a pixel format");
    } else if (std::any_of(m_d->formats.begin(), m_d->formats.end(), [&](const PixelFormat& f) {
                   return f.description.pixelformat == format.description.pixelformat;
               })) {
        if (!std::exchange(m_formatsRepeat, true))
            Note("format list printed again; its repeats skipped");
    } else if (m_d->formats.size() >= kMaxFormats) {
        if (!std::exchange(m_tooManyFormats, true))
            Note("more than " + std::to_string(kMaxFormats) + " formats; the rest skipped");
    } else {
        m_d->formats.push_back(std::move(format));
    }
    m_line = line;
}

// ---- Inputs --------------------------------------------------------------------

void Reader::InputLine(std::string_view t)
{
    std::string_view key, value;
    if (!SplitField(t, &key, &value))
        return Note("not part of an input list");
    if (key == "Input") {
        CloseInput();
        m_input.emplace();
        m_inputLine = m_line;
        m_inputTyped = false;
        if (!ParseU32(value, &m_input->index)) {
            m_input.reset();
            return Note("input of unknown form");
        }
        return;
    }
    if (!m_input)
        return Note("input field outside an input");
    v4l2_input& in = *m_input;
    // "0x00000002 (Camera)": the number, whatever the words after it.
    std::int64_t number = 0;
    const bool numbered = ParseInt(value.substr(0, value.find(' ')), &number);
    if (key == "Name") {
        CopyText(reinterpret_cast<char*>(in.name), sizeof in.name, value);
    } else if (key == "Type") {
        m_inputTyped = numbered || value.find("Camera") != std::string_view::npos ||
                       value.find("Tuner") != std::string_view::npos;
        in.type = numbered ? static_cast<std::uint32_t>(number)
                  : value.find("Tuner") != std::string_view::npos ? V4L2_INPUT_TYPE_TUNER
                                                                  : V4L2_INPUT_TYPE_CAMERA;
    } else if (key == "Audioset" && numbered) {
        in.audioset = static_cast<std::uint32_t>(number);
    } else if (key == "Tuner" && numbered) {
        in.tuner = static_cast<std::uint32_t>(number);
    } else if (key == "Standard" && numbered) {
        in.std = static_cast<v4l2_std_id>(number);
    } else if (key == "Status" && numbered) {
        in.status = static_cast<std::uint32_t>(number);
    } else if (key == "Capabilities" && numbered) {
        in.capabilities = static_cast<std::uint32_t>(number);
    }
}

void Reader::CloseInput()
{
    if (!m_input)
        return;
    v4l2_input input = *m_input;
    m_input.reset();
    if (!m_inputTyped) {
        const std::string_view name(reinterpret_cast<const char*>(input.name));
        const bool tuner = name.find("Television") != std::string_view::npos ||
                           name.find("Tuner") != std::string_view::npos;
        input.type = tuner ? V4L2_INPUT_TYPE_TUNER : V4L2_INPUT_TYPE_CAMERA;
    }
    const std::size_t line = std::exchange(m_line, m_inputLine);
    if (std::any_of(m_d->inputs.begin(), m_d->inputs.end(),
                    [&](const v4l2_input& in) { return in.index == input.index; })) {
        Note("input " + std::to_string(input.index) + " listed again; skipped");
    } else if (m_d->inputs.size() >= kMaxInputs) {
        if (!std::exchange(m_tooManyInputs, true))
            Note("more than " + std::to_string(kMaxInputs) + " inputs; the rest skipped");
    } else {
        m_d->inputs.push_back(input);
    }
    m_line = line;
}

void Reader::Finish(std::vector<std::string>* notes)
{
    Enter(Section::None);
    if (m_d->inputs.empty() && m_videoInput)
        m_d->inputs.push_back(*m_videoInput);
    // Controls quoted amid a post's words stand for the camera only where
    // nothing else lists its controls.
    if (m_d->controls.empty() && !m_quoted.empty()) {
        m_d->controls = std::move(m_quoted);
        m_d->hasControls = true;
    } else {
        for (const std::size_t line : m_quotes) {
            m_line = line;
            Note("control quoted within the text, not in the camera's listing; skipped");
        }
    }
    std::stable_sort(m_notes.begin(), m_notes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [line, note] : m_notes) notes->push_back(std::move(note));
    if (m_unnoted > 0)
        notes->push_back(m_where + ": " + std::to_string(m_unnoted) + " more lines skipped");
}

}  // namespace

std::uint32_t StandardControlId(std::string_view printedName)
{
    const StandardControl* c = FindStandard(printedName);
    return c ? c->id : 0;
}

std::string DriverControlName(std::string_view printedName)
{
    if (const StandardControl* c = FindStandard(printedName))
        return std::string(c->name);
    std::string name;
    bool wordStart = true;
    for (const char c : printedName) {
        if (c == '_') {
            wordStart = true;
            continue;
        }
        if (wordStart && !name.empty())
            name += ' ';
        name += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        wordStart = false;
    }
    return name;
}

bool ParseCameraDescription(std::string_view text, const std::string& where,
                            CameraDescription* description, std::vector<std::string>* notes,
                            std::string* error)
{
    *description = {};
    const auto fail = [&](const std::string& reason) {
        *description = {};
        *error = where + ": " + reason;
        return false;
    };
    if (text.empty())
        return fail("empty");
    if (text.size() > kMaxDescriptionBytes)
        return fail("larger than " + std::to_string(kMaxDescriptionBytes) + " bytes");
    if (text.find('\0') != std::string_view::npos || !ValidUtf8(text))
        return fail("binary, not text");
    Reader reader(where, description);
    std::size_t number = 0;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        reader.Line(rest.substr(0, end), ++number);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::vector<std::string> found;
    reader.Finish(&found);
    if (!description->hasDriver && !description->hasControls && !description->hasFormats &&
        !description->hasInputs)
        return fail(
            "not a camera description (none of the driver, controls, formats or inputs that "
            "v4l2-ctl prints)");
    notes->insert(notes->end(), std::make_move_iterator(found.begin()),
                  std::make_move_iterator(found.end()));
    return true;
}

}  // namespace replay
