// The virtual device declarations. Every field is checked here, so that the
// rest of the platform can trust a VirtualDevice.
#include "dshow/devices/virtual/virtual_devices.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>

#include "com/utf8.h"
#include "win/regular_file.h"

namespace {

constexpr const char* kPatterns[] = {"smpte",      "smpte75",    "snow",  "black",
                                     "white",      "red",        "green", "blue",
                                     "checkers-1", "checkers-8", "ball",  "bar"};
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kMaxSizes = 64;
constexpr std::size_t kMaxCrossbarInputs = 16;
constexpr std::size_t kMaxFileBytes = 1 << 20;

std::string_view Trim(std::string_view s)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Split(std::string_view s, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = s.find(separator);
        parts.push_back(Trim(s.substr(0, at)));
        if (at == std::string_view::npos)
            return parts;
        s.remove_prefix(at + 1);
    }
}

bool ParseInt(std::string_view s, long long lo, long long hi, int* out)
{
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi)
        return false;
    *out = static_cast<int>(v);
    return true;
}

bool ParseBool(std::string_view s, bool* out)
{
    if (s == "yes" || s == "true" || s == "1")
        return *out = true, true;
    if (s == "no" || s == "false" || s == "0")
        return *out = false, true;
    return false;
}

bool ParseSizes(std::string_view s, std::vector<FrameSize>* sizes)
{
    sizes->clear();
    if (s == "any")
        return true;
    for (std::string_view item : Split(s, ',')) {
        const std::size_t x = item.find('x');
        FrameSize size;
        if (x == std::string_view::npos ||
            !ParseInt(item.substr(0, x), 1, kMaxVirtualFrameSide, &size.width) ||
            !ParseInt(item.substr(x + 1), 1, kMaxVirtualFrameSide, &size.height) ||
            sizes->size() == kMaxSizes)
            return false;
        sizes->push_back(size);
    }
    return true;
}

constexpr const char* kInputTypes[] = {"composite", "s-video", "tuner", "camera"};

// "NAME" or "NAME:TYPE"; a colon followed by anything but a type is a part
// of the name.
void SplitInput(std::string_view item, std::string* name, std::string* type)
{
    const std::size_t colon = item.rfind(':');
    if (colon != std::string_view::npos) {
        const std::string_view t = Trim(item.substr(colon + 1));
        for (const char* known : kInputTypes)
            if (t == known) {
                *name = Trim(item.substr(0, colon));
                *type = t;
                return;
            }
    }
    *name = item;
    *type = "composite";
}

// TYPE WxH[@FPS]; TYPE is RGB24, YUY2, MJPG or four letters and digits.
bool ParseFormat(std::string_view item, DeviceFormat* f)
{
    const std::size_t space = item.find(' ');
    if (space == std::string_view::npos)
        return false;
    const std::string_view type = item.substr(0, space);
    std::string_view rest = Trim(item.substr(space + 1));
    if (type != "RGB24") {
        if (type.size() != 4)
            return false;
        for (char c : type)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
                return false;
    }
    f->type = type;
    int fps = 30;
    const std::size_t at = rest.find('@');
    if (at != std::string_view::npos) {
        if (!ParseInt(rest.substr(at + 1), 1, kMaxVirtualFps, &fps))
            return false;
        rest = rest.substr(0, at);
    }
    f->rate = {static_cast<unsigned>(fps), 1};
    const std::size_t x = rest.find('x');
    return x != std::string_view::npos &&
           ParseInt(rest.substr(0, x), 1, kMaxVirtualFrameSide, &f->size.width) &&
           ParseInt(rest.substr(x + 1), 1, kMaxVirtualFrameSide, &f->size.height);
}

// "046d:0825": the USB vendor and product ids, kept in lower case.
bool ParseUsbIds(std::string_view value, std::string* vendor, std::string* product)
{
    if (value.size() != 9 || value[4] != ':')
        return false;
    std::string ids(value);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i == 4)
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(ids[i])))
            return false;
        ids[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(ids[i])));
    }
    *vendor = ids.substr(0, 4);
    *product = ids.substr(5);
    return true;
}

// A serial number or a port path, as a device would report it.
bool IdentityText(std::string_view value)
{
    if (value.empty() || value.size() > 126)
        return false;
    for (char c : value)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

}  // namespace

bool VirtualDevice::HasControl(std::string_view key) const
{
    for (const std::string& c : controls)
        if (c == key)
            return true;
    return false;
}

bool VirtualDevice::Accepts(int width, int height) const
{
    if (!formats.empty()) {
        for (const DeviceFormat& f : formats)
            if (f.size.width == width && f.size.height == height)
                return true;
        return false;
    }
    if (sizes.empty())
        return width >= 1 && height >= 1 && width <= kMaxVirtualFrameSide &&
               height <= kMaxVirtualFrameSide;
    for (const FrameSize& s : sizes)
        if (s.width == width && s.height == height)
            return true;
    return false;
}

bool ParseVirtualDeviceLine(std::string_view line, VirtualDevice* device, std::string* error)
{
    error->clear();
    line = Trim(line);
    if (line.empty() || line.front() == '#')
        return false;
    const auto fail = [error](std::string why) {
        *error = std::move(why);
        return false;
    };

    VirtualDevice d;
    std::set<std::string, std::less<>> seen;
    bool haveKind = false, haveName = false;
    std::string script, file, pattern;
    bool speedGiven = false, sizesGiven = false;
    for (std::string_view field : Split(line, ';')) {
        if (field.empty())
            continue;  // a trailing or doubled separator
        const std::size_t eq = field.find('=');
        if (eq == std::string_view::npos)
            return fail("field \"" + std::string(field) + "\" is not key=value");
        const std::string key(Trim(field.substr(0, eq)));
        const std::string_view value = Trim(field.substr(eq + 1));
        if (!seen.insert(key).second)
            return fail("field \"" + key + "\" given twice");
        bool ok = true;
        if (key == "name") {
            ok = !value.empty() && value.size() <= kMaxNameBytes && ValidUtf8(value);
            for (char c : value) ok = ok && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
            d.name = value;
            haveName = true;
            if (!ok)
                return fail("name must be 1 to 255 bytes of UTF-8 text without control characters");
        } else if (key == "kind") {
            haveKind = true;
            if (value == "pattern")
                d.kind = VirtualKind::Pattern;
            else if (value == "file")
                d.kind = VirtualKind::File;
            else if (value == "demo")
                d.kind = VirtualKind::Demo;
            else if (value == "mjpeg")
                d.kind = VirtualKind::Mjpeg;
            else if (value == "replay")
                d.kind = VirtualKind::Replay;
            else
                return fail("kind must be pattern, file, mjpeg, demo or replay");
        } else if (key == "sizes") {
            if (!ParseSizes(value, &d.sizes))
                return fail(
                    "sizes must be \"any\" or up to 64 WxH pairs (1 to 4096) separated by commas");
            sizesGiven = true;
        } else if (key == "pattern") {
            pattern = value;
            ok = false;
            for (const char* p : kPatterns) ok = ok || value == p;
            if (!ok)
                return fail("unknown pattern \"" + pattern + "\"");
        } else if (key == "file" || key == "script") {
            if (value.empty() || value.find('\0') != std::string_view::npos)
                return fail(key + " needs a path");
            (key == "file" ? file : script) = value;
        } else if (key == "crossbar") {
            for (std::string_view input : Split(value, ',')) {
                if (input.empty() || d.crossbarInputs.size() == kMaxCrossbarInputs ||
                    !ValidUtf8(input))
                    return fail(
                        "crossbar must list 1 to 16 non-empty input names separated by commas");
                std::string name, type;
                SplitInput(input, &name, &type);
                if (name.empty())
                    return fail(
                        "crossbar must list 1 to 16 non-empty input names separated by commas");
                d.crossbarInputs.push_back(std::move(name));
                d.crossbarTypes.push_back(std::move(type));
            }
        } else if (key == "formats") {
            for (std::string_view item : Split(value, ',')) {
                DeviceFormat f;
                if (d.formats.size() == kMaxVirtualFormats || !ParseFormat(item, &f))
                    return fail(
                        "formats must list up to 64 formats \"TYPE WxH\" or \"TYPE WxH@FPS\" "
                        "(TYPE RGB24 or four letters or digits, sides 1 to 4096, 1 to 240 "
                        "frames a second) separated by commas");
                d.formats.push_back(std::move(f));
            }
        } else if (key == "controls") {
            for (std::string_view item : Split(value, ',')) {
                if (item == "all") {
                    for (const char* k : kVirtualControlKeys)
                        if (!d.HasControl(k))
                            d.controls.emplace_back(k);
                    continue;
                }
                bool known = false;
                for (const char* k : kVirtualControlKeys) known = known || item == k;
                if (!known)
                    return fail("unknown control \"" + std::string(item) + "\"");
                if (!d.HasControl(item))
                    d.controls.emplace_back(item);
            }
        } else if (key == "busy-controls") {
            for (std::string_view item : Split(value, ',')) {
                bool known = false;
                for (const char* k : kVirtualControlKeys) known = known || item == k;
                if (!known)
                    return fail("unknown control \"" + std::string(item) + "\"");
                d.busyControls.emplace_back(item);
            }
        } else if (key == "stream-config") {
            ok = ParseBool(value, &d.streamConfig);
        } else if (key == "no-pages") {
            for (std::string_view item : Split(value, ',')) {
                if (item == "device")
                    d.devicePages = false;
                else if (item == "format")
                    d.formatPages = false;
                else if (item == "crossbar")
                    d.crossbarPages = false;
                else
                    return fail("no-pages must list device, format or crossbar");
            }
        } else if (key == "video-port") {
            ok = ParseBool(value, &d.videoPort);
        } else if (key == "dv-decoder") {
            ok = ParseBool(value, &d.dvDecoder);
        } else if (key == "name-unreadable") {
            ok = ParseBool(value, &d.nameUnreadable);
        } else if (key == "compressed-only") {
            ok = ParseBool(value, &d.compressedOnly);
        } else if (key == "format") {
            if (value == "videoinfo")
                d.videoInfo = true;
            else if (value == "other")
                d.videoInfo = false;
            else
                return fail("format must be videoinfo or other");
        } else if (key == "fail-after") {
            if (!ParseInt(value, 1, 1000000000, &d.failAfter))
                return fail("fail-after must be a frame count from 1 to 1000000000");
        } else if (key == "stall-after") {
            if (!ParseInt(value, 1, 1000000000, &d.stallAfter))
                return fail("stall-after must be a frame count from 1 to 1000000000");
        } else if (key == "speed") {
            if (!ParseInt(value, 1, kMaxDemoSpeed, &d.speed))
                return fail("speed must be a whole number from 1 to 1000");
            speedGiven = true;
        } else if (key == "mains") {
            if (value != "50" && value != "60")
                return fail("mains must be 50 or 60");
            d.mains = value == "50" ? 50 : 60;
        } else if (key == "usb") {
            if (!ParseUsbIds(value, &d.vendorId, &d.productId))
                return fail("usb must be VVVV:PPPP, two four-digit hexadecimal numbers");
        } else if (key == "serial" || key == "bus-path") {
            if (!IdentityText(value))
                return fail(key + " must be 1 to 126 printable ASCII characters");
            (key == "serial" ? d.serial : d.busPath) = value;
        } else {
            return fail("unknown field \"" + key + "\"");
        }
        if (!ok)
            return fail(key + " must be yes or no");
    }
    if (!haveName)
        return fail("no name");
    if (!haveKind)
        return fail("no kind");
    if (!pattern.empty() && d.kind != VirtualKind::Pattern)
        return fail("pattern belongs to kind pattern");
    const bool replay = d.kind == VirtualKind::Replay;
    const bool fromFile = d.kind == VirtualKind::File || d.kind == VirtualKind::Mjpeg || replay;
    const bool demoScene = d.kind == VirtualKind::Demo || replay;
    if (!file.empty() && !fromFile)
        return fail("file belongs to kinds file, mjpeg and replay");
    if (!script.empty() && !demoScene)
        return fail("script belongs to kinds demo and replay");
    if (speedGiven && !demoScene)
        return fail("speed belongs to kinds demo and replay");
    if (fromFile && file.empty())
        return fail(std::string("kind ") +
                    (d.kind == VirtualKind::File    ? "file"
                     : d.kind == VirtualKind::Mjpeg ? "mjpeg"
                                                    : "replay") +
                    " needs file=PATH");
    if (replay && (sizesGiven || !d.formats.empty() || !d.controls.empty() ||
                   !d.crossbarInputs.empty() || d.compressedOnly))
        return fail("kind replay takes its formats, controls and inputs from its file");
    if (!d.formats.empty() && (sizesGiven || d.compressedOnly))
        return fail("formats replaces sizes and compressed-only");
    if (d.kind == VirtualKind::Mjpeg) {
        // Its pictures are Motion-JPEG already; it has no other type to offer.
        for (const DeviceFormat& f : d.formats)
            if (f.type != "MJPG")
                return fail("kind mjpeg offers MJPG formats only");
        if (d.formats.empty())
            d.compressedOnly = true;
    }
    if (!pattern.empty())
        d.pattern = pattern;
    d.path = fromFile ? file : script;
    if (replay)
        d.script = script;
    *device = std::move(d);
    return true;
}

std::vector<VirtualDevice> ParseVirtualDevices(std::string_view text, const std::string& where)
{
    std::vector<VirtualDevice> devices;
    int number = 0;
    for (std::string_view line : Split(text, '\n')) {
        ++number;
        VirtualDevice d;
        std::string error;
        if (ParseVirtualDeviceLine(line, &d, &error))
            devices.push_back(std::move(d));
        else if (!error.empty())
            std::fprintf(stderr, "%s:%d: %s; line skipped\n", where.c_str(), number, error.c_str());
    }
    return devices;
}

std::vector<VirtualDevice> LoadVirtualDevices()
{
    const char* path = std::getenv("ORVEX_VIRTUAL_DEVICES");
    if (path == nullptr || *path == '\0')
        return {};
    std::string text;
    int error = 0;
    const FileRead read = ReadRegularFile(path, kMaxFileBytes, &text, &error);
    if (read != FileRead::Ok) {
        std::fprintf(stderr, "ORVEX_VIRTUAL_DEVICES: %s: %s; no virtual device\n", path,
                     DescribeFileRead(read, error, kMaxFileBytes).c_str());
        return {};
    }
    return ParseVirtualDevices(text, path);
}
