// A virtual device as a device backend: its declaration says what it
// offers, its hardware (virtual_hardware.h) keeps its controls and routed
// input, and its source element is made from both. Never included by the
// system's own code.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "dshow/devices/device_backend.h"
#include "dshow/devices/virtual/virtual_devices.h"

class VirtualHardware;

class COM_API VirtualBackend final : public DeviceBackend {
public:
    explicit VirtualBackend(VirtualDevice device) : m_device(std::move(device)) {}

    const std::string& Name() const override { return m_device.name; }
    DeviceFeatures Features() const override;
    DeviceIdentity Identity() const override;

    FormatListing Listing() const override;
    std::vector<DeviceFormat> Formats() const override;
    FrameSize DefaultSize() const override;
    bool Accepts(FrameSize size) const override;
    bool CompressedOnly() const override { return m_device.compressedOnly; }
    DeviceFormat UsualFormat(FrameSize size) const override;

    GstElement* MakeElement(const DeviceFormat& format) override;

    HRESULT Controls(std::vector<OrvexControlInfo>* controls) override;
    HRESULT SetControl(long id, long value) override;

    std::vector<DeviceInput> Inputs() override;
    HRESULT CurrentInput(long* index) override;
    HRESULT SetInput(long index) override;

private:
    // The device's hardware, found (or made) at its first use.
    std::shared_ptr<VirtualHardware> Hardware();

    const VirtualDevice m_device;
    std::mutex m_lock;
    std::shared_ptr<VirtualHardware> m_hardware;
};

// Appends the devices declared in the file named by ORVEX_VIRTUAL_DEVICES
// and, when ORVEX_DEMO_CAMERA is "1", the built-in demo camera (its script
// named by ORVEX_DEMO_SCRIPT, else demo/walk.script).
void AddVirtualDevices(std::vector<DevicePtr>* devices);
