// The crossbar of a device with inputs to choose between (a capture board's
// sockets, a camera node's inputs): the inputs with their names and types,
// one output (the device's video decoder), switched through the device's
// backend. Never included by the system's own code.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "dshow/devices/device_backend.h"
#include "dshow/dshow.h"

// The filter the crossbar stands in front of, without a reference: the
// filter clears it when it goes. Through its graph, capture is stopped and
// started again when the driver will not switch inputs while streaming.
struct CrossbarOwner {
    IBaseFilter* filter = nullptr;
};

// The line said (on standard error, and by the crossbar page) when an input
// could only be switched with capture stopped.
inline constexpr char kInputSwitchRestartedCapture[] =
    "The device was busy: capture was stopped to switch the input, and started again.";

// How a crossbar switches and reads the routed input: the device's
// backend, or (tests) a stand-in for a driver.
struct InputSwitch {
    std::function<HRESULT(long)> set;
    std::function<HRESULT(long*)> current;
};

// A crossbar over the inputs and the switch, with one reference; pages:
// whether it lists the crossbar page. Route answers S_FALSE when it had to
// stop and restart capture to switch.
COM_API IAMCrossbar* MakeInputCrossbar(std::vector<DeviceInput> inputs, InputSwitch inputSwitch,
                                       std::shared_ptr<CrossbarOwner> owner, bool pages = true);
// The crossbar over the device's inputs; null when it has none.
IAMCrossbar* MakeDeviceCrossbar(const DevicePtr& device, std::shared_ptr<CrossbarOwner> owner);
