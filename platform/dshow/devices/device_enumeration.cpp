// The system device enumerator: the video input category lists the cameras
// and then the virtual devices, each as a moniker that binds to the
// device's properties and to a new source filter for it.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/base/enumerator.h"
#include "dshow/devices/device_backend.h"
#include "dshow/devices/source_filter.h"
#include "dshow/devices/v4l2/camera_probe.h"
#include "dshow/devices/virtual/virtual_backend.h"
#include "dshow/dshow.h"

namespace {

// The devices of the video input category, in its order.
std::vector<DevicePtr> EnumerateDevices()
{
    std::vector<DevicePtr> devices;
    AddCameras(&devices);
    AddVirtualDevices(&devices);
    return devices;
}

class CPropertyBag final : public CUnknown, public IPropertyBag {
public:
    explicit CPropertyBag(DevicePtr device)
        : CUnknown("Property bag", nullptr), m_device(std::move(device))
    {
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IPropertyBag)
            return GetInterface(static_cast<IPropertyBag*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT Read(const char* name, VARIANT* value, void*) override
    {
        if (name == nullptr || value == nullptr)
            return E_POINTER;
        std::string answer;
        if (std::strcmp(name, "FriendlyName") == 0) {
            if (!m_device->Features().nameReadable)
                return E_FAIL;
            answer = m_device->Name();
        } else if (!IdentityProperty(m_device->Identity(), name, &answer)) {
            return E_FAIL;
        }
        BSTR text = SysAllocString(answer.c_str());
        if (text == nullptr)
            return E_OUTOFMEMORY;
        value->vt = VT_BSTR;
        value->bstrVal = text;
        return S_OK;
    }

private:
    DevicePtr m_device;
};

class CDeviceMoniker final : public CUnknown, public IMoniker {
public:
    explicit CDeviceMoniker(DevicePtr device)
        : CUnknown("Device moniker", nullptr), m_device(std::move(device))
    {
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IMoniker)
            return GetInterface(static_cast<IMoniker*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT BindToStorage(void*, IMoniker*, REFIID riid, void** ppv) override
    {
        return HandOutNewObject(new CPropertyBag(m_device), riid, ppv);
    }
    HRESULT BindToObject(void*, IMoniker*, REFIID riid, void** ppv) override
    {
        return CreateDeviceSourceFilter(m_device, riid, ppv);
    }

private:
    DevicePtr m_device;
};

// The devices of one enumeration; each Next makes new monikers.
using CEnumMoniker = CEnumerator<IEnumMoniker, IID_IEnumMoniker, IMoniker, DevicePtr>;

IMoniker* HandOutMoniker(const DevicePtr& device)
{
    IMoniker* moniker = nullptr;
    HandOutNewObject(new CDeviceMoniker(device), IID_IMoniker, reinterpret_cast<void**>(&moniker));
    return moniker;
}

class CSystemDeviceEnum final : public CUnknown, public ICreateDevEnum {
public:
    CSystemDeviceEnum() : CUnknown("System device enumerator", nullptr) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_ICreateDevEnum)
            return GetInterface(static_cast<ICreateDevEnum*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (category != CLSID_VideoInputDeviceCategory)
            return S_FALSE;
        std::vector<DevicePtr> devices = EnumerateDevices();
        if (devices.empty())
            return S_FALSE;
        return HandOutNewObject(
            new CEnumMoniker("Moniker enumerator", std::move(devices), HandOutMoniker),
            IID_IEnumMoniker, reinterpret_cast<void**>(out));
    }
};

}  // namespace

bool IdentityProperty(const DeviceIdentity& identity, const char* name, std::string* value)
{
    const struct {
        const char* name;
        const std::string& value;
    } properties[] = {
        {"VendorId", identity.vendorId},
        {"ProductId", identity.productId},
        {"SerialNumber", identity.serial},
        {"BusPath", identity.busPath},
    };
    for (const auto& p : properties)
        if (std::strcmp(name, p.name) == 0 && !p.value.empty()) {
            *value = p.value;
            return true;
        }
    return false;
}

HRESULT CreateSystemDeviceEnum(REFIID riid, void** ppv)
{
    return HandOutNewObject(new CSystemDeviceEnum, riid, ppv);
}

namespace {
// The enumerator is part of the platform: no registry entry needed.
const bool g_systemDeviceEnumRegistered =
    (CoRegisterBuiltinClass(CLSID_SystemDeviceEnum, CreateSystemDeviceEnum), true);
}  // namespace
