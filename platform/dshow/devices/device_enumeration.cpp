// The system device enumerator: the video input category lists the cameras
// and then the virtual devices, each as a moniker that binds to the
// device's properties and to a new source filter for it.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/base/enumerator.h"
#include "dshow/devices/camera_probe.h"
#include "dshow/devices/device_identity.h"
#include "dshow/devices/source_filter.h"
#include "dshow/devices/virtual_devices.h"
#include "dshow/dshow.h"

namespace {

// The devices of the video input category, in its order.
std::vector<EntryPtr> EnumerateDevices()
{
    std::vector<EntryPtr> entries;
    AddCameras(&entries);
    std::vector<VirtualDevice> virtuals = LoadVirtualDevices();
    // The built-in demo camera, for people without a camera.
    if (const char* demo = std::getenv("ORVEX_DEMO_CAMERA"); demo && std::strcmp(demo, "1") == 0) {
        VirtualDevice d;
        d.name = "Demo Camera";
        d.kind = VirtualKind::Demo;
        const char* script = std::getenv("ORVEX_DEMO_SCRIPT");
        d.path = script && *script ? script : "demo/walk.script";
        virtuals.push_back(std::move(d));
    }
    for (VirtualDevice& v : virtuals) {
        auto e = std::make_shared<DeviceEntry>();
        e->name = v.name;
        e->virt = std::move(v);
        entries.push_back(std::move(e));
    }
    return entries;
}

class CPropertyBag final : public CUnknown, public IPropertyBag {
public:
    explicit CPropertyBag(EntryPtr entry)
        : CUnknown("Property bag", nullptr), m_entry(std::move(entry))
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
            if (!m_entry->NameReadable())
                return E_FAIL;
            answer = m_entry->name;
        } else if (!IdentityProperty(IdentifyDevice(*m_entry), name, &answer)) {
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
    EntryPtr m_entry;
};

class CDeviceMoniker final : public CUnknown, public IMoniker {
public:
    explicit CDeviceMoniker(EntryPtr entry)
        : CUnknown("Device moniker", nullptr), m_entry(std::move(entry))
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
        return HandOutNewObject(new CPropertyBag(m_entry), riid, ppv);
    }
    HRESULT BindToObject(void*, IMoniker*, REFIID riid, void** ppv) override
    {
        return CreateDeviceSourceFilter(m_entry, riid, ppv);
    }

private:
    EntryPtr m_entry;
};

// The devices of one enumeration; each Next makes new monikers.
using CEnumMoniker = CEnumerator<IEnumMoniker, IID_IEnumMoniker, IMoniker, EntryPtr>;

IMoniker* HandOutMoniker(const EntryPtr& entry)
{
    IMoniker* moniker = nullptr;
    HandOutNewObject(new CDeviceMoniker(entry), IID_IMoniker, reinterpret_cast<void**>(&moniker));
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
        std::vector<EntryPtr> entries = EnumerateDevices();
        if (entries.empty())
            return S_FALSE;
        return HandOutNewObject(
            new CEnumMoniker("Moniker enumerator", std::move(entries), HandOutMoniker),
            IID_IEnumMoniker, reinterpret_cast<void**>(out));
    }
};

}  // namespace

HRESULT CreateSystemDeviceEnum(REFIID riid, void** ppv)
{
    return HandOutNewObject(new CSystemDeviceEnum, riid, ppv);
}

namespace {
// The enumerator is part of the platform: no registry entry needed.
const bool g_systemDeviceEnumRegistered =
    (CoRegisterBuiltinClass(CLSID_SystemDeviceEnum, CreateSystemDeviceEnum), true);
}  // namespace
