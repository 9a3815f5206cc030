#include "camera_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "dshow/devices/control_rules.h"
#include "win/regular_file.h"

namespace {

// Far beyond any camera's list of controls.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxControls = 256;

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

std::vector<ControlWrite> Writes(const std::vector<SavedControl>& saved)
{
    std::vector<ControlWrite> writes;
    for (const SavedControl& s : saved) writes.push_back({s.id, s.value});
    return writes;
}

// The saved control of that id (each id is saved once).
const SavedControl* Saved(const std::vector<SavedControl>& saved, long id)
{
    const auto s = std::find_if(saved.begin(), saved.end(),
                                [id](const SavedControl& c) { return c.id == id; });
    return s == saved.end() ? nullptr : &*s;
}

// What is said of a saved value that was not set.
std::string Problem(const std::vector<SavedControl>& saved, const ControlSkip& skip)
{
    const SavedControl* s = Saved(saved, skip.write.id);
    const std::string what = Describe(s ? *s : SavedControl{skip.write.id, skip.write.value, {}});
    const std::string value = Number(skip.write.value);
    const OrvexControlInfo& c = skip.control;
    switch (skip.reason) {
        case ControlSkip::NoSuchControl:
            return what + ": the camera has no such control; skipped";
        case ControlSkip::HoldsNoSetting:
            return what + ": the camera's control holds no setting; skipped";
        case ControlSkip::OutOfRange:
            return what + ": " + value + " is outside " + Number(c.minimum) + ".." +
                   Number(c.maximum) + "; skipped";
        case ControlSkip::NotAChoice:
            return what + ": " + value + " is not one of its choices; skipped";
        case ControlSkip::Inactive:
            return what + ": the camera refused " + value + " (inactive now); skipped";
        case ControlSkip::Refused:
            break;
    }
    return what + ": the camera refused " + value +
           (skip.result == E_ACCESSDENIED ? " (inactive now)" : "") + "; skipped";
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
    std::vector<ControlSkip> skipped;
    const std::vector<ControlWrite> planned = PlanControlWrites(Writes(saved), controls, &skipped);
    for (const ControlSkip& s : skipped) problems->push_back(Problem(saved, s));
    std::vector<SavedControl> steps;
    for (const ControlWrite& w : planned) steps.push_back(*Saved(saved, w.id));
    return steps;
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
        const std::vector<SavedControl> saved = ParseCameraSettings(text, &problems);
        std::vector<ControlSkip> skipped;
        WriteControls(device, Writes(saved), &skipped);
        for (const ControlSkip& s : skipped) problems.push_back(Problem(saved, s));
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
