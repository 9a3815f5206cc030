#include "camera_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "win/regular_file.h"

namespace {

// Far beyond any camera's list of controls.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxControls = 256;

// Controls that decide whether others act: set before the values that
// depend on them.
constexpr long kModeControls[] = {
    0x009A0901,  // exposure: automatic or manual
    0x009A0903,  // exposure: may the frame rate drop
    0x0098090C,  // white balance: automatic
    0x009A090C,  // focus: automatic
    0x00980912,  // gain: automatic
    0x00980919,  // hue: automatic
};

bool IsModeControl(long id)
{
    return std::find(std::begin(kModeControls), std::end(kModeControls), id) !=
           std::end(kModeControls);
}

std::string Hex(long id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(id));
    return text;
}

// Not std::to_string: its helpers' static tables would be exported from
// the library as unique symbols.
std::string Number(long n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%ld", n);
    return text;
}

// A value the user set and the camera keeps: not an action, not what the
// camera measures, not one that follows a mode control now.
bool Settable(const OrvexControlInfo& c)
{
    return !c.inactive && !c.readOnly && c.type != OrvexControl_Button;
}

std::string Describe(const SavedControl& c)
{
    return "control " + Hex(c.id) + (c.name.empty() ? "" : " (" + c.name + ")");
}

// Letters, digits, '.', '-' and '_' of text; anything else becomes '_'.
std::string FileWord(const std::string& text)
{
    std::string word;
    for (unsigned char ch : text)
        word += std::isalnum(ch) || ch == '.' || ch == '-' || ch == '_' ? char(ch) : '_';
    return word;
}

// A name as a line holds it: control characters as spaces, none at either
// end.
std::string Printable(std::string name)
{
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            ch = ' ';
    name.erase(name.find_last_not_of(' ') + 1);
    name.erase(0, name.find_first_not_of(' '));
    return name;
}

// Reads "0x<hex> <decimal> [name]"; false when the line does not read so.
bool ParseLine(const std::string& line, SavedControl* c, std::string* why)
{
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (std::strncmp(p, "0x", 2) != 0 && std::strncmp(p, "0X", 2) != 0) {
        *why = "a line is an id in hexadecimal (0x...), a value and a name";
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long id = std::strtoul(p + 2, &end, 16);
    if (end == p + 2 || errno != 0 || id == 0 || id > 0xFFFFFFFFul ||
        (*end != ' ' && *end != '\t')) {
        *why = "the id is not a number in hexadecimal";
        return false;
    }
    p = end;
    errno = 0;
    const long value = std::strtol(p, &end, 10);
    if (end == p || errno != 0 || (*end != '\0' && *end != ' ' && *end != '\t')) {
        *why = "the value is not a whole number";
        return false;
    }
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    c->id = static_cast<long>(id);
    c->value = value;
    c->name = Printable(p);
    return true;
}

std::string ConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config";
}

bool MakeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::string CameraSettingsKey(const CameraIdentity& camera)
{
    if (!camera.serial.empty())
        return "usb-" + FileWord(camera.vendorId) + "-" + FileWord(camera.productId) + "-" +
               FileWord(camera.serial);
    if (!camera.busPath.empty())
        return "bus-" + FileWord(camera.busPath);
    return "name-" + FileWord(camera.name);
}

std::string CameraSettingsPath(const CameraIdentity& camera)
{
    return ConfigFolder() + "/orvex/cameras/" + CameraSettingsKey(camera);
}

std::vector<SavedControl> ParseCameraSettings(const std::string& text,
                                              std::vector<std::string>* problems)
{
    std::vector<SavedControl> saved;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::string where = "line " + Number(number) + ": ";
        SavedControl c;
        std::string why;
        if (!ParseLine(line, &c, &why)) {
            problems->push_back(where + why + "; skipped");
        } else if (std::any_of(saved.begin(), saved.end(),
                               [&](const SavedControl& s) { return s.id == c.id; })) {
            problems->push_back(where + Describe(c) + " is given twice; skipped");
        } else if (saved.size() == kMaxControls) {
            problems->push_back(where + "more than " + Number(static_cast<long>(kMaxControls)) +
                                " controls; skipped");
        } else {
            saved.push_back(c);
        }
    }
    return saved;
}

std::string FormatCameraSettings(const std::vector<OrvexControlInfo>& controls)
{
    std::string text =
        "# Camera settings, kept by Orvex: one control per line, its id (hexadecimal),\n"
        "# its value, its name. Applied when this camera is opened.\n";
    for (const OrvexControlInfo& c : controls) {
        if (!Settable(c))
            continue;
        text += Hex(c.id) + " " + Number(c.value) + " " + Printable(c.name) + "\n";
    }
    return text;
}

std::vector<SavedControl> ControlsToApply(const std::vector<SavedControl>& saved,
                                          const std::vector<OrvexControlInfo>& controls,
                                          std::vector<std::string>* problems)
{
    std::vector<SavedControl> modes, values;
    for (const SavedControl& s : saved) {
        const auto c = std::find_if(controls.begin(), controls.end(),
                                    [&](const OrvexControlInfo& info) { return info.id == s.id; });
        if (c == controls.end()) {
            problems->push_back(Describe(s) + ": the camera has no such control; skipped");
            continue;
        }
        if (c->type == OrvexControl_Button || c->readOnly) {
            problems->push_back(Describe(s) + ": the camera's control holds no setting; skipped");
            continue;
        }
        bool allowed;
        std::string range;
        if (c->type == OrvexControl_Menu) {
            allowed =
                std::any_of(c->menu.begin(), c->menu.end(),
                            [&](const OrvexControlMenuItem& m) { return m.value == s.value; });
            range = "not one of its choices";
        } else {
            allowed = s.value >= c->minimum && s.value <= c->maximum;
            range = "outside " + Number(c->minimum) + ".." + Number(c->maximum);
        }
        if (!allowed) {
            problems->push_back(Describe(s) + ": " + Number(s.value) + " is " + range +
                                "; skipped");
            continue;
        }
        (IsModeControl(s.id) ? modes : values).push_back(s);
    }
    modes.insert(modes.end(), values.begin(), values.end());
    return modes;
}

void ApplyCameraSettings(IOrvexDeviceControls* device, const CameraIdentity& camera)
{
    const std::string path = CameraSettingsPath(camera);
    std::string text;
    int error = 0;
    const FileRead read = ReadRegularFile(path, kMaxFileBytes, &text, &error);
    if (read == FileRead::Missing || device == nullptr)
        return;
    std::vector<std::string> problems;
    if (read != FileRead::Ok) {
        problems.push_back(DescribeFileRead(read, error, kMaxFileBytes) + "; not applied");
    } else {
        std::vector<OrvexControlInfo> controls;
        const std::vector<SavedControl> saved = ParseCameraSettings(text, &problems);
        if (SUCCEEDED(device->GetControls(&controls))) {
            for (const SavedControl& s : ControlsToApply(saved, controls, &problems)) {
                const HRESULT hr = device->SetControl(s.id, s.value);
                if (FAILED(hr))
                    problems.push_back(Describe(s) + ": the camera refused " + Number(s.value) +
                                       (hr == E_ACCESSDENIED ? " (inactive now)" : "") +
                                       "; skipped");
            }
        }
    }
    for (const std::string& p : problems)
        std::fprintf(stderr, "orvex: %s: %s\n", path.c_str(), p.c_str());
}

bool SaveCameraSettings(IOrvexDeviceControls* device, const CameraIdentity& camera)
{
    std::vector<OrvexControlInfo> controls;
    if (device == nullptr || FAILED(device->GetControls(&controls)))
        return false;
    if (controls.empty())
        return true;  // nothing a user could have set
    const std::string path = CameraSettingsPath(camera);
    return MakeFolders(path.substr(0, path.rfind('/'))) &&
           WriteFileAtomically(path, FormatCameraSettings(controls));
}
