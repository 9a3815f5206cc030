// Holding the bound camera still: its automatic modes (exposure, white
// balance, gain, focus) switched to manual at the values they have reached,
// so that the picture stays as it was when a host took it as a reference,
// and given back as they were on every way out.
//
// The modes from before a hold are also kept in a small file of their own
// (orvex/held/<key>, beside the camera's settings file orvex/cameras/<key>), removed when they are
// given back: a program killed while holding leaves the file, and the next
// bind of that camera gives the modes back before anything else.
//
// Where a camera has a power-line frequency control that neither the user
// nor its settings file has set, it is set for the mains of the user's
// region when the camera is bound, and given back with the modes when it
// is released; it is never written into the settings file.
#pragma once

#include <string>
#include <vector>

#include "camera_settings.h"
#include "dshow/devices/control_rules.h"
#include "dshow/dshow.h"

// ---- what a hold is (no device involved)

// A control as it was before the hold, and the value the hold gave it.
struct HeldControl {
    OrvexControlInfo before;
    long held = 0;
};

// One automatic mode held, with the controls that follow it.
struct HeldMode {
    HeldControl mode;
    std::vector<HeldControl> values;
};

// "exposure", "white balance", "gain", "focus"; "" for another id.
const char* HeldModeName(long modeId);

// Of a camera's controls, the automatic modes running now, each with the
// values it has reached. A mode already manual (the user's) is not held.
std::vector<HeldMode> PlanCameraHold(const std::vector<OrvexControlInfo>& controls);
// What the hold writes: each mode to manual, then its values as reached.
std::vector<ControlWrite> HoldWrites(const std::vector<HeldMode>& held);
// What giving back writes, with the controls as they are now: each held
// mode back to its value from before, unless the user has changed the mode
// or one of its values since (the user's change wins: the mode stays as the
// user left it).
std::vector<ControlWrite> GiveBackWrites(const std::vector<HeldMode>& held,
                                         const std::vector<OrvexControlInfo>& now);
// The controls as a settings file keeps them: a held control the user has
// not changed as it was before the hold.
std::vector<OrvexControlInfo> ControlsBeforeHold(const std::vector<HeldMode>& held,
                                                 std::vector<OrvexControlInfo> now);

// ---- the bound camera (UI thread)

// The camera was bound as the source (its identity read); gives back what a
// killed run left held on it. Before its saved settings are applied.
void orvexRestoreAfterKill(IOrvexDeviceControls* device, const CameraIdentity& camera);
// The source is bound with its settings applied: a new camera for the hold.
void orvexCameraBound(IOrvexDeviceControls* device, const CameraIdentity& camera);
// Gives the modes back, when held; called before the source stops or is
// released, and releasing also gives back the power-line frequency chosen
// for the region when it was bound. A camera that is gone needs nothing.
void orvexGiveCameraBack(bool releasing);
// Whether the bound camera has automatic modes running now (the property
// pages may have changed them).
void orvexCheckCameraModes();
// The controls as the camera's settings file is to keep them: what the
// library set (held modes, the region's power-line frequency) is not the
// user's.
std::vector<OrvexControlInfo> orvexControlsToSave(std::vector<OrvexControlInfo> now);

// The modes held now, by name ("exposure, white balance"); empty when none.
std::string orvexHeldModesNow();

// The library's message that does a hold asked for on another thread.
void orvexOnHoldMessage(WPARAM hold, LPARAM binding);
