// A virtual device behind the device backend.
#include "dshow/devices/virtual/virtual_backend.h"

#include <cstdlib>
#include <cstring>

#include "dshow/devices/replay/replay_backend.h"
#include "dshow/devices/virtual/source_elements.h"
#include "dshow/devices/virtual/virtual_hardware.h"

namespace {

constexpr HRESULT kGone = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);

// An input's type as the crossbar page names it, from its declared key.
const char* InputTypeName(const std::string& type)
{
    if (type == "s-video")
        return "S-Video";
    if (type == "tuner")
        return "Tuner";
    if (type == "camera")
        return "Camera";
    return "Composite";
}

}  // namespace

DeviceFeatures VirtualBackend::Features() const
{
    DeviceFeatures f;
    f.nameReadable = !m_device.nameUnreadable;
    f.videoInfo = m_device.videoInfo;
    f.streamConfig = m_device.streamConfig;
    f.devicePages = m_device.devicePages;
    f.formatPages = m_device.formatPages;
    f.crossbarPages = m_device.crossbarPages;
    f.videoPort = m_device.videoPort;
    f.deliversDV = m_device.dvDecoder;
    return f;
}

DeviceIdentity VirtualBackend::Identity() const
{
    return {m_device.vendorId, m_device.productId, m_device.serial, m_device.busPath};
}

FormatListing VirtualBackend::Listing() const
{
    return m_device.formats.empty() ? FormatListing::Sizes : FormatListing::Declared;
}

std::vector<DeviceFormat> VirtualBackend::Formats() const
{
    if (!m_device.formats.empty())
        return m_device.formats;
    std::vector<FrameSize> sizes = m_device.sizes;
    if (sizes.empty())
        sizes = {{640, 480}, {352, 288}, {320, 240}, {160, 120}, {80, 60}};
    std::vector<DeviceFormat> formats;
    for (FrameSize s : sizes) {
        DeviceFormat f;
        f.size = s;
        f.type = m_device.dvDecoder ? "dvsd" : m_device.compressedOnly ? "MJPG" : "RGB24";
        formats.push_back(f);
    }
    return formats;
}

FrameSize VirtualBackend::DefaultSize() const
{
    if (!m_device.formats.empty())
        return m_device.formats.front().size;
    return m_device.sizes.empty() ? FrameSize{320, 240} : m_device.sizes.front();
}

bool VirtualBackend::Accepts(FrameSize size) const
{
    return m_device.Accepts(size.width, size.height);
}

DeviceFormat VirtualBackend::UsualFormat(FrameSize size) const
{
    DeviceFormat f;
    f.size = size;
    f.type = m_device.compressedOnly ? "MJPG" : m_device.dvDecoder ? "dvsd" : "RGB24";
    return f;
}

std::shared_ptr<VirtualHardware> VirtualBackend::Hardware()
{
    std::lock_guard lock(m_lock);
    if (m_hardware == nullptr)
        m_hardware = VirtualHardware::For(m_device);
    return m_hardware;
}

GstElement* VirtualBackend::MakeElement(const DeviceFormat& format)
{
    return MakeVirtualSourceElement(m_device, format, Hardware());
}

HRESULT VirtualBackend::Controls(std::vector<OrvexControlInfo>* controls)
{
    controls->clear();
    const std::shared_ptr<VirtualHardware> hardware = Hardware();
    if (hardware->Gone())
        return kGone;
    *controls = hardware->Controls();
    return S_OK;
}

HRESULT VirtualBackend::SetControl(long id, long value)
{
    const std::shared_ptr<VirtualHardware> hardware = Hardware();
    return hardware->Gone() ? kGone : hardware->SetControl(id, value);
}

std::vector<DeviceInput> VirtualBackend::Inputs()
{
    std::vector<DeviceInput> inputs;
    const std::vector<std::string>& types = m_device.crossbarTypes;
    for (std::size_t i = 0; i < m_device.crossbarInputs.size(); ++i)
        inputs.push_back(
            {m_device.crossbarInputs[i], InputTypeName(i < types.size() ? types[i] : "")});
    return inputs;
}

HRESULT VirtualBackend::CurrentInput(long* index)
{
    const std::shared_ptr<VirtualHardware> hardware = Hardware();
    if (hardware->Gone())
        return kGone;
    *index = hardware->Input();
    return S_OK;
}

HRESULT VirtualBackend::SetInput(long index)
{
    const std::shared_ptr<VirtualHardware> hardware = Hardware();
    if (hardware->Gone())
        return kGone;
    hardware->SetInput(index);
    return S_OK;
}

void AddVirtualDevices(std::vector<DevicePtr>* devices)
{
    std::vector<VirtualDevice> declared = LoadVirtualDevices();
    // The built-in demo camera, for people without a camera.
    if (const char* demo = std::getenv("ORVEX_DEMO_CAMERA"); demo && std::strcmp(demo, "1") == 0) {
        VirtualDevice d;
        d.name = "Demo Camera";
        d.kind = VirtualKind::Demo;
        const char* script = std::getenv("ORVEX_DEMO_SCRIPT");
        d.path = script && *script ? script : "demo/walk.script";
        declared.push_back(std::move(d));
    }
    for (VirtualDevice& d : declared) {
        if (d.kind != VirtualKind::Replay)
            devices->push_back(std::make_shared<VirtualBackend>(std::move(d)));
        else if (DevicePtr replayed = replay::ReplayBackend::Make(d))
            devices->push_back(std::move(replayed));
    }
}
