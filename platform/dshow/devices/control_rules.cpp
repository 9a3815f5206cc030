// The order and the limits of control writes.
#include "dshow/devices/control_rules.h"

#include <algorithm>

namespace {

constexpr long kModeControls[] = {
    kControlExposureAuto,     kControlExposureAutoPriority,
    kControlWhiteBalanceAuto, kControlFocusAuto,
    kControlGainAuto,         kControlHueAuto,
};

const OrvexControlInfo* Find(const std::vector<OrvexControlInfo>& controls, long id)
{
    const auto c = std::find_if(controls.begin(), controls.end(),
                                [id](const OrvexControlInfo& info) { return info.id == id; });
    return c == controls.end() ? nullptr : &*c;
}

// Why the control cannot take the value at all; false when it can.
bool Refuses(const OrvexControlInfo& c, long value, ControlSkip::Reason* reason)
{
    if (c.type == OrvexControl_Button || c.readOnly) {
        *reason = ControlSkip::HoldsNoSetting;
        return true;
    }
    if (c.type == OrvexControl_Menu) {
        *reason = ControlSkip::NotAChoice;
        return std::none_of(c.menu.begin(), c.menu.end(),
                            [value](const OrvexControlMenuItem& m) { return m.value == value; });
    }
    *reason = ControlSkip::OutOfRange;
    return value < c.minimum || value > c.maximum;
}

void Skip(std::vector<ControlSkip>* skipped, const ControlWrite& write, ControlSkip::Reason reason,
          const OrvexControlInfo* control, HRESULT result = S_OK)
{
    if (skipped == nullptr)
        return;
    ControlSkip s;
    s.write = write;
    s.reason = reason;
    if (control)
        s.control = *control;
    s.result = result;
    skipped->push_back(std::move(s));
}

}  // namespace

bool IsModeControl(long id)
{
    return std::find(std::begin(kModeControls), std::end(kModeControls), id) !=
           std::end(kModeControls);
}

bool Settable(const OrvexControlInfo& control)
{
    return !control.inactive && !control.readOnly && control.type != OrvexControl_Button;
}

std::vector<ControlWrite> PlanControlWrites(const std::vector<ControlWrite>& wanted,
                                            const std::vector<OrvexControlInfo>& controls,
                                            std::vector<ControlSkip>* skipped)
{
    std::vector<ControlWrite> modes, values;
    for (const ControlWrite& w : wanted) {
        const OrvexControlInfo* c = Find(controls, w.id);
        ControlSkip::Reason reason = ControlSkip::NoSuchControl;
        if (c == nullptr || Refuses(*c, w.value, &reason)) {
            Skip(skipped, w, reason, c);
            continue;
        }
        (IsModeControl(w.id) ? modes : values).push_back(w);
    }
    modes.insert(modes.end(), values.begin(), values.end());
    return modes;
}

HRESULT WriteControls(IOrvexDeviceControls* device, const std::vector<ControlWrite>& wanted,
                      std::vector<ControlSkip>* skipped)
{
    if (device == nullptr)
        return E_POINTER;
    std::vector<OrvexControlInfo> controls;
    if (const HRESULT hr = device->GetControls(&controls); FAILED(hr))
        return hr;
    const std::vector<ControlWrite> planned = PlanControlWrites(wanted, controls, skipped);
    const auto holds = [&](const ControlWrite& w) {
        const OrvexControlInfo* c = Find(controls, w.id);
        return c && c->value == w.value;
    };
    // The values the device takes as it stands go first, while the modes
    // that govern them are as they are: a mode of the same write may make
    // them inactive ("Default" puts back the manual exposure time, then
    // automatic exposure). What the device does not take now waits for the
    // modes.
    std::vector<ControlWrite> later;
    bool written = false;
    for (const ControlWrite& w : planned) {
        if (IsModeControl(w.id) || holds(w))
            continue;
        const OrvexControlInfo* c = Find(controls, w.id);
        if (c->inactive || FAILED(device->SetControl(w.id, w.value)))
            later.push_back(w);
        else
            written = true;
    }
    for (const ControlWrite& w : planned) {
        if (!IsModeControl(w.id) || holds(w))
            continue;
        if (const HRESULT hr = device->SetControl(w.id, w.value); FAILED(hr))
            Skip(skipped, w, ControlSkip::Refused, Find(controls, w.id), hr);
        else
            written = true;
    }
    // The rest is judged on the controls as the writes left them: besides
    // the modes named here, a driver may let any control grey others (a
    // capture card's automatic chroma gain greys its chroma gain).
    if (written && !later.empty()) {
        std::vector<OrvexControlInfo> now;
        if (SUCCEEDED(device->GetControls(&now)))
            controls = std::move(now);
    }
    for (const ControlWrite& w : later) {
        const OrvexControlInfo* c = Find(controls, w.id);
        if (c && c->inactive)
            Skip(skipped, w, ControlSkip::Inactive, c);
        else if (const HRESULT hr = device->SetControl(w.id, w.value); FAILED(hr))
            Skip(skipped, w, ControlSkip::Refused, c, hr);
    }
    return S_OK;
}
