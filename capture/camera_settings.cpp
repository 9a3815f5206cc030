/*
 * Keeps a camera's control values in a small text file and sets them again when the camera is
 * opened. CameraSettingsKey turns the camera's identity into a file name, and CameraSettingsPath
 * places that name under the user's config folder. ParseCameraSettings reads a file into
 * SavedControl entries and collects one problem text per skipped line. FormatCameraSettings writes
 * the current settable controls back in the same line format. ApplyCameraSettings and
 * ControlsToApply pass the saved values to the device-control rules as id/value writes, and turn
 * every skip into one readable problem.
 */
#include "camera_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "dshow/devices/control_rules.h"
#include "win/regular_file.h"
#include "win/user_folders.h"

namespace {

// Far beyond any camera's list of controls.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
// ParseCameraSettings keeps at most this many controls, and each line past it is reported as
// skipped.
constexpr std::size_t kMaxControls = 256;
// A settings file's name, well within the 255 bytes a name may have.
constexpr std::size_t kMaxKeyBytes = 200;

// Formats the id as 0x and eight zero-padded hex digits, for example 0x9a0901 becomes
// "0x009a0901", which ParseLine reads back.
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

// The length of the well-formed UTF-8 sequence at text[i] of a character
// from U+00A0 up (a letter of another script, as far as a file name is
// concerned); 0 when there is none.
std::size_t Utf8Letter(const std::string& text, std::size_t i)
{
    // Worked example: "é" is C3 A9. The lead byte C3 gives length 2, and the payload starts as C3
    // & 0x1F = 0x03. It then becomes 0x03 << 6 | 0x29 = 0xE9, which is at least 0xA0, so 2 is
    // returned.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0                 ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 0;
    // A sequence cut off by the end of the text is not a letter.
    if (length == 0 || i + length > text.size())
        return 0;
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        // Every byte after the lead must be a continuation byte (10xxxxxx).
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // These minimums reject overlong encodings. For two bytes, the minimum also rejects
    // U+0080..U+009F, which are control characters.
    const std::uint32_t least[] = {0, 0, 0xA0, 0x800, 0x10000};
    const bool ok =
        code >= least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    return ok ? length : 0;
}

// Letters, digits, '.', '-' and '_' of text, and the letters of other
// scripts; anything else becomes '_' (*replaced then says so).
std::string FileWord(const std::string& text, bool* replaced)
{
    std::string word;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        // Single bytes pass only as ASCII letters, digits or '.', '-' and '_'; for example "Cam 2"
        // becomes "Cam_2" and sets *replaced.
        if (std::isalnum(ch) || ch == '.' || ch == '-' || ch == '_') {
            word += char(ch);
            ++i;
        } else if (const std::size_t n = ch >= 0x80 ? Utf8Letter(text, i) : 0; n > 0) {
            word.append(text, i, n);
            i += n;
        } else {
            // *replaced is only ever set, never cleared, so one flag can gather the result over
            // several calls.
            word += '_';
            *replaced = true;
            ++i;
        }
    }
    return word;
}

bool Ascii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// Eight hexadecimal digits of a 64-bit FNV-1a hash of the text.
std::string ShortHash(const std::string& text)
{
    // These are the 64-bit FNV-1a offset basis and prime.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
    char hex[9];
    // The high half is folded into the low half with XOR, and the 32 bits left print as eight hex
    // digits.
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(h ^ (h >> 32)));
    return hex;
}

// A name as a line holds it: control characters as spaces, none at either
// end.
std::string Printable(std::string name)
{
    // Control characters and DEL become spaces, so a name can never break or end a line early.
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            ch = ' ';
    // On an all-space name, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    name.erase(0, name.find_first_not_of(' '));
    return name;
}

// Reads "0x<hex> <decimal> [name]"; false when the line does not read so.
bool ParseLine(const std::string& line, SavedControl* c, std::string* why)
{
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    // The line must start with 0x or 0X after blanks; ParseLine checks this itself because strtoul
    // is given the digits after the prefix.
    if (std::strncmp(p, "0x", 2) != 0 && std::strncmp(p, "0X", 2) != 0) {
        *why = "a line is an id in hexadecimal (0x...), a value and a name";
        return false;
    }
    char* end = nullptr;
    // errno is cleared first, so that an ERANGE from strtoul can be told apart from an earlier
    // error.
    errno = 0;
    const unsigned long id = std::strtoul(p + 2, &end, 16);
    // The id must be nonzero and fit in 32 bits, and a blank must follow it. So "0x12abcZ 1"
    // fails, and so does a line that holds only an id.
    if (end == p + 2 || errno != 0 || id == 0 || id > 0xFFFFFFFFul ||
        (*end != ' ' && *end != '\t')) {
        *why = "the id is not a number in hexadecimal";
        return false;
    }
    p = end;
    errno = 0;
    // strtol skips the blanks before the value itself. The value may end the line, so the name is
    // optional.
    const long value = std::strtol(p, &end, 10);
    if (end == p || errno != 0 || (*end != '\0' && *end != ' ' && *end != '\t')) {
        *why = "the value is not a whole number";
        return false;
    }
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    // For example, "0x009a0902 250 Exposure Time" gives id 0x9a0902, value 250 and the name
    // "Exposure Time".
    c->id = static_cast<long>(id);
    c->value = value;
    c->name = Printable(p);
    return true;
}

bool MakeFolders(const std::string& path)
{
    // The search starts at index 1 so that a leading '/' does not ask for an empty folder. Each
    // parent is created with its result ignored, and only the last mkdir decides the outcome.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    // A folder that already exists counts as success.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::vector<ControlWrite> Writes(const std::vector<SavedControl>& saved)
{
    std::vector<ControlWrite> writes;
    // The names are dropped here; only the id and value reach the device.
    for (const SavedControl& s : saved) writes.push_back({s.id, s.value});
    return writes;
}

// The saved control of that id (each id is saved once).
const SavedControl* Saved(const std::vector<SavedControl>& saved, long id)
{
    // Finds the first entry with that id by a linear search.
    const auto s = std::find_if(saved.begin(), saved.end(),
                                [id](const SavedControl& c) { return c.id == id; });
    return s == saved.end() ? nullptr : &*s;
}

// What is said of a saved value that was not set.
std::string Problem(const std::vector<SavedControl>& saved, const ControlSkip& skip)
{
    const SavedControl* s = Saved(saved, skip.write.id);
    // An id that is not among the saved entries is described without a name.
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
            // A Refused skip falls through to the text below, which calls an E_ACCESSDENIED
            // refusal inactive.
            break;
    }
    return what + ": the camera refused " + value +
           (skip.result == E_ACCESSDENIED ? " (inactive now)" : "") + "; skipped";
}

}  // namespace

std::string CameraSettingsKey(const CameraIdentity& camera)
{
    bool replaced = false;
    std::string key, from;
    // The USB ids and serial are preferred when there is a serial. For example, 046d/0825/ABC
    // gives "usb-046d-0825-ABC".
    if (!camera.serial.empty()) {
        from = camera.vendorId + camera.productId + camera.serial;
        key = "usb-" + FileWord(camera.vendorId, &replaced) + "-" +
              FileWord(camera.productId, &replaced) + "-" + FileWord(camera.serial, &replaced);
    } else if (!camera.busPath.empty()) {
        from = camera.busPath;
        key = "bus-" + FileWord(camera.busPath, &replaced);
    } else {
        from = camera.name;
        key = "name-" + FileWord(camera.name, &replaced);
    }
    // A key from plain ASCII is what it has always been, so that no saved
    // file is lost. Otherwise two identities that differ only in what was
    // replaced (or beyond what a file name holds) must not share a key.
    if ((replaced && !Ascii(from)) || key.size() > kMaxKeyBytes) {
        std::size_t cut = std::min(key.size(), kMaxKeyBytes);
        while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
        key = key.substr(0, cut) + "-" +
              ShortHash(camera.vendorId + '\0' + camera.productId + '\0' + camera.serial + '\0' +
                        camera.busPath + '\0' + camera.name);
    }
    return key;
}

std::string CameraSettingsPath(const CameraIdentity& camera)
{
    const std::string config = UserConfigFolder();
    // An empty path means there is no config folder, and every caller then does nothing.
    return config.empty() ? std::string() : config + "/orvex/cameras/" + CameraSettingsKey(camera);
}

std::vector<SavedControl> ParseCameraSettings(const std::string& text,
                                              std::vector<std::string>* problems)
{
    std::vector<SavedControl> saved;
    std::istringstream lines(text);
    std::string line;
    // Every line is counted, comments and blanks included, so "line N" matches the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        // Drops the '\r' of CRLF files so it does not reach the name.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        // Blank lines and lines whose first non-blank character is '#' are skipped without a
        // problem.
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::string where = "line " + Number(number) + ": ";
        SavedControl c;
        std::string why;
        if (!ParseLine(line, &c, &why)) {
            problems->push_back(where + why + "; skipped");
        } else if (std::any_of(saved.begin(), saved.end(),
                               [&](const SavedControl& s) { return s.id == c.id; })) {
            // The first line with an id wins. A duplicate is reported before the count limit is
            // checked.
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
        // Settable decides which controls are kept; the others get no line at all.
        if (!Settable(c))
            continue;
        // Writes the same "hex value name" form that ParseLine accepts, so a saved file reads back
        // unchanged.
        text += Hex(c.id) + " " + Number(c.value) + " " + Printable(c.name) + "\n";
    }
    return text;
}

std::vector<SavedControl> ControlsToApply(const std::vector<SavedControl>& saved,
                                          const std::vector<OrvexControlInfo>& controls,
                                          std::vector<std::string>* problems)
{
    std::vector<ControlSkip> skipped;
    // PlanControlWrites orders and filters the writes against the camera's controls and reports
    // each write it leaves out.
    const std::vector<ControlWrite> planned = PlanControlWrites(Writes(saved), controls, &skipped);
    for (const ControlSkip& s : skipped) problems->push_back(Problem(saved, s));
    std::vector<SavedControl> steps;
    // Each planned write is mapped back by id to its saved entry, so the step keeps its name.
    for (const ControlWrite& w : planned) steps.push_back(*Saved(saved, w.id));
    return steps;
}

bool CameraSettingsHold(const CameraIdentity& camera, long id)
{
    const std::string path = CameraSettingsPath(camera);
    std::string text;
    int error = 0;
    // A missing, unreadable or oversized file counts as holding nothing, and parse problems are
    // discarded.
    if (path.empty() || ReadRegularFile(path, kMaxFileBytes, &text, &error) != FileRead::Ok)
        return false;
    std::vector<std::string> problems;
    const std::vector<SavedControl> saved = ParseCameraSettings(text, &problems);
    return Saved(saved, id) != nullptr;
}

void ApplyCameraSettings(IOrvexDeviceControls* device, const CameraIdentity& camera)
{
    const std::string path = CameraSettingsPath(camera);
    if (path.empty() || device == nullptr)
        return;
    std::string text;
    int error = 0;
    const FileRead read = ReadRegularFile(path, kMaxFileBytes, &text, &error);
    // Having no file is the normal case and is not reported.
    if (read == FileRead::Missing)
        return;
    std::vector<std::string> problems;
    if (read != FileRead::Ok) {
        // Any other read failure gives one problem, and nothing is applied.
        problems.push_back(DescribeFileRead(read, error, kMaxFileBytes) + "; not applied");
    } else {
        const std::vector<SavedControl> saved = ParseCameraSettings(text, &problems);
        std::vector<ControlSkip> skipped;
        // The writes go in file order, and the controls WriteControls skips come back to be
        // reported.
        WriteControls(device, Writes(saved), &skipped);
        for (const ControlSkip& s : skipped) problems.push_back(Problem(saved, s));
    }
    for (const std::string& p : problems)
        std::fprintf(stderr, "orvex: %s: %s\n", path.c_str(), p.c_str());
}

bool SaveCameraSettings(IOrvexDeviceControls* device, const CameraIdentity& camera)
{
    std::vector<OrvexControlInfo> controls;
    // A null device or a failed GetControls returns false without touching the file.
    if (device == nullptr || FAILED(device->GetControls(&controls)))
        return false;
    return SaveCameraControls(controls, camera);
}

bool SaveCameraControls(const std::vector<OrvexControlInfo>& controls, const CameraIdentity& camera)
{
    if (controls.empty())
        return true;  // nothing a user could have set
    return WriteCameraFile(CameraSettingsPath(camera), FormatCameraSettings(controls));
}

bool WriteCameraFile(const std::string& path, const std::string& text)
{
    // The folder is everything before the last '/'. An empty path fails before any folder is made.
    return !path.empty() && MakeFolders(path.substr(0, path.rfind('/'))) &&
           WriteFileAtomically(path, text);
}
