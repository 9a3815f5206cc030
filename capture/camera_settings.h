// What a user set on a camera's control pages, kept per camera and applied
// when that camera is opened again, so that exposure and colour hold from
// one run to the next (the game's background picture depends on them).
//
// One small text file per camera, under $XDG_CONFIG_HOME/orvex/cameras/
// (~/.config when unset), named after what identifies the camera across
// replugging and reboots. One control per line:
//
//     # comments and empty lines are skipped
//     0x009a0901 1 Auto Exposure
//     0x009a0902 250 Exposure Time, Absolute
//
// the control's id in hexadecimal (the kernel's numbering of camera
// controls), its value in decimal, then its name, which is for people only.
// A line that does not read so is skipped on its own, with one line on
// standard error; the others still apply.
#pragma once

#include <string>
#include <vector>

#include "dshow/dshow.h"

// What identifies a camera; empty where the device does not say.
struct CameraIdentity {
    std::string vendorId, productId, serial;  // USB
    std::string busPath;                      // where it is plugged in
    std::string name;                         // what it calls itself
};

struct SavedControl {
    long id = 0;
    long value = 0;
    std::string name;
};

// The camera's file name: from the USB vendor, product and serial where
// there is a serial, else the bus path, else the name; only letters (of any
// script), digits, '.', '-' and '_', the rest replaced by '_'. Distinct
// identities get distinct names: where a name that is not plain ASCII had
// characters replaced, or is long, a short hash of the whole identity is
// added (plain ASCII keeps the name it has always had).
std::string CameraSettingsKey(const CameraIdentity& camera);
// $XDG_CONFIG_HOME/orvex/cameras/<key>, or under ~/.config when unset
// (win/user_folders.h); empty without a home folder.
std::string CameraSettingsPath(const CameraIdentity& camera);

// The controls a file holds, each id once; what was skipped is added to
// *problems, one text per line of the file ("line N: why").
std::vector<SavedControl> ParseCameraSettings(const std::string& text,
                                              std::vector<std::string>* problems);
// A file holding the value of every control that can be set now (inactive
// ones follow a mode control, read-only ones show what the camera measures,
// and buttons are actions: none of them are kept).
std::string FormatCameraSettings(const std::vector<OrvexControlInfo>& controls);

// Of the saved controls, those the camera (with `controls`) takes, in the
// order to set them: the mode controls (automatic exposure, white balance,
// focus, gain, hue) first, since they decide whether the others act. A
// control the camera does not have, or a value outside its range or menu,
// is left out with one text in *problems.
std::vector<SavedControl> ControlsToApply(const std::vector<SavedControl>& saved,
                                          const std::vector<OrvexControlInfo>& controls,
                                          std::vector<std::string>* problems);

// Whether the camera's settings file holds a value for the control.
bool CameraSettingsHold(const CameraIdentity& camera, long id);
// Reads the camera's file and sets what it holds on the device; every
// problem is said in one line on standard error. Nothing happens without a
// file.
void ApplyCameraSettings(IOrvexDeviceControls* device, const CameraIdentity& camera);
// Writes the device's current settings to the camera's file (atomically,
// making the folders). False when it could not be written.
bool SaveCameraSettings(IOrvexDeviceControls* device, const CameraIdentity& camera);
// The same, of controls as given.
bool SaveCameraControls(const std::vector<OrvexControlInfo>& controls,
                        const CameraIdentity& camera);
// Writes text to path atomically, making the folders it needs.
bool WriteCameraFile(const std::string& path, const std::string& text);
