/*
 * Reads the bound camera's identity from its moniker's property bag into a file-scope global, then
 * restores what a killed run left held, applies its saved settings and starts a new hold record
 * for it. Saving later writes the current controls under that same identity, minus what the
 * library set, so a bind must come before a save.
 */
#include "bound_camera.h"

#include <cstdio>
#include <string>

#include "camera_hold.h"
#include "camera_settings.h"

namespace {

CameraIdentity g_boundCamera;  // UI thread only

std::string BagText(IPropertyBag* bag, const char* name)
{
    VARIANT value;
    VariantInit(&value);
    std::string text;
    // Only a non-null BSTR is taken; a failed read or another variant type leaves the text empty.
    if (SUCCEEDED(bag->Read(name, &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal)
        text = value.bstrVal;
    VariantClear(&value);
    return text;
}

CameraIdentity ReadCameraIdentity(IMoniker* moniker)
{
    CameraIdentity camera;
    IPropertyBag* bag = nullptr;
    if (moniker == nullptr || FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                                            reinterpret_cast<void**>(&bag))))
        return camera;
    camera.vendorId = BagText(bag, "VendorId");
    camera.productId = BagText(bag, "ProductId");
    camera.serial = BagText(bag, "SerialNumber");
    camera.busPath = BagText(bag, "BusPath");
    camera.name = BagText(bag, "FriendlyName");
    bag->Release();
    return camera;
}

IOrvexDeviceControls* ControlsOf(IBaseFilter* source)
{
    IOrvexDeviceControls* controls = nullptr;
    if (source)
        source->QueryInterface(IID_IOrvexDeviceControls, reinterpret_cast<void**>(&controls));
    return controls;
}

}  // namespace

void orvexApplySavedCameraSettings(IMoniker* moniker, IBaseFilter* source)
{
    g_boundCamera = ReadCameraIdentity(moniker);
    IOrvexDeviceControls* controls = ControlsOf(source);
    if (controls) {
        // Giving back a killed run's held modes first lets the saved settings be written last.
        orvexRestoreAfterKill(controls, g_boundCamera);
        ApplyCameraSettings(controls, g_boundCamera);
    }
    // Called even without controls, so the hold state is reset for the new identity.
    orvexCameraBound(controls, g_boundCamera);
    SafeRelease(controls);
}

void orvexSaveCameraSettings(IBaseFilter* source)
{
    IOrvexDeviceControls* controls = ControlsOf(source);
    std::vector<OrvexControlInfo> now;
    // Without controls or their current values, nothing is saved and no message is printed.
    if (controls == nullptr || FAILED(controls->GetControls(&now))) {
        SafeRelease(controls);
        return;
    }
    // What a hold set is the library's, not the user's: the file gets the
    // values from before it.
    if (!SaveCameraControls(orvexControlsToSave(now), g_boundCamera))
        std::fprintf(stderr, "orvex: %s: the camera's settings could not be saved\n",
                     CameraSettingsPath(g_boundCamera).c_str());
    controls->Release();
}
