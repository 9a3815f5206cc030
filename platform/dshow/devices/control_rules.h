// The rules every writer of a device's controls follows (the device
// controls page, the per-camera settings, the capture library's hold of a
// camera's automatic modes): which controls are modes, what may be
// written, in which order, and the one call that writes a set of values.
// Also the one home of the control ids: the kernel's numbering of camera
// controls, which virtual devices use as well.
#pragma once

#include <string>
#include <vector>

#include "dshow/dshow.h"

// ---- control ids
constexpr long kControlBrightness = 0x00980900;
constexpr long kControlContrast = 0x00980901;
constexpr long kControlSaturation = 0x00980902;
constexpr long kControlWhiteBalanceAuto = 0x0098090C;
constexpr long kControlRedBalance = 0x0098090E;
constexpr long kControlBlueBalance = 0x0098090F;
constexpr long kControlExposure = 0x00980911;
constexpr long kControlGainAuto = 0x00980912;
constexpr long kControlGain = 0x00980913;
constexpr long kControlSharpness = 0x0098091B;
constexpr long kControlPowerLineFrequency = 0x00980918;
constexpr long kControlHueAuto = 0x00980919;
constexpr long kControlWhiteBalanceTemperature = 0x0098091A;
constexpr long kControlBacklightCompensation = 0x0098091C;
constexpr long kControlExposureAuto = 0x009A0901;
constexpr long kControlExposureAbsolute = 0x009A0902;
constexpr long kControlExposureAutoPriority = 0x009A0903;
constexpr long kControlPanReset = 0x009A0906;
constexpr long kControlFocusAbsolute = 0x009A090A;
constexpr long kControlFocusAuto = 0x009A090C;

// Values of kControlExposureAuto.
constexpr long kExposureManual = 1;
constexpr long kExposureAperturePriority = 3;

// ---- which controls are what
// A mode decides whether other controls act (automatic exposure, white
// balance, focus, gain, hue; whether the frame rate may drop for
// exposure): it is written before the values that depend on it.
COM_API bool IsModeControl(long id);
// A value a user sets and the device keeps: not an action, not what the
// device only reports, not one that follows a mode control now.
COM_API bool Settable(const OrvexControlInfo& control);

// ---- writing values
struct ControlWrite {
    long id = 0;
    long value = 0;
};

// A value that was not written, and why.
struct ControlSkip {
    enum Reason {
        NoSuchControl,   // the device has no control of that id
        HoldsNoSetting,  // an action or a control the device only reports
        OutOfRange,      // outside the control's range
        NotAChoice,      // not one of the menu's items
        Inactive,        // follows a mode control, once the write's modes are set
        Refused,         // the device refused it (result)
    };
    ControlWrite write;
    Reason reason = NoSuchControl;
    OrvexControlInfo control;  // the device's control; empty for NoSuchControl
    HRESULT result = S_OK;     // Refused: what the device answered
};

// Of the values wanted, those a device with these controls may be given:
// the modes first, then the values that may depend on them, each group in
// the order wanted. What may not be written is added to *skipped
// (may be null) in the order wanted.
COM_API std::vector<ControlWrite> PlanControlWrites(const std::vector<ControlWrite>& wanted,
                                                    const std::vector<OrvexControlInfo>& controls,
                                                    std::vector<ControlSkip>* skipped);

// Writes the values to the device, each at most once more than it needs:
// the values the device takes as it stands (a mode of the same write may
// make them inactive), then the modes, then the values that were inactive
// or refused before, judged on the device's controls as the modes left
// them. A value the device already holds is not written. The result of
// reading the device's controls when that fails (nothing is written), else
// S_OK; what was not written is in *skipped (may be null), in the order
// found.
COM_API HRESULT WriteControls(IOrvexDeviceControls* device, const std::vector<ControlWrite>& wanted,
                              std::vector<ControlSkip>* skipped);
