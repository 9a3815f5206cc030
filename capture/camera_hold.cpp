#include "camera_hold.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "capture_graph.h"
#include "capture_internal.h"
#include "mains_region.h"
#include "win/regular_file.h"

namespace {

// Each automatic mode, its manual value, and the controls that follow it.
struct ModeFamily {
    long mode;
    long manual;
    long values[3];
    const char* name;
};
constexpr ModeFamily kFamilies[] = {
    {kControlExposureAuto,
     kExposureManual,
     {kControlExposureAbsolute, kControlExposure, 0},
     "exposure"},
    {kControlWhiteBalanceAuto,
     0,
     {kControlWhiteBalanceTemperature, kControlRedBalance, kControlBlueBalance},
     "white balance"},
    {kControlGainAuto, 0, {kControlGain, 0, 0}, "gain"},
    {kControlFocusAuto, 0, {kControlFocusAbsolute, 0, 0}, "focus"},
};

const ModeFamily* FamilyOf(long mode)
{
    for (const ModeFamily& f : kFamilies)
        if (f.mode == mode)
            return &f;
    return nullptr;
}

const OrvexControlInfo* Find(const std::vector<OrvexControlInfo>& controls, long id)
{
    const auto c = std::find_if(controls.begin(), controls.end(),
                                [id](const OrvexControlInfo& info) { return info.id == id; });
    return c == controls.end() ? nullptr : &*c;
}

bool Offers(const OrvexControlInfo& c, long value)
{
    if (c.type == OrvexControl_Menu)
        return std::any_of(c.menu.begin(), c.menu.end(),
                           [value](const OrvexControlMenuItem& m) { return m.value == value; });
    return value >= c.minimum && value <= c.maximum;
}

// Whether a held control still has the value the hold gave it.
bool Unchanged(const HeldControl& held, const std::vector<OrvexControlInfo>& now)
{
    const OrvexControlInfo* c = Find(now, held.before.id);
    return c != nullptr && c->value == held.held;
}

// Whether the mode and its values all still have what the hold gave them:
// a change of any of them makes the whole mode the user's.
bool Untouched(const HeldMode& m, const std::vector<OrvexControlInfo>& now)
{
    return Unchanged(m.mode, now) &&
           std::all_of(m.values.begin(), m.values.end(),
                       [&](const HeldControl& v) { return Unchanged(v, now); });
}

}  // namespace

const char* HeldModeName(long modeId)
{
    const ModeFamily* f = FamilyOf(modeId);
    return f ? f->name : "";
}

std::vector<HeldMode> PlanCameraHold(const std::vector<OrvexControlInfo>& controls)
{
    std::vector<HeldMode> plan;
    for (const ModeFamily& f : kFamilies) {
        const OrvexControlInfo* mode = Find(controls, f.mode);
        if (mode == nullptr || mode->readOnly || mode->inactive || mode->value == f.manual ||
            !Offers(*mode, f.manual))
            continue;
        HeldMode held{{*mode, f.manual}, {}};
        for (long id : f.values) {
            const OrvexControlInfo* value = id ? Find(controls, id) : nullptr;
            // What the camera shows while automatic is the value it reached.
            if (value != nullptr && !value->readOnly && Offers(*value, value->value))
                held.values.push_back({*value, value->value});
        }
        plan.push_back(std::move(held));
    }
    return plan;
}

std::vector<ControlWrite> HoldWrites(const std::vector<HeldMode>& held)
{
    std::vector<ControlWrite> writes;
    for (const HeldMode& m : held) writes.push_back({m.mode.before.id, m.mode.held});
    for (const HeldMode& m : held)
        for (const HeldControl& v : m.values) writes.push_back({v.before.id, v.held});
    return writes;
}

std::vector<ControlWrite> GiveBackWrites(const std::vector<HeldMode>& held,
                                         const std::vector<OrvexControlInfo>& now)
{
    std::vector<ControlWrite> writes;
    for (const HeldMode& m : held)
        if (Untouched(m, now))
            writes.push_back({m.mode.before.id, m.mode.before.value});
    return writes;
}

std::vector<OrvexControlInfo> ControlsBeforeHold(const std::vector<HeldMode>& held,
                                                 std::vector<OrvexControlInfo> now)
{
    const auto restore = [&](const HeldControl& h) {
        for (OrvexControlInfo& c : now)
            if (c.id == h.before.id) {
                c.value = h.before.value;
                c.inactive = h.before.inactive;
            }
    };
    for (const HeldMode& m : held) {
        if (!Untouched(m, now))
            continue;  // the user's now, as it stands
        restore(m.mode);
        for (const HeldControl& v : m.values) restore(v);
    }
    return now;
}

// ---- the bound camera --------------------------------------------------------

namespace {

// UI thread only; the atomics are read by a host's streaming thread too.
struct BoundHold {
    CameraIdentity camera;
    std::vector<HeldMode> held;
    // The power-line frequency the library chose for the user's region:
    // the control as it was, and the value set (0: none chosen).
    OrvexControlInfo mainsBefore;
    long mainsChosen = 0;
};
BoundHold g_hold;
// Counts the binds: a hold asked for on one camera is not done on another.
std::atomic<unsigned> g_binding{0};
std::atomic<int> g_adjusts{0};
std::atomic<int> g_isHeld{0};
std::atomic<std::thread::id> g_uiThread{};  // the thread that binds the cameras
std::vector<std::string> g_everHeld;        // every mode held since the load, in order
std::string g_everHeldText;                 // the same, joined by ", "
std::string g_mainsText;                    // the last power-line frequency chosen, and why

// The file of what the library changed on a camera: held/<key> in the
// folder that holds cameras/<key>.
std::string HeldFilePath(const CameraIdentity& camera)
{
    const std::string settings = CameraSettingsPath(camera);
    const std::size_t cameras = settings.rfind("/cameras/");
    if (cameras == std::string::npos)
        return {};
    return settings.substr(0, cameras) + "/held/" + settings.substr(cameras + 9);
}

IOrvexDeviceControls* BoundControls()
{
    IOrvexDeviceControls* controls = nullptr;
    if (g_pSourceFilter)
        g_pSourceFilter->QueryInterface(IID_IOrvexDeviceControls,
                                        reinterpret_cast<void**>(&controls));
    return controls;
}

std::string Hex(long id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(id));
    return text;
}

// Says, one line each, what the camera refused; nothing for a camera that
// is gone (it needs nothing).
void SayRefused(const char* doing, const std::vector<ControlSkip>& skipped)
{
    for (const ControlSkip& s : skipped) {
        if (DeviceGone(s.result))
            continue;
        const std::string name = s.control.name.empty() ? Hex(s.write.id) : s.control.name;
        std::fprintf(stderr, "orvex: %s the camera: %s was not set to %ld (%s)\n", doing,
                     name.c_str(), s.write.value,
                     s.reason == ControlSkip::Inactive            ? "inactive"
                     : s.reason == ControlSkip::NoSuchControl     ? "no such control"
                     : s.result == HRESULT_FROM_WIN32(ERROR_BUSY) ? "busy"
                                                                  : "refused");
    }
}

bool AnyRunning(IOrvexDeviceControls* device)
{
    std::vector<OrvexControlInfo> controls;
    return device && SUCCEEDED(device->GetControls(&controls)) && !PlanCameraHold(controls).empty();
}

// Keeps what the camera had before the library changed it (the held modes,
// a power-line frequency chosen) in the camera's file beside its settings,
// or removes the file when nothing is changed.
void KeepHeldFile(const BoundHold& hold)
{
    const std::string path = HeldFilePath(hold.camera);
    if (path.empty())
        return;
    std::vector<OrvexControlInfo> before;
    for (const HeldMode& m : hold.held) before.push_back(m.mode.before);
    if (hold.mainsChosen != 0)
        before.push_back(hold.mainsBefore);
    if (before.empty()) {
        ::unlink(path.c_str());
    } else if (!WriteCameraFile(path, FormatCameraSettings(before))) {
        std::fprintf(stderr,
                     "orvex: %s: the camera's modes from before its hold could not be kept\n",
                     path.c_str());
    }
}

void Hold(IOrvexDeviceControls* device)
{
    std::vector<OrvexControlInfo> controls;
    if (device == nullptr || FAILED(device->GetControls(&controls)))
        return;
    std::vector<HeldMode> plan = PlanCameraHold(controls);
    if (plan.empty())
        return;
    // Kept before the camera is changed: a kill between the two leaves it
    // to the next start.
    g_hold.held.insert(g_hold.held.end(), plan.begin(), plan.end());
    KeepHeldFile(g_hold);
    std::vector<ControlSkip> skipped;
    WriteControls(device, HoldWrites(plan), &skipped);
    SayRefused("holding", skipped);
    for (const HeldMode& m : plan) {
        const std::string name = HeldModeName(m.mode.before.id);
        if (std::find(g_everHeld.begin(), g_everHeld.end(), name) != g_everHeld.end())
            continue;
        g_everHeldText += (g_everHeld.empty() ? "" : ", ") + name;
        g_everHeld.push_back(name);
    }
    g_isHeld = 1;
    g_adjusts = AnyRunning(device) ? 1 : 0;
}

// Gives the held modes back, and with `mains` the power-line frequency
// chosen too (unless the user has changed it since).
void GiveBack(IOrvexDeviceControls* device, bool mains)
{
    const bool giveMains = mains && g_hold.mainsChosen != 0;
    if (g_hold.held.empty() && !giveMains)
        return;
    std::vector<OrvexControlInfo> now;
    if (device && SUCCEEDED(device->GetControls(&now))) {
        std::vector<ControlWrite> writes = GiveBackWrites(g_hold.held, now);
        const OrvexControlInfo* line = Find(now, kControlPowerLineFrequency);
        if (giveMains && line && line->value == g_hold.mainsChosen)
            writes.push_back({kControlPowerLineFrequency, g_hold.mainsBefore.value});
        std::vector<ControlSkip> skipped;
        WriteControls(device, writes, &skipped);
        SayRefused("giving back", skipped);
    }
    g_hold.held.clear();
    if (giveMains)
        g_hold.mainsChosen = 0;
    KeepHeldFile(g_hold);
    g_isHeld = 0;
    g_adjusts = AnyRunning(device) ? 1 : 0;
}

// Where the camera has a power-line control that neither the user nor its
// settings file has set, sets it for the mains of the user's region.
void ChooseMains(IOrvexDeviceControls* device)
{
    std::vector<OrvexControlInfo> controls;
    if (device == nullptr || FAILED(device->GetControls(&controls)))
        return;
    const OrvexControlInfo* line = Find(controls, kControlPowerLineFrequency);
    if (line == nullptr || line->readOnly || CameraSettingsHold(g_hold.camera, line->id))
        return;
    const MainsChoice choice = MainsHere();
    const long value = choice.hz == 50 ? 1 : 2;  // the kernel's menu: 1 50 Hz, 2 60 Hz
    if (!Offers(*line, value))
        return;
    // Said once for a camera, however often it is bound again.
    char said[256];
    if (choice.from.empty())
        std::snprintf(said, sizeof said,
                      "orvex: neither the locale nor the time zone tells the country; the "
                      "camera's power line frequency is set to 50 Hz\n");
    else
        std::snprintf(said, sizeof said,
                      "orvex: the camera's power line frequency is set to %d Hz, the mains of "
                      "%s\n",
                      choice.hz, choice.from.c_str());
    static std::string lastSaid;
    if (lastSaid != CameraSettingsKey(g_hold.camera) + said) {
        lastSaid = CameraSettingsKey(g_hold.camera) + said;
        std::fputs(said, stderr);
    }
    g_mainsText = (choice.hz == 50 ? "50 Hz" : "60 Hz") +
                  (choice.from.empty() ? std::string() : ", from " + choice.from);
    g_hold.mainsBefore = *line;
    g_hold.mainsChosen = value;
    KeepHeldFile(g_hold);
    std::vector<ControlSkip> skipped;
    WriteControls(device, {{kControlPowerLineFrequency, value}}, &skipped);
    SayRefused("setting", skipped);
}

}  // namespace

void orvexRestoreAfterKill(IOrvexDeviceControls* device, const CameraIdentity& camera)
{
    const std::string path = HeldFilePath(camera);
    std::string text;
    int error = 0;
    if (path.empty() || device == nullptr ||
        ReadRegularFile(path, 64 * 1024, &text, &error) != FileRead::Ok)
        return;
    std::vector<std::string> problems;
    std::vector<ControlWrite> modes;
    for (const SavedControl& c : ParseCameraSettings(text, &problems))
        if (FamilyOf(c.id) || c.id == kControlPowerLineFrequency)
            modes.push_back({c.id, c.value});
    std::vector<ControlSkip> skipped;
    WriteControls(device, modes, &skipped);
    SayRefused("giving back", skipped);
    ::unlink(path.c_str());
    std::fprintf(stderr,
                 "orvex: %s: the camera's automatic modes, held by a run that was ended "
                 "without giving them back, were given back\n",
                 path.c_str());
}

void orvexCameraBound(IOrvexDeviceControls* device, const CameraIdentity& camera)
{
    g_uiThread = std::this_thread::get_id();
    g_hold = {};
    g_hold.camera = camera;
    g_isHeld = 0;
    ChooseMains(device);
    g_adjusts = AnyRunning(device) ? 1 : 0;
    ++g_binding;
}

void orvexGiveCameraBack(bool releasing)
{
    IOrvexDeviceControls* device = BoundControls();
    GiveBack(device, releasing);
    SafeRelease(device);
}

void orvexCheckCameraModes()
{
    IOrvexDeviceControls* device = BoundControls();
    g_adjusts = AnyRunning(device) ? 1 : 0;
    SafeRelease(device);
}

std::vector<OrvexControlInfo> orvexControlsToSave(std::vector<OrvexControlInfo> now)
{
    now = ControlsBeforeHold(g_hold.held, std::move(now));
    // The frequency chosen for the region is not the user's.
    if (g_hold.mainsChosen != 0)
        now.erase(std::remove_if(now.begin(), now.end(),
                                 [](const OrvexControlInfo& c) {
                                     return c.id == kControlPowerLineFrequency &&
                                            c.value == g_hold.mainsChosen;
                                 }),
                  now.end());
    return now;
}

std::string orvexHeldModesNow()
{
    std::string names;
    for (const HeldMode& m : g_hold.held)
        names += (names.empty() ? "" : ", ") + std::string(HeldModeName(m.mode.before.id));
    return names;
}

void orvexOnHoldMessage(WPARAM hold, LPARAM binding)
{
    if (static_cast<unsigned>(binding) != g_binding.load())
        return;  // asked of a camera that is no longer bound
    IOrvexDeviceControls* device = BoundControls();
    if (hold)
        Hold(device);
    else
        GiveBack(device, false);
    SafeRelease(device);
}

extern "C" {

void orvexHoldCamera(int hold)
{
    const unsigned binding = g_binding.load();
    if (std::this_thread::get_id() == g_uiThread.load())
        orvexOnHoldMessage(hold != 0, binding);
    else
        PostMessage(orvexLibraryHandle(), WM_HOLD_CAMERA, hold != 0, binding);
}

int orvexIsCameraHeld()
{
    return g_isHeld.load();
}

int orvexCameraAdjusts()
{
    return g_adjusts.load();
}

const char* orvexHeldModeNames()
{
    return g_everHeldText.c_str();
}

const char* orvexMainsChosen()
{
    return g_mainsText.c_str();
}

}  // extern "C"
